#pragma once

#include <QString>

// The two folders the program works with: its own folder (Setting.ini,
// services.ini, tz/, mystem.exe, the updater's files) and the current working
// folder (every working file). main.cpp fills them; tests give each case its own.
struct Folders {
    QString programDir;
    QString workDir;

    QString programFile(const QString &name) const { return programDir + u'/' + name; }
    QString workFile(const QString &name) const { return workDir + u'/' + name; }
};

Folders &folders();
