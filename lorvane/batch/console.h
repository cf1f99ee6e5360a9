#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <functional>
#include <optional>

// Text of the command line's output, in UTF-8, written out at once. A write
// that fails is remembered: see checkedStatus().
void writeOut(std::FILE *to, const QByteArray &bytes);
// A line so.
void printLine(std::FILE *to, const QString &text);
// "lorvane: <message>" on standard error; gives the status a run that cannot start ends with, 2.
int printError(const QString &message);
// The status a command ends with: 2, with the reason on standard error, when
// standard output could not take all it was given (a full disk, a closed
// pipe); else `status`. Standard output is what --check, --cluster and
// --batch give; no failed write may pass for success.
int checkedStatus(int status);

// A command line that cannot be run as written: the message says why.
struct UsageError {
    explicit UsageError(const QString &text) : message(text) {}
    QString message;
};

// "lorvane: <message>" and where help is, on standard error; gives status 2.
int usageError(const QString &message);

// Sets up the program's folders; the reason when they cannot be made.
std::optional<QString> setUpFolders();

// Runs the command with Ctrl+C heard as `interrupted` (from the event loop),
// so the command can come to a clean end. Status 2 when Ctrl+C cannot be heard.
int withInterrupt(const std::function<void()> &interrupted, const std::function<int()> &command);
