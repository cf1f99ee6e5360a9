/*
 * Writes the command line's text and turns Ctrl+C into a call from the event loop. The first
 * failed write to standard output is kept in `failedWrite`, which checkedStatus() later turns into
 * status 2; it therefore has to run after a command's last output. For Ctrl+C, the signal handler
 * writes to a pipe whose other end withInterrupt() watches while the command runs.
 */
#include "console.h"

#include "error.h"
#include "settings/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

int failedWrite = 0; // the errno of the first write to standard output that failed

} // namespace

void writeOut(std::FILE *to, const QByteArray &bytes)
{
    const bool written = std::fputs(bytes.constData(), to) >= 0 && std::fflush(to) == 0;
    // The first errno is kept, as it names the cause; standard error is left out, so a lost
    // message does not change the status.
    if (!written && to == stdout && failedWrite == 0)
        failedWrite = errno != 0 ? errno : EIO;
}

void printLine(std::FILE *to, const QString &text)
{
    writeOut(to, (text + u'\n').toUtf8());
}

int printError(const QString &message)
{
    printLine(stderr, QStringLiteral("lorvane: ") + message);
    return 2;
}

int checkedStatus(int status)
{
    // Cleared so that an old errno is not taken for the reason of this flush.
    errno = 0;
    if (std::fflush(stdout) != 0 && failedWrite == 0)
        failedWrite = errno != 0 ? errno : EIO;
    if (failedWrite == 0 && !std::ferror(stdout))
        return status;
    return printError(QStringLiteral("не удалось записать стандартный вывод: %1")
                          .arg(QString::fromLocal8Bit(std::strerror(failedWrite != 0 ? failedWrite : EIO))));
}

namespace {

// Ctrl+C writes a byte into a pipe, which the event loop hears: the signal
// handler itself does nothing that is unsafe in it.
int interruptPipe[2] = {-1, -1};

void onInterrupt(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(interruptPipe[1], &byte, 1);
}

bool listenForInterrupt()
{
    // Non-blocking, so the handler cannot hang on a full pipe; close-on-exec, so programs started
    // later do not inherit it.
    if (::pipe2(interruptPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0;
}

} // namespace

int usageError(const QString &message)
{
    printError(message);
    printLine(stderr, QStringLiteral("Справка: lorvane --help"));
    return 2;
}

std::optional<QString> setUpFolders()
{
    try {
        folders() = startFolders(QCoreApplication::applicationDirPath(), QDir::currentPath());
        return std::nullopt;
    } catch (const Error &error) {
        return error.message();
    }
}

int withInterrupt(const std::function<void()> &interrupted, const std::function<int()> &command)
{
    if (!listenForInterrupt())
        return usageError(QStringLiteral("Ctrl+C нельзя перехватить: ") + QString::fromLocal8Bit(std::strerror(errno)));
    // `interrupted` is called only while the command processes events; the notifier ends with this
    // function.
    QSocketNotifier notifier(interruptPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, interrupted);
    return command();
}
