#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>

// The fuzzer's bytes as a QByteArray.
inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A file holding the fuzzer's bytes, for routines that read files.
inline QString fuzzFile(const QByteArray &bytes, const char *name)
{
    const QString path = QDir::tempPath() + QStringLiteral("/lorvane-fuzz-%1-%2").arg(QCoreApplication::applicationPid()).arg(QString::fromLatin1(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}
