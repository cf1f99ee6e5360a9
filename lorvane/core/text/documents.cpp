#include "text/documents.h"

#include "error.h"
#include "text/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QXmlStreamReader>
#include <zip.h>

namespace {

// No document a writer hands in comes near this; a larger part is a zip bomb.
constexpr zip_uint64_t largestPart = 64 * 1024 * 1024;

const QString wordNamespace = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
// Word's "Strict Open XML" keeps the same elements under another name.
const QString strictWordNamespace = QStringLiteral("http://purl.oclc.org/ooxml/wordprocessingml/main");
const QString odfTextNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString odfStyleNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");

QString damaged(const QString &path, const QString &what)
{
    return QStringLiteral("Не удалось прочитать документ \"%1\": %2").arg(QDir::toNativeSeparators(path), what);
}

// One part of a zip archive, whole; with `optional`, none when the archive lacks it.
QByteArray zipPart(const QByteArray &archive, const char *name, const QString &path, const QString &kind,
                   bool optional = false)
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
    if (index < 0 && optional)
        return {};
    zip_stat_t stat;
    if (index < 0 || zip_stat_index(zip, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        throw Error(damaged(path, QStringLiteral("это не %1: в нём нет %2").arg(kind, QString::fromLatin1(name))));
    if (stat.size > largestPart)
        throw Error(
            damaged(path, QStringLiteral("%1 больше %2 МиБ").arg(QString::fromLatin1(name)).arg(largestPart >> 20)));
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

const QString compatibilityNamespace = QStringLiteral("http://schemas.openxmlformats.org/markup-compatibility/2006");
const QString odfOfficeNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString odfSvgNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0");

// An element by its namespace and local name.
struct Name {
    QString ns;
    QString local;
};

// The paragraphs of a document's XML as its program shows them, changes
// accepted and comments hidden: each element named `paragraphs` (in `ns`)
// is a line; `text` elements give text (none: any character in an element
// of `ns` does), `tab`, `space`, `lineBreak` and `hyphen` what they stand
// for; what `skipped` elements hold is not shown, nor a run (`run`) whose
// properties (`runProperties`) hold `hidden`.
struct Markup {
    QString ns;
    QStringList paragraphs; // local names
    QString text;
    QString tab;
    QStringList spaces; // elements that stand for a space (Word's soft break, carriage return, tabs)
    QString lineBreak;
    QString space;  // with a count attribute "c" (OpenDocument's text:s)
    QString hyphen; // a non-breaking hyphen
    QList<Name> skipped;
    QString run, runProperties, hidden;
    // What a paragraph is, by its style's name (Word's w:pStyle, read
    // through styles.xml) or an OpenDocument heading's outline level.
    QString paragraphProperties, paragraphStyle; // Word: w:pPr, w:pStyle
    QHash<QString, LineKind> styleKinds;         // of each style's id
};

LineKind kindOfStyleName(const QString &name)
{
    const QString plain = name.toLower().remove(u' ').remove(u'_');
    if (plain == u"title")
        return LineKind::Title;
    for (int level = 1; level <= 3; ++level) {
        if (plain == QStringLiteral("heading") + QString::number(level))
            return LineKind(int(LineKind::Heading1) + level - 1);
    }
    return LineKind::Text;
}

// Word's styles by id ("1", "a3" in a Russian Word), each by its name ("heading 1", "Title").
QHash<QString, LineKind> wordStyleKinds(const QByteArray &styles, const QString &ns)
{
    QHash<QString, LineKind> kinds;
    QXmlStreamReader reader(styles);
    QString id;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.namespaceUri() != ns)
            continue;
        if (reader.name() == u"style")
            id = reader.attributes().value(ns, QStringLiteral("styleId")).toString();
        else if (reader.name() == u"name" && !id.isEmpty())
            kinds.insert(id, kindOfStyleName(reader.attributes().value(ns, QStringLiteral("val")).toString()));
    }
    return kinds; // a damaged styles part leaves the paragraphs text: their words still count
}

// OpenDocument's styles as the text is hidden by them: each style's name,
// the style it is made from, and those that hide their text (text:display="none").
struct OdfStyles {
    QHash<QString, QString> parents;
    QSet<QString> hiding;
    QString current;

    void read(const QXmlStreamReader &reader)
    {
        if (!reader.isStartElement() || reader.namespaceUri() != odfStyleNamespace)
            return;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.name() == u"style") {
            current = attributes.value(odfStyleNamespace, QStringLiteral("name")).toString();
            parents.insert(current,
                           attributes.value(odfStyleNamespace, QStringLiteral("parent-style-name")).toString());
        } else if (reader.name() == u"text-properties"
                   && attributes.value(odfTextNamespace, QStringLiteral("display")) == u"none") {
            hiding.insert(current);
        }
    }
    // A style that hides its text, or is made from one that does.
    bool hides(QString style) const
    {
        for (int depth = 0; depth < 16 && !style.isEmpty(); ++depth) {
            if (hiding.contains(style))
                return true;
            style = parents.value(style);
        }
        return false;
    }
};

OdfStyles odfStylesOf(const QByteArray &styles)
{
    OdfStyles read;
    QXmlStreamReader reader(styles);
    while (!reader.atEnd()) {
        reader.readNext();
        read.read(reader);
    }
    return read; // a damaged styles part hides nothing: the words still count
}

bool isOneOf(const QXmlStreamReader &reader, const QList<Name> &names)
{
    return std::any_of(names.cbegin(), names.cend(), [&](const Name &name) {
        return reader.namespaceUri() == name.ns && reader.name() == name.local;
    });
}

QList<DocumentLine> paragraphLines(const QByteArray &xml, const Markup &markup, const QString &path,
                                   OdfStyles odfStyles = {})
{
    QXmlStreamReader reader(xml);
    QList<DocumentLine> lines;
    QList<QString> open;   // the paragraphs being read, innermost last
    QList<LineKind> kinds; // of each open paragraph
    QList<bool> shown;     // of each open paragraph: no field hides it
    const auto kindOfStyle = [&](QString style) {
        for (int depth = 0; depth < 8 && !style.isEmpty(); ++depth) {
            const LineKind kind =
                markup.styleKinds.contains(style) ? markup.styleKinds.value(style) : kindOfStyleName(style);
            if (kind != LineKind::Text)
                return kind;
            style = odfStyles.parents.value(style); // OpenDocument: the style it is made from
        }
        return LineKind::Text;
    };
    QList<QString> elements; // the local names of the open elements of `ns`, the rest as ""
    int inText = 0;
    int skipping = 0; // the depth within a skipped element; 0: none
    bool hiddenRun = false;
    while (!reader.atEnd()) {
        reader.readNext();
        const bool ours = reader.namespaceUri() == markup.ns;
        if (reader.isStartElement()) {
            elements << (ours ? reader.name().toString() : QString());
            if (skipping > 0 || isOneOf(reader, markup.skipped)) {
                ++skipping;
                continue;
            }
            odfStyles.read(reader);
            if (!ours)
                continue;
            // Text a style hides, as LibreOffice hides it: a span, a paragraph, a
            // section; a hidden-paragraph field whose condition holds hides its paragraph.
            if (markup.ns == odfTextNamespace
                && (odfStyles.hides(reader.attributes().value(markup.ns, QStringLiteral("style-name")).toString())
                    || reader.attributes().value(markup.ns, QStringLiteral("display")) == u"none")) {
                ++skipping;
                continue;
            }
            if (markup.ns == odfTextNamespace && reader.name() == u"hidden-paragraph" && !shown.isEmpty()
                && reader.attributes().value(markup.ns, QStringLiteral("is-hidden")) == u"true")
                shown.last() = false;
            const QStringView name = reader.name();
            if (markup.paragraphs.contains(name.toString())) {
                open.append(QString());
                shown.append(true);
                LineKind kind =
                    kindOfStyle(reader.attributes().value(markup.ns, QStringLiteral("style-name")).toString());
                if (name == u"h") {
                    const int level = reader.attributes().value(markup.ns, QStringLiteral("outline-level")).toInt();
                    kind = level <= 1   ? LineKind::Heading1
                           : level <= 3 ? LineKind(int(LineKind::Heading1) + level - 1)
                                        : LineKind::Text;
                }
                kinds.append(kind);
            } else if (!open.isEmpty() && name == markup.paragraphStyle && elements.size() >= 2
                       && elements[elements.size() - 2] == markup.paragraphProperties) {
                kinds.last() = kindOfStyle(reader.attributes().value(markup.ns, QStringLiteral("val")).toString());
            } else if (name == markup.text)
                ++inText;
            else if (name == markup.hidden && elements.size() >= 3
                     && elements[elements.size() - 2] == markup.runProperties
                     && elements[elements.size() - 3] == markup.run)
                hiddenRun = true;
            else if (!open.isEmpty() && name == markup.tab)
                open.last() += u'\t';
            else if (!open.isEmpty() && markup.spaces.contains(name.toString()))
                open.last() += u' ';
            else if (!open.isEmpty() && name == markup.hyphen)
                open.last() += u'-';
            else if (!open.isEmpty() && name == markup.space)
                open.last() += QString(
                    std::clamp(reader.attributes().value(markup.ns, QStringLiteral("c")).toInt(), 1, 1000), u' ');
            else if (!open.isEmpty() && name == markup.lineBreak) {
                lines.append({open.last(), kinds.last()});
                open.last().clear();
            }
        } else if (reader.isEndElement()) {
            const QString name = elements.isEmpty() ? QString() : elements.takeLast();
            if (skipping > 0) {
                --skipping;
                continue;
            }
            if (!ours)
                continue;
            if (markup.paragraphs.contains(name) && !open.isEmpty()) {
                const QString text = open.takeLast();
                const LineKind kind = kinds.takeLast();
                if (shown.takeLast())
                    lines.append({text, kind});
            } else if (name == markup.text && inText > 0)
                --inText;
            else if (name == markup.run)
                hiddenRun = false;
        } else if (reader.isCharacters() && skipping == 0 && !hiddenRun && !open.isEmpty()
                   && (markup.text.isEmpty() ? !elements.isEmpty() && !elements.last().isEmpty() : inText > 0)) {
            open.last() += reader.text();
        }
    }
    if (reader.hasError())
        throw Error(damaged(path, QStringLiteral("ошибка XML: %1").arg(reader.errorString())));
    return lines;
}

} // namespace

QList<DocumentLine> documentParagraphs(const QByteArray &bytes, const QString &path, BadBytes *bad)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"docx") {
        // A text box comes twice, once for old readers (mc:Fallback); a moved
        // stretch stands at its old place too (w:moveFrom); deleted text is
        // w:delText, field codes w:instrText, comments and notes other parts.
        // A soft line break (w:br), a carriage return and tabs part words
        // within the paragraph, as Word shows them.
        const QByteArray document = zipPart(bytes, "word/document.xml", path, QStringLiteral("документ .docx"));
        const QString ns = document.contains(strictWordNamespace.toUtf8()) ? strictWordNamespace : wordNamespace;
        const Markup markup{
            .ns = ns,
            .paragraphs = {QStringLiteral("p")},
            .text = QStringLiteral("t"),
            .tab = QString(),
            .spaces = {QStringLiteral("tab"), QStringLiteral("ptab"), QStringLiteral("br"), QStringLiteral("cr")},
            .lineBreak = QString(),
            .space = QString(),
            .hyphen = QStringLiteral("noBreakHyphen"),
            .skipped = {{compatibilityNamespace, QStringLiteral("Fallback")},
                        {ns, QStringLiteral("moveFrom")},
                        {ns, QStringLiteral("del")}},
            .run = QStringLiteral("r"),
            .runProperties = QStringLiteral("rPr"),
            .hidden = QStringLiteral("vanish"),
            .paragraphProperties = QStringLiteral("pPr"),
            .paragraphStyle = QStringLiteral("pStyle"),
            .styleKinds =
                wordStyleKinds(zipPart(bytes, "word/styles.xml", path, QStringLiteral("документ .docx"), true), ns)};
        return paragraphLines(document, markup, path);
    }
    if (suffix == u"odt") {
        // OpenDocument keeps its text in the paragraphs themselves, spans and
        // all; deleted text waits in text:tracked-changes, comments are
        // office:annotation (with their author and date), a note's number
        // and text stand where it is cited.
        const Markup markup{.ns = odfTextNamespace,
                            .paragraphs = {QStringLiteral("p"), QStringLiteral("h")},
                            .text = QString(),
                            .tab = QStringLiteral("tab"),
                            .spaces = {},
                            .lineBreak = QStringLiteral("line-break"),
                            .space = QStringLiteral("s"),
                            .hyphen = QString(),
                            .skipped = {{odfTextNamespace, QStringLiteral("tracked-changes")},
                                        {odfTextNamespace, QStringLiteral("note")},
                                        {odfTextNamespace, QStringLiteral("hidden-text")},
                                        {odfTextNamespace, QStringLiteral("number")}, // a list item's generated number
                                        {odfOfficeNamespace, QStringLiteral("annotation")},
                                        {odfSvgNamespace, QStringLiteral("title")},
                                        {odfSvgNamespace, QStringLiteral("desc")}},
                            .run = QString(),
                            .runProperties = QString(),
                            .hidden = QString(),
                            .paragraphProperties = QString(),
                            .paragraphStyle = QString(),
                            .styleKinds = {}};
        return paragraphLines(zipPart(bytes, "content.xml", path, QStringLiteral("документ .odt")), markup, path,
                              odfStylesOf(zipPart(bytes, "styles.xml", path, QStringLiteral("документ .odt"), true)));
    }
    if (bytes.startsWith("PK\x03\x04"))
        throw Error(damaged(path, QStringLiteral("это архив, а читаются .txt, .docx и .odt")));
    // Any other kind is refused by its name and by its content, before a word of it is counted.
    const bool otherContent =
        bytes.startsWith("{\\rtf") || bytes.startsWith("%PDF-") || bytes.startsWith("\xD0\xCF\x11\xE0");
    if ((!suffix.isEmpty() && suffix != u"txt") || otherContent)
        throw Error(damaged(path, QStringLiteral("это не .txt, .docx или .odt: сохраните текст в одном из них")));
    // A NUL byte is in no text but UTF-16, which its byte-order mark announces.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!utf16 && bytes.left(65536).contains('\0'))
        throw Error(damaged(path, QStringLiteral("это не текст, а читаются .txt, .docx и .odt")));
    return unstyledLines(splitLines(decodeUserText(bytes, nullptr, bad)));
}

QList<DocumentLine> readDocumentParagraphs(const QString &path, BadBytes *bad)
{
    return documentParagraphs(readFileBytes(path), path, bad);
}

QStringList lineTexts(const QList<DocumentLine> &lines)
{
    QStringList texts;
    for (const DocumentLine &line : lines)
        texts << line.text;
    return texts;
}

QList<DocumentLine> unstyledLines(const QStringList &texts)
{
    QList<DocumentLine> lines;
    for (const QString &text : texts)
        lines.append({text, LineKind::Text});
    return lines;
}

QStringList documentLines(const QByteArray &bytes, const QString &path, BadBytes *bad)
{
    return lineTexts(documentParagraphs(bytes, path, bad));
}

QStringList readDocumentLines(const QString &path, BadBytes *bad)
{
    return documentLines(readFileBytes(path), path, bad);
}
