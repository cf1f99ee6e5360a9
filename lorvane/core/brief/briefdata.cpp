/*
 * Turns an article's material and the competitor analysis into a brief's data, and carries that
 * data to disk and back as two JSON files beside the brief's text. briefData() builds the data,
 * briefJson() and pagesJson() make the bytes, and writeBriefFiles() commits them with the text;
 * readBriefFile() goes the other way. The shingles of the pages are kept in the .pages.json, while
 * the .json lists the pages read. SHA-256 digests in the .json let briefSetWhole() tell whether
 * the three files belong together.
 */
#include "brief/briefdata.h"

#include "error.h"
#include "oncores.h"
#include "query/terms.h"
#include "text/textfile.h"
#include "text/wholenumber.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace {

QJsonArray strings(const QStringList &list)
{
    QJsonArray array;
    for (const QString &text : list)
        array.append(text);
    return array;
}

// An absent figure is written as null, not 0, so that "not known" and "none" stay apart in the
// file; BriefReader::whole() reads null back as absent.
template <typename Number>
QJsonValue numberOrNull(const std::optional<Number> &value)
{
    return value ? QJsonValue(qint64(*value)) : QJsonValue(QJsonValue::Null);
}

// What a JSON value is, for a message: "строка «1500»", "число -3", "null".
QString describe(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        // Fifteen digits keep a number such as 1234567 written out; the default six would show it
        // as 1.23457e+06.
        return QStringLiteral("число %1").arg(value.toDouble(), 0, 'g', 15);
    case QJsonValue::String: {
        const QString text = value.toString();
        // A long text is cut to 40 characters, which keeps the message to a readable length.
        return QStringLiteral("строка «%1»").arg(text.size() > 40 ? text.left(40) + u'…' : text);
    }
    case QJsonValue::Array:
        return QStringLiteral("список");
    case QJsonValue::Object:
        return QStringLiteral("объект");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("ничего");
}

// Takes typed fields out of a brief's JSON object. The getters share one rule: a field left out or
// null reads as empty, absent or 0, while one of the wrong type throws an Error naming the file,
// the field and what stands there instead. That lets a hand-written brief leave out what it does
// not need.
class BriefReader {
public:
    BriefReader(const QJsonObject &object, const QString &path) : m_object(object), m_path(path) {}

    // Both overloads throw, so code after a call to fail() may count on the check before it having
    // held.
    [[noreturn]] void fail(const QString &what) const
    {
        throw Error(QStringLiteral("ТЗ %1: %2").arg(QDir::toNativeSeparators(m_path), what));
    }
    // The same, naming what the file holds instead.
    [[noreturn]] void fail(const QString &what, const QJsonValue &found) const
    {
        fail(QStringLiteral("%1, а в файле %2").arg(what, describe(found)));
    }

    QString text(const char *field, const QJsonObject &in) const
    {
        const QJsonValue value = in.value(QLatin1StringView(field));
        if (value.isUndefined() || value.isNull())
            return QString();
        if (!value.isString())
            fail(QStringLiteral("поле «%1» должно быть строкой").arg(QLatin1StringView(field)), value);
        return value.toString();
    }
    QString text(const char *field) const { return text(field, m_object); }

    std::optional<qint64> whole(const char *field, const QJsonObject &in) const
    {
        const QJsonValue value = in.value(QLatin1StringView(field));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        // JSON has a single number type, so 1500 and 1500.0 both pass here, while 1500.5 fails the
        // comparison with its floor and "1500" in quotes fails isDouble().
        const double number = value.toDouble(-1);
        // The range is checked before the conversion: a number beyond qint64 cannot be converted.
        if (!value.isDouble() || number < 0 || number > 1e12 || number != std::floor(number))
            fail(
                QStringLiteral("поле «%1» должно быть целым числом не меньше 0 или null").arg(QLatin1StringView(field)),
                value);
        return qint64(number);
    }

    // An array field; empty when it is left out or null. `what` names what it must be.
    QJsonArray array(const char *field, const QString &what = QStringLiteral("списком")) const
    {
        const QJsonValue value = m_object.value(QLatin1StringView(field));
        if (value.isUndefined() || value.isNull())
            return {};
        if (!value.isArray())
            fail(QStringLiteral("поле «%1» должно быть %2").arg(QLatin1StringView(field), what), value);
        return value.toArray();
    }

    QStringList list(const char *field) const
    {
        QStringList texts;
        for (const QJsonValue &item : array(field, QStringLiteral("списком строк"))) {
            // One wrong item fails the whole list instead of being dropped: ["a", 3] ends in an
            // Error that names the 3.
            if (!item.isString())
                fail(QStringLiteral("поле «%1» должно быть списком строк").arg(QLatin1StringView(field)), item);
            texts << item.toString();
        }
        return texts;
    }

    double decimal(const char *field, const QJsonObject &in) const
    {
        const QJsonValue value = in.value(QLatin1StringView(field));
        if (value.isUndefined() || value.isNull())
            return 0;
        if (!value.isDouble() || value.toDouble() < 0)
            fail(QStringLiteral("поле «%1» должно быть числом не меньше 0").arg(QLatin1StringView(field)), value);
        return value.toDouble();
    }

    QList<BriefTerm> terms() const
    {
        QList<BriefTerm> terms;
        for (const QJsonValue &item : array("terms")) {
            if (!item.isObject())
                fail(QStringLiteral("в «terms» каждый элемент — объект {\"term\", \"pages\", ...}"), item);
            const QJsonObject term = item.toObject();
            const auto count = [&](const char *field) {
                // Cut to a million before the narrowing to int: whole() lets 5000000000 through,
                // which an int of 32 bits cannot hold. A count left out becomes 0.
                return int(std::min<qint64>(whole(field, term).value_or(0), 1000000));
            };
            // The values are positional and must follow the order of BriefTerm's fields, as in
            // briefData(); several neighbours are plain counts, so two swapped ones would still
            // compile.
            terms.append({text("term", term), count("pages"), count("headings"), decimal("per1000", term),
                          whole("recommended", term), whole("min", term), whole("max", term), count("in_title"),
                          count("in_h1")});
        }
        return terms;
    }

    // Reads meta.<name>, where "meta", the label itself or its words may each be missing; the
    // result is then empty as far down as the gap reaches.
    BriefLabel label(const char *name) const
    {
        const QJsonValue meta = m_object.value(QStringLiteral("meta"));
        if (meta.isUndefined() || meta.isNull())
            return {};
        if (!meta.isObject())
            fail(QStringLiteral("поле «meta» должно быть объектом"), meta);
        const QJsonValue value = meta.toObject().value(QLatin1StringView(name));
        if (value.isUndefined() || value.isNull())
            return {};
        if (!value.isObject())
            fail(QStringLiteral("поле «meta.%1» должно быть объектом {\"median\", \"words\"}")
                     .arg(QLatin1StringView(name)),
                 value);
        const QJsonObject label = value.toObject();
        QStringList words;
        const QJsonValue list = label.value(QStringLiteral("words"));
        if (!list.isUndefined() && !list.isNull() && !list.isArray())
            fail(QStringLiteral("поле «meta.%1.words» должно быть списком строк").arg(QLatin1StringView(name)), list);
        // For a missing or null "words" toArray() gives an empty array, so the loop simply does
        // not run.
        for (const QJsonValue &word : list.toArray()) {
            if (!word.isString())
                fail(QStringLiteral("поле «meta.%1.words» должно быть списком строк").arg(QLatin1StringView(name)),
                     word);
            words << word.toString();
        }
        return {whole("median", label), words};
    }

    QList<BriefWord> words() const
    {
        QList<BriefWord> words;
        for (const QJsonValue &item : array("words")) {
            if (item.isString()) { // a hand-written list of plain words
                words.append({item.toString(), std::nullopt, std::nullopt});
                continue;
            }
            if (!item.isObject())
                fail(QStringLiteral("в «words» каждый элемент — объект {\"word\", \"recommended\", \"pages\"}"), item);
            const QJsonObject word = item.toObject();
            const std::optional<qint64> pages = whole("pages", word);
            // A word without a page count keeps none, unlike a term, whose missing count turns
            // into 0.
            words.append({text("word", word), whole("recommended", word),
                          pages ? std::optional<int>(int(std::min<qint64>(*pages, 1000000))) : std::nullopt});
        }
        return words;
    }

private:
    QJsonObject m_object;
    QString m_path;
};

} // namespace

QString programName()
{
    // LORVANE_VERSION has to be a string literal, since the compiler joins it to the name before
    // it.
    return QStringLiteral("Lorvane " LORVANE_VERSION);
}

// Copies the article's own material first, then adds figures as far as there are any: page counts
// need an analysis with counted pages, recommended counts need a readable text size as well. The
// tails stay empty here, and the digests are set later by writeBriefFiles().
BriefData briefData(const BriefContent &content, const QString &query, const CompetitorAnalysis &analysis,
                    const HeadingThemes &themes, BriefDetail detail)
{
    BriefData brief;
    brief.program = programName();
    brief.created = QDateTime::currentDateTimeUtc();
    brief.query = query;
    brief.title = content.title;
    // A size that is not a whole number leaves brief.size unset, and the words and terms below
    // then go without recommended counts.
    const std::optional<int> size = parseWholeNumber(content.textSize);
    if (size)
        brief.size = *size;
    brief.plan = content.plan;
    brief.keys = content.keyPhrases;
    brief.requirements = content.requirements;
    brief.sources = content.sources;
    // Counts come from an analysis that read pages with text; none otherwise.
    const bool analysed = countedPages(analysis) > 0;
    QHash<QString, WordUse> uses;
    if (analysed) {
        // Without a size wordUse() still runs, with 0, because the number of pages using a word
        // does not wait for it.
        for (const WordUse &use : wordUse(analysis, content.wordList, size.value_or(0)))
            uses.insert(use.word, use);
    }
    for (const QString &word : content.wordList) {
        BriefWord entry{word, std::nullopt, std::nullopt};
        if (analysed) {
            // A word missing from the hash gets a default WordUse here, so the lookup needs no
            // test of its own.
            const WordUse use = uses.value(word);
            entry.pages = use.pagesWith;
            if (size)
                entry.recommended = use.recommended(*size);
        }
        brief.words << entry;
    }
    // The work is spread over the cores, one result for each page index. A page that does not
    // count yields an empty list instead of being skipped, so that shingles[i] still belongs to
    // analysis.pages[i] in the loop below.
    const QList<QList<quint64>> shingles = onCores<QList<quint64>>(analysis.pages.size(), [&](qsizetype i) {
        return analysis.pages[i].counts() ? pageShingles(analysis.pages[i]) : QList<quint64>();
    });
    for (qsizetype i = 0; i < analysis.pages.size(); ++i) {
        const PageFigures &page = analysis.pages[i];
        // Pages that count go into brief.pages with their shingles, while pagesRead takes them all
        // with the reason: of three pages with one left out, the first list gets two and the
        // second three.
        if (page.counts())
            brief.pages.append({page.url, shingles[i]});
        brief.pagesRead.append({page.url, page.place, page.used, page.reason});
    }
    // The text check stops here, which spares it the work on terms and labels; those fields, the
    // themes and the questions stay empty in its brief.
    if (detail == BriefDetail::ForTheCheck)
        return brief;
    for (const Term &term : topTerms(analysis, content.wordList, QStringList{query} + content.keyPhrases)) {
        BriefTerm entry{term.term,    term.pages,   term.inHeadings, term.per1000, std::nullopt,
                        std::nullopt, std::nullopt, term.inTitle,    term.inH1};
        if (size) {
            entry.recommended = term.recommended(*size);
            // A recommended count of 0 is kept, but gets no range: min and max stay absent and are
            // written as null.
            if (*entry.recommended >= 1) {
                const CountRange range = countRange(*entry.recommended);
                entry.min = range.min;
                entry.max = range.max;
            }
        }
        brief.terms << entry;
    }
    const PagesLabels labels = pagesLabels(analysis);
    const auto label = [](const LabelSummary &summary) {
        // With no page behind the summary the median is absent, since a 0 would read as a measured
        // length.
        return BriefLabel{summary.pages > 0 ? std::optional<qint64>(summary.median) : std::nullopt, summary.words};
    };
    brief.pageTitles = label(labels.title);
    brief.pageDescriptions = label(labels.description);
    brief.themes = themes.themes;
    brief.questions = themes.questions;
    return brief;
}

// Builds the .json in the shape readBriefJson() expects, so a field renamed here must be renamed
// there. Themes, questions, tails, the list of pages and the digests are written too, but that
// function does not take them back.
QByteArray briefJson(const BriefData &brief)
{
    QJsonArray words;
    for (const BriefWord &word : brief.words) {
        words.append(QJsonObject{{QStringLiteral("word"), word.word},
                                 {QStringLiteral("recommended"), numberOrNull(word.recommended)},
                                 {QStringLiteral("pages"), numberOrNull(word.pages)}});
    }
    QJsonArray terms;
    for (const BriefTerm &term : brief.terms) {
        // per1000 is rounded to one decimal by way of tens: 2.36 becomes 23.6, then 24, and is
        // written as 2.4. The brief in memory keeps the full figure.
        terms.append(QJsonObject{{QStringLiteral("term"), term.term},
                                 {QStringLiteral("pages"), term.pages},
                                 {QStringLiteral("headings"), term.headings},
                                 {QStringLiteral("in_title"), term.inTitle},
                                 {QStringLiteral("in_h1"), term.inH1},
                                 {QStringLiteral("per1000"), std::round(term.per1000 * 10) / 10},
                                 {QStringLiteral("recommended"), numberOrNull(term.recommended)},
                                 {QStringLiteral("min"), numberOrNull(term.min)},
                                 {QStringLiteral("max"), numberOrNull(term.max)}});
    }
    const auto label = [](const BriefLabel &label) {
        return QJsonObject{{QStringLiteral("median"), numberOrNull(label.median)},
                           {QStringLiteral("words"), strings(label.words)}};
    };
    const auto themes = [](const QList<Theme> &list) {
        QJsonArray array;
        for (const Theme &theme : list) {
            QJsonArray headings;
            for (const SiteHeading &heading : theme.headings)
                headings.append(
                    QJsonObject{{QStringLiteral("text"), heading.text}, {QStringLiteral("site"), heading.site}});
            array.append(QJsonObject{{QStringLiteral("label"), theme.label},
                                     {QStringLiteral("sites"), theme.sites},
                                     {QStringLiteral("headings"), headings}});
        }
        return array;
    };
    QJsonArray pagesRead;
    for (const BriefPageRead &page : brief.pagesRead) {
        pagesRead.append(QJsonObject{{QStringLiteral("address"), page.address},
                                     {QStringLiteral("place"), page.place},
                                     {QStringLiteral("used"), page.used},
                                     {QStringLiteral("reason"), page.reason}});
    }
    const auto tails = [](const QList<BriefTail> &list) {
        QJsonArray array;
        for (const BriefTail &tail : list)
            array.append(QJsonObject{{QStringLiteral("phrase"), tail.phrase}, {QStringLiteral("count"), tail.count}});
        return array;
    };
    // QJsonObject sorts its keys, so the file lists them alphabetically and the order here has no
    // effect. The format number must stay the one readBriefJson() accepts.
    const QJsonObject object{
        {QStringLiteral("format"), 1},
        {QStringLiteral("program"), brief.program},
        {QStringLiteral("created"), brief.created.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("query"), brief.query},
        {QStringLiteral("title"), brief.title},
        {QStringLiteral("size"), numberOrNull(brief.size)},
        {QStringLiteral("plan"), strings(brief.plan)},
        {QStringLiteral("keys"), strings(brief.keys)},
        {QStringLiteral("requirements"), strings(brief.requirements)},
        {QStringLiteral("sources"), strings(brief.sources)},
        {QStringLiteral("words"), words},
        {QStringLiteral("terms"), terms},
        {QStringLiteral("meta"), QJsonObject{{QStringLiteral("title"), label(brief.pageTitles)},
                                             {QStringLiteral("description"), label(brief.pageDescriptions)}}},
        {QStringLiteral("themes"), themes(brief.themes)},
        {QStringLiteral("questions"), themes(brief.questions)},
        {QStringLiteral("tails"), tails(brief.tails)},
        {QStringLiteral("tail_questions"), tails(brief.tailQuestions)},
        {QStringLiteral("pages"), pagesRead},
    };
    QJsonObject withDigests = object;
    // The two digests go in as a pair, and not at all for a brief that never passed through
    // writeBriefFiles(); briefSetWhole() takes their absence into account.
    if (!brief.textDigest.isEmpty()) {
        withDigests.insert(QStringLiteral("text_sha256"), QString::fromLatin1(brief.textDigest));
        withDigests.insert(QStringLiteral("pages_sha256"), QString::fromLatin1(brief.pagesDigest));
    }
    return QJsonDocument(withDigests).toJson(QJsonDocument::Indented);
}

// Checks go from coarse to fine: a JSON object at all, not the pages file, a known format, then
// field by field. The path serves the messages only; nothing is read from it here.
BriefData readBriefJson(const QByteArray &bytes, const QString &path)
{
    QJsonParseError error;
    // A UTF-8 byte order mark, which some editors put before a text, takes three bytes and is cut
    // off before parsing.
    const QJsonDocument document =
        QJsonDocument::fromJson(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes, &error);
    if (!document.isObject()) {
        // A valid JSON list, say, parses without an error, so the message needs words of its own
        // for that case.
        throw Error(QStringLiteral("ТЗ %1: не объект JSON (%2)")
                        .arg(QDir::toNativeSeparators(path), error.error == QJsonParseError::NoError
                                                                 ? QStringLiteral("не объект")
                                                                 : error.errorString()));
    }
    // The pages file beside a brief is no brief: checked against it, a text would score for nothing.
    const QJsonValue pagesList = document.object().value(QStringLiteral("pages"));
    // A list named "pages" is not enough to tell the two files apart, as briefJson() writes one
    // too; what marks the pages file is that both title and query are missing.
    if (pagesList.isArray() && !document.object().contains(QStringLiteral("title"))
        && !document.object().contains(QStringLiteral("query"))) {
        // The message names the brief to open instead: for "a.pages.json" it is "a.json".
        QString brief = QFileInfo(path).fileName();
        if (brief.endsWith(QStringLiteral(".pages.json")))
            brief.chop(int(qstrlen(".pages.json")));
        else
            brief = QFileInfo(brief).completeBaseName();
        throw Error(QStringLiteral("%1 — страницы конкурентов ТЗ, а не ТЗ: откройте «%2.json»")
                        .arg(QDir::toNativeSeparators(path), brief));
    }
    const BriefReader reader(document.object(), path);
    const QJsonValue format = document.object().value(QStringLiteral("format"));
    // A file without "format" is accepted and read as format 1.
    if (!format.isUndefined() && !format.isDouble())
        reader.fail(QStringLiteral("поле «format» должно быть числом (этой программе понятен формат 1)"), format);
    if (!format.isUndefined() && format.toDouble() != 1)
        reader.fail(QStringLiteral("формат %1, этой программе понятен формат 1").arg(format.toDouble(), 0, 'g', 15));
    BriefData brief;
    brief.program = reader.text("program");
    // A missing or malformed date gives an invalid QDateTime and does not fail the reading.
    brief.created = QDateTime::fromString(reader.text("created"), Qt::ISODate);
    brief.query = reader.text("query");
    brief.title = reader.text("title");
    brief.size = reader.whole("size", document.object());
    brief.plan = reader.list("plan");
    brief.keys = reader.list("keys");
    brief.requirements = reader.list("requirements");
    brief.sources = reader.list("sources");
    brief.words = reader.words();
    brief.terms = reader.terms();
    brief.pageTitles = reader.label("title");
    brief.pageDescriptions = reader.label("description");
    return brief;
}

QByteArray pagesJson(const QList<BriefPage> &pages)
{
    // Written as QJsonDocument writes it compact, keys in order, but by hand:
    // the shingles of ten pages come to a megabyte of base64, which needs no escaping.
    QByteArray json = "{\"format\":1,\"pages\":[";
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QList<quint64> &hashes = pages[p].shingles;
        // The buffer starts uninitialised, which is fine because the loop fills all of it, eight
        // bytes for each hash: two hashes make 16 bytes and 24 characters of base64. The byte
        // order is fixed as little-endian so that the file reads the same on any machine.
        QByteArray shingles(hashes.size() * qsizetype(sizeof(quint64)), Qt::Uninitialized);
        for (qsizetype i = 0; i < hashes.size(); ++i)
            qToLittleEndian(hashes[i], shingles.data() + i * qsizetype(sizeof(quint64)));
        // An address may need escaping, so QJsonDocument writes it as a list of one, and the mid()
        // below takes off the two brackets.
        const QByteArray url = QJsonDocument(QJsonArray{pages[p].url}).toJson(QJsonDocument::Compact); // ["…"]
        json += (p > 0 ? ",{\"shingles\":\"" : "{\"shingles\":\"") + shingles.toBase64()
                + "\",\"url\":" + url.mid(1, url.size() - 2) + '}';
    }
    return json + "]}";
}

QList<BriefPage> readPagesJson(const QByteArray &bytes, const QString &path)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const auto fail = [&](const QString &what) {
        throw Error(QStringLiteral("Страницы ТЗ %1: %2").arg(QDir::toNativeSeparators(path), what));
    };
    if (!document.isObject())
        fail(QStringLiteral("не объект JSON"));
    QList<BriefPage> pages;
    // An object without "pages" gives an empty list and no error, because toArray() of an
    // undefined value is empty.
    for (const QJsonValue &value : document.object().value(QStringLiteral("pages")).toArray()) {
        const QJsonObject page = value.toObject();
        const QByteArray shingles =
            QByteArray::fromBase64(page.value(QStringLiteral("shingles")).toString().toLatin1());
        // Each shingle takes eight bytes, so 15 bytes cannot be split and fail. Missing shingles
        // make 0 bytes and pass as an empty list. The loop below relies on this check: without it
        // the last read could run past the end.
        if (!page.value(QStringLiteral("url")).isString() || shingles.size() % qsizetype(sizeof(quint64)) != 0)
            fail(QStringLiteral("каждая страница — {\"url\", \"shingles\"}"));
        BriefPage read{page.value(QStringLiteral("url")).toString(), {}};
        read.shingles.reserve(shingles.size() / qsizetype(sizeof(quint64)));
        for (qsizetype at = 0; at < shingles.size(); at += qsizetype(sizeof(quint64)))
            read.shingles << qFromLittleEndian<quint64>(shingles.constData() + at);
        // Looked up by halves: kept sorted whatever wrote the file.
        std::sort(read.shingles.begin(), read.shingles.end());
        pages << read;
    }
    return pages;
}

BriefData readBriefFile(const QString &path)
{
    BriefData brief = readBriefJson(readFileBytes(path), path);
    // The pages file is optional: without it the brief loads with no pages. One that exists but
    // cannot be read as pages still throws.
    const QString pagesPath = briefPagesPath(path);
    if (QFileInfo::exists(pagesPath))
        brief.pages = readPagesJson(readFileBytes(pagesPath), pagesPath);
    return brief;
}

namespace {

// Gives lowercase hex; briefSetWhole() compares these strings exactly, so writer and checker must
// both go through here.
QByteArray digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

// Goes through briefPath() first, so a title refused there throws here as well. With 125 Cyrillic
// letters the text file still fits, but ".pages.json" brings the name to 250 + 11 = 261 bytes; the
// title is then cut to 117 letters, and with the nine characters of the mark the name comes to 234
// + 9 + 11 = 254.
QString briefDataPath(const QString &title)
{
    QString path = briefPath(title);
    path.chop(4); // ".txt"
    // The longest companion, "<title>.pages.json", must fit the file system's
    // limit too: a title too long for it is cut, and a digest of the whole
    // title keeps two such titles apart.
    if (QFile::encodeName(title + QStringLiteral(".pages.json")).size() <= longestFileName)
        return path + QStringLiteral(".json");
    // The digest is taken of the whole title, before the cut, since two long titles may differ
    // only in the part that is cut off.
    const QString mark = u'-' + QString::fromLatin1(digest(title.toUtf8()).left(8));
    QString cut = title;
    while (!cut.isEmpty() && QFile::encodeName(cut + mark + QStringLiteral(".pages.json")).size() > longestFileName)
        cut.chop(1);
    // chop() removes one UTF-16 unit at a time and can stop in the middle of a surrogate pair; the
    // half left over is no character, so it goes too.
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    // The path now ends in the uncut title, so taking off the title's length leaves the folder
    // with its slash.
    return path.left(path.size() - title.size()) + cut + mark + QStringLiteral(".json");
}

// Works from the data path, not the title, so that a shortened name carries over: "a.json" gives
// "a.pages.json". A path with another ending keeps it and gets the suffix after it.
QString briefPagesPath(const QString &dataPath)
{
    QString path = dataPath;
    if (path.endsWith(QStringLiteral(".json")))
        path.chop(5);
    return path + QStringLiteral(".pages.json");
}

// The brief is taken by value because the digests are set on this copy; the caller's brief stays
// as it was.
void writeBriefFiles(const QString &title, const QByteArray &text, BriefData brief)
{
    const QString dataPath = briefDataPath(title);
    // The pages are turned into bytes once, and the same bytes are hashed and staged. Both digests
    // must be set before briefJson() runs, or the .json would go out without them.
    const QByteArray pages = pagesJson(brief.pages);
    brief.textDigest = digest(text);
    brief.pagesDigest = digest(pages);
    StagedFiles files; // in place: the .pages.json, the .json, the .txt last
    files.stage(briefPath(title), text);
    files.stage(dataPath, briefJson(brief));
    files.stage(briefPagesPath(dataPath), pages);
    files.commit();
}

// Tells whether the text, the data and the pages of a title are all there and match the digests in
// the .json. A refused title still throws, as the paths are worked out before the try.
bool briefSetWhole(const QString &title)
{
    const QString textPath = briefPath(title);
    const QString dataPath = briefDataPath(title);
    const QString pagesPath = briefPagesPath(dataPath);
    for (const QString &path : {textPath, dataPath, pagesPath}) {
        if (!QFileInfo(path).isFile())
            return false;
    }
    try {
        const QJsonObject data = QJsonDocument::fromJson(readFileBytes(dataPath)).object();
        const QString text = data.value(QStringLiteral("text_sha256")).toString();
        // A .json that does not parse gives an empty object and so lands here too, where isEmpty()
        // tells it from a real brief without digests.
        if (text.isEmpty())
            return !data.isEmpty(); // written by a copy that kept no digests
        return text.toLatin1() == digest(readFileBytes(textPath))
               && data.value(QStringLiteral("pages_sha256")).toString().toLatin1() == digest(readFileBytes(pagesPath));
    } catch (const Error &) {
        // A file that cannot be read, for instance one removed since the check above, counts as a
        // set that is not whole.
        return false;
    }
}

// Writes the data and the pages but no text, and computes no digests: a brief fresh from
// briefData() has none, so for its .json briefSetWhole() asks merely that the three files exist
// and the data is not empty.
void writeBriefData(const QString &title, const BriefData &brief)
{
    const QString path = briefDataPath(title);
    writeFileBytes(path, briefJson(brief));
    writeFileBytes(briefPagesPath(path), pagesJson(brief.pages));
}
