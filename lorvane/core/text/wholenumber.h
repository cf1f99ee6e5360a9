#pragma once

#include <QString>
#include <optional>

// Whole-number reading: leading blanks, an optional sign, then decimal digits
// to the end of the text; "$" or "0x" introduces hexadecimal digits. The
// value must fit a signed 32-bit integer.
std::optional<int> parseWholeNumber(const QString &text);

// A count as people write it: digits, thousands maybe parted by spaces,
// no-break or thin spaces ("1 500", "12 000 000"), the text trimmed; none when
// it is not one or passes 64 bits.
std::optional<qint64> parseCount(const QString &text);

// Strict form: fails with "'<text>' is not a valid integer value".
int strToInt(const QString &text);
// Lenient form: the default when the text is not a valid whole number.
int strToIntDef(const QString &text, int defaultValue);
