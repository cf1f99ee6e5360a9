#include "console.h"

#include <cerrno>
#include <cstring>

namespace {

int failedWrite = 0; // the errno of the first write to standard output that failed

} // namespace

void writeOut(std::FILE *to, const QByteArray &bytes)
{
    const bool written = std::fputs(bytes.constData(), to) >= 0 && std::fflush(to) == 0;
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
    errno = 0;
    if (std::fflush(stdout) != 0 && failedWrite == 0)
        failedWrite = errno != 0 ? errno : EIO;
    if (failedWrite == 0 && !std::ferror(stdout))
        return status;
    return printError(QStringLiteral("не удалось записать стандартный вывод: %1")
                          .arg(QString::fromLocal8Bit(std::strerror(failedWrite != 0 ? failedWrite : EIO))));
}
