#include "console.h"

void printLine(std::FILE *to, const QString &text)
{
    std::fputs((text + u'\n').toUtf8().constData(), to);
    std::fflush(to);
}

int printError(const QString &message)
{
    printLine(stderr, QStringLiteral("lorvane: ") + message);
    return 2;
}
