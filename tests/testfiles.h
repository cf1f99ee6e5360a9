#pragma once

#include <QByteArray>
#include <QString>

// Whole-file helpers for tests.
void writeBytes(const QString &path, const QByteArray &bytes);
QByteArray readBytes(const QString &path); // "<missing>" when the file cannot be read
// UTF-16 bytes of a text, without a byte-order mark.
QByteArray utf16(const QString &text, bool littleEndian);
// A file's permission bits (07777), -1 when there is no such file.
int permissionBits(const QString &path);
