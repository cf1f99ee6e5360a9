/*
 * Reads whole numbers from text in two ways. parseWholeNumber() takes signed decimal or
 * hexadecimal text within 32 bits; strToInt() and strToIntDef() rest on it and differ only in
 * throwing or falling back to a default. parseCount() reads unsigned decimal counts with optional
 * separators between thousands. Both parsers go character by character and give nothing at the
 * first one that does not fit.
 */
#include "text/wholenumber.h"

#include <limits>

#include "error.h"

namespace {

// Value of an ASCII digit in base 16, or -1.
int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

std::optional<int> parseWholeNumber(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digit after it, such as "-", "$" or "0x", is no number, nor is
    // blank text.
    if (i == n)
        return std::nullopt;
    // 2147483648 after a minus, 2147483647 otherwise. Testing after each digit keeps value so
    // small that the next step cannot overflow 64 bits.
    const qint64 limit = negative ? qint64(1) << 31 : (qint64(1) << 31) - 1;
    qint64 value = 0;
    for (; i < n; ++i) {
        const int digit = digitValue(text[i]);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    return int(negative ? -value : value);
}

int strToInt(const QString &text)
{
    if (const auto value = parseWholeNumber(text))
        return *value;
    throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

int strToIntDef(const QString &text, int defaultValue)
{
    return parseWholeNumber(text).value_or(defaultValue);
}

std::optional<qint64> parseCount(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    int groupDigits = 0;  // digits since the last separator
    bool grouped = false; // a separator came
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        if (c == u' ' || c == QChar::Nbsp || c == u'\u202F' || c == u'\u2009') {
            // Separators part groups of three; the first group has one to three digits.
            if (groupDigits == 0 || (grouped ? groupDigits != 3 : groupDigits > 3))
                return std::nullopt;
            grouped = true;
            groupDigits = 0;
            continue;
        }
        // The bound is tested before the multiplication, so value * 10 + 9 still fits.
        if (c < u'0' || c > u'9' || value > (std::numeric_limits<qint64>::max() - 9) / 10)
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        ++groupDigits;
    }
    // No separator follows the last group, so it is checked here: "12 000" passes, "1 50" does
    // not.
    if (grouped && groupDigits != 3)
        return std::nullopt;
    return value;
}
