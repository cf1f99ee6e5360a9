#pragma once

// What the tests of the core share: folders of their own, errors, encodings,
// small disks. It knows no window.

#include "testfiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

// Fresh program and working folders for one test case, put into folders().
class TempFolders {
public:
    TempFolders();
    QString program(const QString &name = QString()) const;
    QString work(const QString &name = QString()) const;

private:
    QTemporaryDir m_program;
    QTemporaryDir m_work;
};

// The message of the Error that `call` throws, or "(no error)" when it throws none.
QString errorOf(const std::function<void()> &call);

// A text in Windows-1251, as pages and files of the Russian web come.
QByteArray cp1251(const QString &text);

// Small file systems of their own over the test's folders, which can be
// filled up or turned read-only. Needs the right to mount (root); `ok` says
// whether they were made.
class SmallDisks {
public:
    explicit SmallDisks(const QStringList &folders);
    ~SmallDisks();
    void fill();
    void makeReadOnly();

    bool ok = false;

private:
    QStringList m_folders;
    QStringList m_mounted;
};
