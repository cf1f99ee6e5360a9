#pragma once

#include <QString>
#include <cstdio>

// A line of the command line's output, in UTF-8, written out at once.
void printLine(std::FILE *to, const QString &text);
// "lorvane: <message>" on standard error; gives the status a run that cannot start ends with, 2.
int printError(const QString &message);
