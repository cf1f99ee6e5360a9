/*
 * Parses the update server's data in memory, with no shared state. splitVersionFile yields the
 * version as text, for versionNumber to convert, and leaves the notes as bytes. A file without
 * lines gives an empty optional, while a malformed number throws UpdateFailure.
 */
#include "versionfile.h"

#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const QByteArray utf8Bom = "\xEF\xBB\xBF";

// The lines of bytes in an 8-bit encoding or UTF-8, each kept byte for byte.
QList<QByteArray> byteLines(const QByteArray &bytes)
{
    // Latin-1 maps each byte to one character and back, so splitting as text loses nothing,
    // whatever the real encoding.
    QList<QByteArray> lines;
    for (const QString &line : textLines(QString::fromLatin1(bytes)))
        lines << line.toLatin1();
    return lines;
}

} // namespace

std::optional<VersionFile> splitVersionFile(const QByteArray &bytes)
{
    const bool le = bytes.startsWith("\xFF\xFE");
    if (le || bytes.startsWith("\xFE\xFF")) {
        // UTF-16 is decoded and written back; its lines are the text's lines.
        const QString text =
            QStringDecoder(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE).decode(bytes.mid(2));
        QStringList lines = textLines(text);
        if (lines.isEmpty())
            return std::nullopt;
        VersionFile file{lines.takeFirst(), bytes.left(2)};
        QString notes;
        for (const QString &line : lines)
            notes += line + QStringLiteral("\r\n");
        // The encoder adds no byte-order mark by default, so the two bytes already in notes stay
        // the only one.
        file.notes += QByteArray(QStringEncoder(le ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE).encode(notes));
        return file;
    }
    // UTF-8 or the 8-bit code page: the notes stay byte for byte, only line ends change.
    const bool bom = bytes.startsWith(utf8Bom);
    QList<QByteArray> lines = byteLines(bom ? bytes.mid(3) : bytes);
    if (lines.isEmpty())
        return std::nullopt;
    // For example, "1.5\nA\rB" gives version "1.5" and notes "A\r\nB\r\n".
    VersionFile file{QString::fromUtf8(lines.takeFirst()), bom ? utf8Bom : QByteArray()};
    for (const QByteArray &line : lines)
        file.notes += line + "\r\n";
    return file;
}

double versionNumber(const QString &text)
{
    QLocale locale;
    // Without this, an English locale would read "1,234" as 1234; with it, the text is refused.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok)
        throw UpdateFailure(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

QStringList notesLines(const QByteArray &notes)
{
    return textLines(QString::fromUtf8(notes.startsWith(utf8Bom) ? notes.mid(utf8Bom.size()) : notes));
}

QStringList fileListNames(const QByteArray &list)
{
    return textLines(QString::fromUtf8(list));
}

bool isSafeName(const QString &name)
{
    if (name.startsWith(u'/') || name.startsWith(u'\\') || (name.size() > 1 && name[1] == u':'))
        return false;
    // Backslashes count as separators, so "a\..\b" is refused; "a..b" passes, since only a whole
    // step equal to ".." matches.
    return !QString(name).replace(u'\\', u'/').split(u'/').contains(QStringLiteral(".."));
}
