/*
 * Carries a phrase through one Wordstat exchange: it builds the JSON request, reads the answer
 * into a single list and writes that list out as CSV in two layouts. The reader sets the `similar`
 * flag, which later decides the type cell and which phrases count as tails. WordstatJob joins the
 * two halves: request() builds the call, and takeAnswer() parses the body into the list that
 * phrases() returns, empty until then.
 */
#include "query/wordstat.h"

#include "error.h"
#include "text/csv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

bool wordstatApiServes(const ServiceSettings &services)
{
    const QString section = QStringLiteral("searchapi");
    return services.value(QStringLiteral("keywords"), QStringLiteral("wordstat_base")).isEmpty()
           && !services.value(section, QStringLiteral("api_key")).isEmpty()
           && !services.value(section, QStringLiteral("folder_id")).isEmpty();
}

HttpRequest wordstatRequest(const QString &phrase, int numPhrases, const ServiceSettings &services)
{
    return searchApiCall(services, QStringLiteral("api_base"), QStringLiteral("/v2/wordstat/topRequests"), [&] {
        // The count goes out as a JSON string after clamping: 0 is sent as "1" and 5000 as "2000".
        // An empty folder_id makes require() throw, so no body is built without it.
        const QJsonObject body{
            {u"phrase"_qs, phrase},
            {u"numPhrases"_qs, QString::number(std::clamp(numPhrases, 1, 2000))},
            {u"regions"_qs, QJsonArray{searchApiRegion(services)}},
            {u"devices"_qs, QJsonArray{u"DEVICE_ALL"_qs}},
            {u"folderId"_qs, services.require(QStringLiteral("searchapi"), QStringLiteral("folder_id"))}};
        return QJsonDocument(body).toJson(QJsonDocument::Compact);
    });
}

QList<WordstatPhrase> readWordstatAnswer(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Malformed JSON gives a null document, so isObject() refuses it along with a bare array.
    if (!document.isObject() || !document.object().contains(u"results"_qs))
        throw Error(QStringLiteral("Wordstat API ответил не списком фраз"));
    QList<WordstatPhrase> phrases;
    // Results come first, so the phrases of the query precede the associations. A key that is
    // absent or holds no array reads as an empty array and adds nothing.
    for (const auto &[key, similar] : {std::pair{u"results"_qs, false}, std::pair{u"associations"_qs, true}}) {
        for (const QJsonValue &item : document.object().value(key).toArray()) {
            const QJsonObject entry = item.toObject();
            // int64 travels as a JSON string; a number is taken too.
            const QJsonValue count = entry.value(u"count"_qs);
            // A count that is missing or is text other than a number becomes 0; the phrase is
            // kept.
            phrases.append({entry.value(u"phrase"_qs).toString(),
                            count.isString() ? count.toString().toLongLong() : qint64(count.toDouble()), similar});
        }
    }
    return phrases;
}

namespace {

QString typeOf(const WordstatPhrase &phrase)
{
    return phrase.similar ? QStringLiteral("похожий") : QStringLiteral("запрос");
}

} // namespace

QByteArray wordstatGridCsv(const QList<WordstatPhrase> &phrases)
{
    // Each line ends in an empty cell: the grid's loader reads a line's last cell in the code page.
    QString text = QStringLiteral("Фраза,Показы,Тип,\n");
    for (const WordstatPhrase &phrase : phrases) {
        QString cell = phrase.phrase;
        // Cells are not quoted in this layout, so a comma left in the phrase would push the count
        // into the next column.
        cell.replace(u',', u' ').replace(u'"', u' ');
        text += cell + u',' + QString::number(phrase.count) + u',' + typeOf(phrase) + QStringLiteral(",\n");
    }
    return text.toUtf8();
}

QStringList wordstatSheetLines(const QList<WordstatPhrase> &phrases)
{
    QStringList lines{QStringLiteral("Фраза;Показы;Тип")};
    // Only the phrase needs csvCell(): the count and the type never hold a separator or a quote.
    for (const WordstatPhrase &phrase : phrases)
        lines << csvCell(phrase.phrase) + u';' + QString::number(phrase.count) + u';' + typeOf(phrase);
    return lines;
}

QList<WordstatPhrase> tailsOf(const QList<WordstatPhrase> &phrases)
{
    QList<WordstatPhrase> tails;
    for (const WordstatPhrase &phrase : phrases) {
        if (!phrase.similar)
            tails << phrase;
    }
    // Stable, so equal counts keep the answer's order: 50, 90, 50 becomes 90, then the first 50,
    // then the second.
    std::stable_sort(tails.begin(), tails.end(),
                     [](const WordstatPhrase &a, const WordstatPhrase &b) { return a.count > b.count; });
    return tails;
}

bool isQuestionTail(const QString &phrase)
{
    static const QStringList starts{u"как"_qs,    u"что"_qs,      u"где"_qs,      u"когда"_qs,   u"сколько"_qs,
                                    u"почему"_qs, u"зачем"_qs,    u"какой"_qs,    u"какая"_qs,   u"какие"_qs,
                                    u"чем"_qs,    u"можно ли"_qs, u"нужно ли"_qs, u"стоит ли"_qs};
    // Single spaces and lower case let "Можно  ли" match the two-word start "можно ли".
    const QString text = phrase.simplified().toLower();
    for (const QString &start : starts) {
        // The space after the start keeps whole words apart: "чем мыть окна" is a question,
        // "чемодан" is not.
        if (text == start || text.startsWith(start + u' '))
            return true;
    }
    return false;
}

WordstatJob::WordstatJob(const QString &phrase, int numPhrases, const ServiceSettings &services, QObject *parent)
    : PaidRequestJob(services, parent), m_phrase(phrase), m_numPhrases(numPhrases)
{
}

HttpRequest WordstatJob::request() const
{
    return wordstatRequest(m_phrase, m_numPhrases, m_services);
}

std::optional<QString> WordstatJob::takeAnswer(const HttpAnswer &answer)
{
    // A throw from the reader leaves m_phrases as it was, since the assignment comes after it.
    m_phrases = readWordstatAnswer(answer.body);
    return std::nullopt;
}

void WordstatJob::refuse(const HttpResult &result) const
{
    throwSearchFailure(result, {.query = m_phrase, .viaSearchApi = true});
}
