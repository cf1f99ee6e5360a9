#include "text/documents.h"

#include "error.h"
#include "text/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QXmlStreamReader>
#include <zip.h>

namespace {

// No document a writer hands in comes near this; a larger part is a zip bomb.
constexpr zip_uint64_t largestPart = 64 * 1024 * 1024;

const QString wordNamespace = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString odfTextNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");

QString damaged(const QString &path, const QString &what)
{
    return QStringLiteral("Не удалось прочитать документ \"%1\": %2").arg(QDir::toNativeSeparators(path), what);
}

// One part of a zip archive, whole.
QByteArray zipPart(const QByteArray &archive, const char *name, const QString &path, const QString &kind)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    zip_t *zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!zip) {
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        throw Error(damaged(path, QStringLiteral("это не %1 или файл повреждён").arg(kind)));
    }
    const auto close = qScopeGuard([&] {
        zip_discard(zip);
        zip_error_fini(&error);
    });
    const zip_int64_t index = zip_name_locate(zip, name, 0);
    zip_stat_t stat;
    if (index < 0 || zip_stat_index(zip, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        throw Error(damaged(path, QStringLiteral("это не %1: в нём нет %2").arg(kind, QString::fromLatin1(name))));
    if (stat.size > largestPart)
        throw Error(damaged(path, QStringLiteral("%1 больше %2 МиБ").arg(QString::fromLatin1(name)).arg(largestPart >> 20)));
    zip_file_t *file = zip_fopen_index(zip, zip_uint64_t(index), 0);
    if (!file)
        throw Error(damaged(path, QStringLiteral("файл повреждён (%1)").arg(QString::fromUtf8(zip_strerror(zip)))));
    QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
    const bool closed = zip_fclose(file) == 0;
    if (read != zip_int64_t(stat.size) || !closed)
        throw Error(damaged(path, QStringLiteral("файл повреждён")));
    return bytes;
}

// The paragraphs of a document's XML: each element named `paragraphs` (in
// `ns`) is a line; `text` elements give text, `tab`, `space` and `lineBreak`
// what they stand for.
struct Markup {
    QString ns;
    QStringList paragraphs; // local names
    QString text;
    QString tab;
    QString lineBreak;
    QString space;          // with a count attribute "c" (OpenDocument's text:s)
};

QStringList paragraphLines(const QByteArray &xml, const Markup &markup, const QString &path)
{
    QXmlStreamReader reader(xml);
    QStringList lines;
    QList<QString> open; // the paragraphs being read, innermost last
    int inText = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        const bool ours = reader.namespaceUri() == markup.ns;
        if (reader.isStartElement() && ours) {
            const QStringView name = reader.name();
            if (markup.paragraphs.contains(name.toString()))
                open.append(QString());
            else if (name == markup.text)
                ++inText;
            else if (!open.isEmpty() && name == markup.tab)
                open.last() += u'\t';
            else if (!open.isEmpty() && name == markup.space)
                open.last() += QString(std::clamp(reader.attributes().value(markup.ns, QStringLiteral("c")).toInt(), 1, 1000), u' ');
            else if (!open.isEmpty() && name == markup.lineBreak) {
                lines << open.last();
                open.last().clear();
            }
        } else if (reader.isEndElement() && ours) {
            const QStringView name = reader.name();
            if (markup.paragraphs.contains(name.toString()) && !open.isEmpty())
                lines << open.takeLast();
            else if (name == markup.text && inText > 0)
                --inText;
        } else if (reader.isCharacters() && !open.isEmpty() && (inText > 0 || markup.text.isEmpty())) {
            open.last() += reader.text();
        }
    }
    if (reader.hasError())
        throw Error(damaged(path, QStringLiteral("ошибка XML: %1").arg(reader.errorString())));
    return lines;
}

} // namespace

QStringList documentLines(const QByteArray &bytes, const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"docx") {
        const Markup markup{wordNamespace, {QStringLiteral("p")}, QStringLiteral("t"), QStringLiteral("tab"),
                            QStringLiteral("br"), QString()};
        return paragraphLines(zipPart(bytes, "word/document.xml", path, QStringLiteral("документ .docx")), markup, path);
    }
    if (suffix == u"odt") {
        // OpenDocument keeps its text in the paragraphs themselves, spans and all.
        const Markup markup{odfTextNamespace, {QStringLiteral("p"), QStringLiteral("h")}, QString(), QStringLiteral("tab"),
                            QStringLiteral("line-break"), QStringLiteral("s")};
        return paragraphLines(zipPart(bytes, "content.xml", path, QStringLiteral("документ .odt")), markup, path);
    }
    if (bytes.startsWith("PK\x03\x04"))
        throw Error(damaged(path, QStringLiteral("это архив, а читаются .txt, .docx и .odt")));
    // A NUL byte is in no text but UTF-16, which its byte-order mark announces.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!utf16 && bytes.left(65536).contains('\0'))
        throw Error(damaged(path, QStringLiteral("это не текст, а читаются .txt, .docx и .odt")));
    return splitLines(decodeUserText(bytes));
}

QStringList readDocumentLines(const QString &path)
{
    return documentLines(readFileBytes(path), path);
}
