#pragma once

#include <QString>
#include <optional>

// Whole-number reading: leading blanks, an optional sign, then decimal digits
// to the end of the text; "$" or "0x" introduces hexadecimal digits. The
// value must fit a signed 32-bit integer.
std::optional<int> parseWholeNumber(const QString &text);

// Strict form: fails with "'<text>' is not a valid integer value".
int strToInt(const QString &text);
// Lenient form: the default when the text is not a valid whole number.
int strToIntDef(const QString &text, int defaultValue);
