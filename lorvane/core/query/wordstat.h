#pragma once

#include "query/searchjob.h"
#include "settings/services.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Yandex Wordstat through Yandex Search API v2 (/v2/wordstat/topRequests):
// the phrases searched with a query over the last 30 days, and the
// associations (phrases searched by the same people), each with its count.

struct WordstatPhrase {
    QString phrase;
    qint64 count = 0;
    bool similar = false; // an association, not a phrase of the query
};

constexpr int defaultWordstatPhrases = 200;

// Whether the Wordstat API serves the Wordstat import: [searchapi] has a
// key and a folder, and [keywords] wordstat_base (the older script) is empty.
bool wordstatApiServes(const ServiceSettings &services);
// The request: {"phrase", "numPhrases" (1 to 2000), "regions" (the
// [searchapi] region, 213 when none), "devices": ["DEVICE_ALL"], "folderId"}.
HttpRequest wordstatRequest(const QString &phrase, int numPhrases, const ServiceSettings &services);
// The answer's phrases, then its associations, in the answer's order.
// Fails when it is no such answer.
QList<WordstatPhrase> readWordstatAnswer(const QByteArray &json);

// wordstat.csv for the import grid, as the Wordstat script gives it (","
// between cells, a heading line): "Фраза,Показы,Тип,", the type "запрос" or
// "похожий", an empty cell last. A phrase's commas and quotes become spaces.
QByteArray wordstatGridCsv(const QList<WordstatPhrase> &phrases);
// The phrases as CSV lines for a spreadsheet: "Фраза;Показы;Тип", then a
// line a phrase, cells quoted as csvCell() says.
QStringList wordstatSheetLines(const QList<WordstatPhrase> &phrases);

// The tails of a query: its phrases (no associations), most frequent first.
QList<WordstatPhrase> tailsOf(const QList<WordstatPhrase> &phrases);
// Whether a phrase asks a question: it begins with как, что, где, когда,
// сколько, почему, зачем, какой, какая, какие, чем, можно ли, нужно ли or стоит ли.
bool isQuestionTail(const QString &phrase);

// One Wordstat request as a job, quotas waited out; a key refused fails it
// as a ServiceRefusal naming the setting.
class WordstatJob : public PaidRequestJob {
    Q_OBJECT
public:
    WordstatJob(const QString &phrase, int numPhrases, const ServiceSettings &services, QObject *parent = nullptr);
    const QList<WordstatPhrase> &phrases() const { return m_phrases; }

protected:
    HttpRequest request() const override;
    std::optional<QString> takeAnswer(const HttpAnswer &answer) override;
    [[noreturn]] void refuse(const HttpResult &result) const override;

private:
    QString m_phrase;
    int m_numPhrases;
    QList<WordstatPhrase> m_phrases;
};
