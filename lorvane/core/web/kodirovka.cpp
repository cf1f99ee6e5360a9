/*
 * Escapes each byte independently, so the character set the caller encoded the text in decides the
 * output.
 */
#include "web/kodirovka.h"

QString UrlEncode(const QByteArray &bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char byte : bytes) {
        // Without the cast, a signed char from 0x80 up would index hex negatively; 0xE9 gives 14
        // and 9, "%E9".
        const auto b = static_cast<unsigned char>(byte);
        if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_')
            out += QChar(b);
        else if (b == ' ')
            out += u'+';
        else {
            out += u'%';
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 15]);
        }
    }
    return out;
}
