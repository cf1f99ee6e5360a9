/*
 * Turns the release's small text files into checked values: the version file into a version line
 * and notes, version text into comparable numbers, and the file list into names. Bytes are split
 * into lines first, and the results go to the window as strings, or as bytes where the notes are
 * written back to disk. Malformed input comes back as an empty optional from splitVersionFile and
 * parseVersion, and as an UpdateFailure from versionNumber and uniqueFileListNames. The functions
 * keep no state between calls.
 */
#include "versionfile.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

namespace {

const QByteArray utf8Bom = "\xEF\xBB\xBF";

// The lines of bytes in an 8-bit encoding or UTF-8, each kept byte for byte.
QList<QByteArray> byteLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    // Latin-1 maps every byte to one character and back, so text in an unknown 8-bit encoding can
    // be split without changing a byte.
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
        // The notes start with the byte order mark, so the file written back still shows its
        // encoding.
        VersionFile file{lines.takeFirst(), bytes.left(2)};
        QString notes;
        for (const QString &line : lines)
            notes += line + QStringLiteral("\r\n");
        file.notes += QByteArray(QStringEncoder(le ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE).encode(notes));
        return file;
    }
    // UTF-8 or the 8-bit code page: the notes stay byte for byte, only line ends change.
    const bool bom = bytes.startsWith(utf8Bom);
    QList<QByteArray> lines = byteLines(bom ? bytes.mid(3) : bytes);
    if (lines.isEmpty())
        return std::nullopt;
    VersionFile file{QString::fromUtf8(lines.takeFirst()), bom ? utf8Bom : QByteArray()};
    for (const QByteArray &line : lines)
        file.notes += line + "\r\n";
    return file;
}

QString Version::text() const
{
    QStringList parts;
    for (const qint64 part : m_parts)
        parts << QString::number(part);
    // Joined with commas whatever the source used: "3.1" comes out as 3,1, and a version without
    // parts as 0.
    return parts.isEmpty() ? QStringLiteral("0") : parts.join(u',');
}

std::strong_ordering operator<=>(const Version &a, const Version &b)
{
    for (qsizetype i = 0; i < std::max(a.m_parts.size(), b.m_parts.size()); ++i) {
        // value() gives 0 past the end, so 3,1 equals 3,1,0. Parts compare as numbers: 3,10 is
        // above 3,9.
        if (const auto order = a.m_parts.value(i) <=> b.m_parts.value(i); order != 0)
            return order;
    }
    return std::strong_ordering::equal;
}

std::optional<Version> parseVersion(const QString &text)
{
    QList<qint64> parts;
    // Empty parts are kept by split and refused below, so "", "3," and "3,,1" are no versions.
    for (const QString &part : text.trimmed().split(QRegularExpression(QStringLiteral("[.,]")))) {
        // Digits only: no sign, no spaces, at most 9 of them.
        if (part.isEmpty() || part.size() > 9
            || !std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        parts << part.toLongLong();
    }
    return Version(parts);
}

Version versionNumber(const QString &text)
{
    if (const std::optional<Version> version = parseVersion(text))
        return *version;
    throw UpdateFailure(QStringLiteral("«%1» — не номер версии: нужны числа через запятую или точку, "
                                       "например 3,1")
                            .arg(text.trimmed()));
}

QStringList notesLines(const QByteArray &notes)
{
    return textLines(QString::fromUtf8(notes.startsWith(utf8Bom) ? notes.mid(utf8Bom.size()) : notes));
}

QStringList fileListNames(const QByteArray &list)
{
    return textLines(QString::fromUtf8(list));
}

QStringList uniqueFileListNames(const QByteArray &list)
{
    const QStringList names = fileListNames(list);
    QSet<QString> seen;
    for (const QString &name : names) {
        // Names are compared exactly, so two spellings that differ in case count as two files.
        if (seen.contains(name))
            throw UpdateFailure(QStringLiteral("Файл «%1» назван в filelist.txt второй раз").arg(name));
        seen.insert(name);
    }
    return names;
}

bool isSafeName(const QString &name)
{
    // Refuses absolute paths and drive prefixes such as C: on every platform.
    if (name.startsWith(u'/') || name.startsWith(u'\\') || (name.size() > 1 && name[1] == u':'))
        return false;
    // Only a whole ".." component is refused, with either slash: "a\..\b" fails, "a..b" passes.
    return !QString(name).replace(u'\\', u'/').split(u'/').contains(QStringLiteral(".."));
}
