#pragma once

#include "desktop.h"
#include "testfiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

class QPlainTextEdit;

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

// Records what the program asks of the desktop instead of doing it.
class RecordingDesktop : public Desktop {
public:
    RecordingDesktop() { Desktop::setInstance(this); }
    ~RecordingDesktop() override { Desktop::setInstance(nullptr); }

    void openUrl(const QString &address) override { calls << QStringLiteral("open ") + address; }
    void playSound(const QString &path) override { calls << QStringLiteral("play ") + path; }
    void stopSound() override { calls << QStringLiteral("stop"); }
    bool closeWindowByTitle(const QString &title, int timeoutMs) override
    {
        calls << QStringLiteral("close %1 %2").arg(title).arg(timeoutMs);
        return false;
    }

    QStringList calls;
};

// A text box's text exactly as it holds it, lines joined by line feeds:
// no-break spaces and line separators stay (toPlainText() changes them).
QString rawText(const QPlainTextEdit *memo);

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
