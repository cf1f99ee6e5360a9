#include "brief/briefdata.h"

#include "error.h"
#include "text/textfile.h"
#include "text/wholenumber.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

QJsonArray strings(const QStringList &list)
{
    QJsonArray array;
    for (const QString &text : list)
        array.append(text);
    return array;
}

template <typename Number>
QJsonValue numberOrNull(const std::optional<Number> &value)
{
    return value ? QJsonValue(qint64(*value)) : QJsonValue(QJsonValue::Null);
}

class BriefReader {
public:
    BriefReader(const QJsonObject &object, const QString &path) : m_object(object), m_path(path) {}

    [[noreturn]] void fail(const QString &what) const
    {
        throw Error(QStringLiteral("ТЗ %1: %2").arg(QDir::toNativeSeparators(m_path), what));
    }

    QString text(const char *field, const QJsonObject &in) const
    {
        const QJsonValue value = in.value(QLatin1StringView(field));
        if (value.isUndefined() || value.isNull())
            return QString();
        if (!value.isString())
            fail(QStringLiteral("поле «%1» должно быть строкой").arg(QLatin1StringView(field)));
        return value.toString();
    }
    QString text(const char *field) const { return text(field, m_object); }

    std::optional<qint64> whole(const char *field, const QJsonObject &in) const
    {
        const QJsonValue value = in.value(QLatin1StringView(field));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        const double number = value.toDouble(-1);
        // The range is checked before the conversion: a number beyond qint64 cannot be converted.
        if (!value.isDouble() || number < 0 || number > 1e12 || number != std::floor(number))
            fail(QStringLiteral("поле «%1» должно быть целым числом не меньше 0 или null").arg(QLatin1StringView(field)));
        return qint64(number);
    }

    QStringList list(const char *field) const
    {
        const QJsonValue value = m_object.value(QLatin1StringView(field));
        if (value.isUndefined() || value.isNull())
            return {};
        if (!value.isArray())
            fail(QStringLiteral("поле «%1» должно быть списком строк").arg(QLatin1StringView(field)));
        QStringList texts;
        for (const QJsonValue &item : value.toArray()) {
            if (!item.isString())
                fail(QStringLiteral("поле «%1» должно быть списком строк").arg(QLatin1StringView(field)));
            texts << item.toString();
        }
        return texts;
    }

    QList<BriefWord> words() const
    {
        const QJsonValue value = m_object.value(QStringLiteral("words"));
        if (value.isUndefined() || value.isNull())
            return {};
        if (!value.isArray())
            fail(QStringLiteral("поле «words» должно быть списком"));
        QList<BriefWord> words;
        for (const QJsonValue &item : value.toArray()) {
            if (item.isString()) { // a hand-written list of plain words
                words.append({item.toString(), std::nullopt, std::nullopt});
                continue;
            }
            if (!item.isObject())
                fail(QStringLiteral("в «words» каждый элемент — объект {\"word\", \"recommended\", \"pages\"}"));
            const QJsonObject word = item.toObject();
            const std::optional<qint64> pages = whole("pages", word);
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
    return QStringLiteral("Lorvane " LORVANE_VERSION);
}

BriefData briefData(const BriefContent &content, const QString &query, const CompetitorAnalysis &analysis)
{
    BriefData brief;
    brief.program = programName();
    brief.created = QDateTime::currentDateTimeUtc();
    brief.query = query;
    brief.title = content.title;
    const std::optional<int> size = parseWholeNumber(content.textSize);
    if (size)
        brief.size = *size;
    brief.plan = content.plan;
    brief.keys = content.keyPhrases;
    brief.requirements = content.requirements;
    brief.sources = content.sources;
    // Counts come from an analysis that read pages with text; none otherwise.
    const bool analysed = pagesWithText(analysis) > 0;
    QHash<QString, WordUse> uses;
    if (analysed) {
        for (const WordUse &use : wordUse(analysis, content.wordList, size.value_or(0)))
            uses.insert(use.word, use);
    }
    for (const QString &word : content.wordList) {
        BriefWord entry{word, std::nullopt, std::nullopt};
        if (analysed) {
            const WordUse use = uses.value(word);
            entry.pages = use.pagesWith;
            if (size)
                entry.recommended = use.recommended(*size);
        }
        brief.words << entry;
    }
    return brief;
}

QByteArray briefJson(const BriefData &brief)
{
    QJsonArray words;
    for (const BriefWord &word : brief.words) {
        words.append(QJsonObject{{QStringLiteral("word"), word.word},
                                 {QStringLiteral("recommended"), numberOrNull(word.recommended)},
                                 {QStringLiteral("pages"), numberOrNull(word.pages)}});
    }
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
    };
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

BriefData readBriefJson(const QByteArray &bytes, const QString &path)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes, &error);
    if (!document.isObject()) {
        throw Error(QStringLiteral("ТЗ %1: не объект JSON (%2)")
                        .arg(QDir::toNativeSeparators(path),
                             error.error == QJsonParseError::NoError ? QStringLiteral("не объект") : error.errorString()));
    }
    const BriefReader reader(document.object(), path);
    const QJsonValue format = document.object().value(QStringLiteral("format"));
    if (!format.isUndefined() && format.toInt(-1) != 1)
        reader.fail(QStringLiteral("формат %1, этой программе понятен формат 1").arg(format.toVariant().toString()));
    BriefData brief;
    brief.program = reader.text("program");
    brief.created = QDateTime::fromString(reader.text("created"), Qt::ISODate);
    brief.query = reader.text("query");
    brief.title = reader.text("title");
    brief.size = reader.whole("size", document.object());
    brief.plan = reader.list("plan");
    brief.keys = reader.list("keys");
    brief.requirements = reader.list("requirements");
    brief.sources = reader.list("sources");
    brief.words = reader.words();
    return brief;
}

BriefData readBriefFile(const QString &path)
{
    return readBriefJson(readFileBytes(path), path);
}

QString briefDataPath(const QString &title)
{
    QString path = briefPath(title);
    path.chop(4); // ".txt"
    return path + QStringLiteral(".json");
}
