#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The folders the program works with: its own folder (Setting.ini,
// services.ini, tz/, the updater's files), the current working folder (every
// working file) and the folder of its binaries (mystem.exe and its
// dictionary). A portable copy is one folder for the first and the last; an
// installed copy keeps its own and working folder in the user's data folder.
// main.cpp fills them; tests give each case its own.
struct Folders {
    QString programDir;
    QString workDir;
    QString binaryDir;
    bool installed = false; // updates come with the package: the hand-over stays idle

    QString programFile(const QString &name) const { return programDir + u'/' + name; }
    QString workFile(const QString &name) const { return workDir + u'/' + name; }
    QString binaryFile(const QString &name) const { return binaryDir + u'/' + name; }
};

Folders &folders();

// The lines of a file of the working folder (see readTextFile()); none when
// it has no such file: a list the user may delete.
std::optional<QStringList> workFileLines(const QString &name);

// The file beside the binaries that marks an installed copy.
inline const QString installedMarker = QStringLiteral("installed-copy");

// The folders of a program whose binary lies in `binaryDir`, started in
// `currentDir`. Beside an installed copy's binaries lies `installedMarker`;
// its own and working folder are then $XDG_DATA_HOME/Lorvane (by default
// ~/.local/share/Lorvane), made on first start with the folder tz/ and
// every default file of ../../share/lorvane/defaults that is missing there
// (a file the user has, even changed, is never replaced). Throws Error when
// that folder cannot be made.
Folders startFolders(const QString &binaryDir, const QString &currentDir);
