#pragma once

#include <QByteArray>
#include <QString>

// Percent-encoding of bytes: ASCII letters, digits and "_" stay, the space
// becomes "+", every other byte "%XX" with upper-case hexadecimal digits.
QString UrlEncode(const QByteArray &bytes);
