#pragma once

#include <QString>
#include <cstdio>

// `lorvane --check TEXT --brief BRIEF.json [--json]`: the text check of the
// window "Проверка текста" with no window and no display. Prints the figures
// as Russian lines, or as one JSON object; the style list is stil.txt of
// the working folder, the brief's pages the .pages.json beside it. Returns
// the exit status: 0 when
// the size, every recommended word and every key are within range, 1 when
// something is not, 2 when a file cannot be read.
int runCheck(const QString &textPath, const QString &briefPath, bool json, std::FILE *out);
