#include "textfile.h"

#include "error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cerrno>

namespace {

const char *const ansiCodePage = "windows-1251";

QString cannotOpen(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot open file \"%1\". %2").arg(fullPath(path), reason);
}

QString cannotCreate(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(fullPath(path), reason);
}

bool hasNoWritePermission(const QString &path)
{
    const QFileInfo info(path);
    // The mode bits, not access(): root may write anything, yet a read-only file stays read-only.
    const auto writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return info.isFile() && !(info.permissions() & writeBits);
}

} // namespace

QString fullPath(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString joinLinesCrLf(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)decoder.decode(bytes);
    return !decoder.hasError();
}

QString decodeText(const QByteArray &bytes, TextEncoding *encoding)
{
    TextEncoding found = TextEncoding::Ansi;
    qsizetype bomSize = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        found = TextEncoding::Utf8Bom;
        bomSize = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        found = TextEncoding::Utf16LE;
        bomSize = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        found = TextEncoding::Utf16BE;
        bomSize = 2;
    }
    if (encoding)
        *encoding = found;
    const QByteArrayView body = QByteArrayView(bytes).sliced(bomSize);
    switch (found) {
    case TextEncoding::Utf8Bom:
        return QString::fromUtf8(body);
    case TextEncoding::Utf16LE:
        return QStringDecoder(QStringDecoder::Utf16LE).decode(body);
    case TextEncoding::Utf16BE:
        return QStringDecoder(QStringDecoder::Utf16BE).decode(body);
    case TextEncoding::Ansi:
        break;
    }
    return decodeAnsi(body);
}

QString decodeAnsi(QByteArrayView bytes)
{
    return QStringDecoder(ansiCodePage).decode(bytes);
}

QByteArray encodeText(const QString &text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf16LE:
        return QByteArray("\xFF\xFE") + QByteArray(QStringEncoder(QStringEncoder::Utf16LE).encode(text));
    case TextEncoding::Utf16BE:
        return QByteArray("\xFE\xFF") + QByteArray(QStringEncoder(QStringEncoder::Utf16BE).encode(text));
    case TextEncoding::Ansi:
        break;
    }
    return QStringEncoder(ansiCodePage).encode(text);
}

QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    if (QFileInfo(path).isDir())
        throw Error(cannotOpen(path, systemErrorText(EISDIR)));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(cannotOpen(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError)
        throw Error(cannotOpen(path, file.errorString()));
    return bytes;
}

TextFile readTextFile(const QString &path)
{
    TextFile result;
    result.lines = splitLines(decodeText(readFileBytes(path), &result.encoding));
    return result;
}

void writeFileBytes(const QString &path, const QByteArray &bytes)
{
    if (hasNoWritePermission(path))
        throw Error(cannotCreate(path, systemErrorText(EACCES)));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(cannotCreate(path, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Error(cannotCreate(path, file.errorString()));
}

void writeTextFile(const QString &path, const QStringList &lines, TextEncoding encoding)
{
    writeFileBytes(path, encodeText(joinLinesCrLf(lines), encoding));
}
