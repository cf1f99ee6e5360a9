/*
 * Turns a list of queries into search answers in two phases: queries without a kept operation are
 * submitted one after another, then every pending operation is polled in rounds. begin() sorts the
 * queries into m_toSubmit and m_pending, submitNext() drains the first, and scheduleRound(),
 * poll() and polled() loop over the second. The job succeeds when m_pending is empty, so a query
 * must leave it once it is done or given up. A ServiceRefusal or a failed write to the store ends
 * the whole job, while other search errors cost only their own query.
 */
#include "query/deferredsearch.h"

#include "error.h"
#include "query/searchjob.h"
#include "web/httpclient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

// Operations asked for at once in a round.
constexpr int pollsAtOnce = 4;
// Rounds running without an answer before a query is given up for this run.
constexpr int unansweredRounds = 5;

} // namespace

QString DeferredProgress::text() const
{
    return QStringLiteral("отправлено %1 из %2, готово %3, ошибок %4").arg(submitted).arg(total).arg(ready).arg(failed);
}

HttpRequest operationRequest(const QString &operation, const ServiceSettings &services)
{
    // The id is percent-encoded as a whole, so it stays one path segment: "a/b" becomes "a%2Fb".
    return searchApiCall(services, QStringLiteral("operation_base"),
                         QStringLiteral("/operations/") + QString::fromLatin1(QUrl::toPercentEncoding(operation)));
}

DeferredSearchJob::DeferredSearchJob(const QStringList &queries, const ServiceSettings &services, OperationStore &store,
                                     QObject *parent)
    : Job(parent), m_queries(queries), m_services(services), m_store(store)
{
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, &DeferredSearchJob::poll);
    m_firstWaitMs = services.milliseconds(QStringLiteral("searchapi"), QStringLiteral("poll_s"), 30000);
}

void DeferredSearchJob::begin()
{
    m_state = {.total = int(m_queries.size())};
    m_pending.clear();
    m_toSubmit.clear();
    // scheduleRound() lengthens the wait from round to round, so each start goes back to the first
    // one.
    m_waitMs = m_firstWaitMs;
    try {
        (void)operationRequest(QString(), m_services); // every address and key is set before the first request
        for (const QString &query : std::as_const(m_queries)) {
            const QString kept = m_store.operation(query);
            if (kept.isEmpty())
                m_toSubmit << query;
            else
                m_pending.insert(query, kept);
        }
    } catch (const Error &) {
        return failWithCurrentError();
    }
    m_state.submitted = int(m_pending.size());
    Q_EMIT progressed(m_state);
    submitNext();
}

void DeferredSearchJob::cancel()
{
    // Only the work in flight is stopped. Nothing is forgotten in the store, which lets the next
    // begin() find the same operations.
    m_wait.stop();
    if (m_submission)
        m_submission->stop();
    if (m_round)
        m_round->stop();
}

// Submits a single query and returns; submitted() or the failure handler calls it again for the
// next one. With nothing left to submit it moves on to polling.
void DeferredSearchJob::submitNext()
{
    if (m_toSubmit.isEmpty())
        return scheduleRound();
    const QString query = m_toSubmit.takeFirst();
    if (m_submission)
        m_submission->deleteLater(); // it may be the job whose signal brought us here
    m_submission = new SearchJob({.query = query, .viaSearchApi = true}, m_services, this, SearchJob::Kind::Submit);
    connect(m_submission, &Job::finished, this, [this, query] { submitted(query); });
    connect(m_submission, &Job::failed, this, [this, query](const QString &message) {
        // A failure that arrives after the job is over must neither count the query nor submit
        // another.
        if (!isRunning())
            return;
        // The signal carries only a message, so the exception is rethrown to learn its type: a
        // refusal stops everything, any other Error falls through to failing this query.
        if (m_submission->exception()) {
            try {
                std::rethrow_exception(m_submission->exception());
            } catch (const ServiceRefusal &) {
                return failWithCurrentError(); // no later query would get past it
            } catch (const Error &) {
            }
        }
        // No operation was kept for this query, so there is none to forget.
        failQuery(query, message, false);
        submitNext();
    });
    m_submission->start();
}

void DeferredSearchJob::submitted(const QString &query)
{
    try {
        m_store.keep(query, m_submission->operation()); // before anything else: it is paid for
    } catch (const Error &) {
        return failWithCurrentError();
    }
    m_pending.insert(query, m_submission->operation());
    ++m_state.submitted;
    Q_EMIT progressed(m_state);
    submitNext();
}

void DeferredSearchJob::scheduleRound()
{
    if (m_pending.isEmpty())
        return succeed();
    m_wait.start(m_waitMs);
    // Each wait is 1.5 times the last, capped at ten times the first: 30000 ms, 45000, 67500 and
    // so on up to 300000. The product is worked out in 64 bits, as an int could overflow.
    m_waitMs = int(std::min<qint64>(qint64(m_waitMs) * 3 / 2, qint64(m_firstWaitMs) * 10));
}

void DeferredSearchJob::poll()
{
    std::vector<HttpRequest> requests;
    m_polling = m_pending.keys();
    // A hash gives its keys in no fixed order. The sorted list fixes the order of the requests,
    // and polled() pairs result i with m_polling[i].
    std::sort(m_polling.begin(), m_polling.end());
    for (const QString &query : std::as_const(m_polling))
        requests.push_back(operationRequest(m_pending.value(query), m_services));
    if (m_round)
        m_round->deleteLater();
    m_round = new HttpBatch(requests, m_services.network(), pollsAtOnce, this);
    connect(m_round, &Job::finished, this, &DeferredSearchJob::polled);
    connect(m_round, &Job::failed, this, [this](const QString &message) { fail(message); });
    m_round->start();
}

void DeferredSearchJob::polled()
{
    const std::vector<HttpResult> results = m_round->results();
    // isRunning() is tested before each result because failQuery() can fail the job, and a
    // receiver of answered() may stop it.
    for (size_t i = 0; i < results.size() && isRunning(); ++i) {
        const QString &query = m_polling[qsizetype(i)];
        try {
            if (takeOperation(query, results[i])) {
                m_pending.remove(query);
                m_unanswered.remove(query);
            }
        } catch (const ServiceRefusal &) {
            return failWithCurrentError();
        } catch (const Error &error) {
            // The search itself is over, so its operation is forgotten too; kept, it would be
            // asked for again in the next run.
            m_pending.remove(query);
            failQuery(query, error.message(), true);
        }
    }
    if (isRunning())
        scheduleRound();
}

bool DeferredSearchJob::takeOperation(const QString &query, const HttpResult &result)
{
    if (!result.answer) {
        if (result.status == 404) // the service no longer knows it
            throw Error(result.error + QStringLiteral(": операция отложенного поиска не найдена"));
        if (result.status == 401 || result.status == 403)
            throwSearchFailure(result, {.query = query, .viaSearchApi = true});
        // A quota or the network: asked again next round, a few rounds at most.
        if (++m_unanswered[query] >= unansweredRounds) {
            // The query is taken out of m_pending here, since the false returned below tells
            // polled() to leave it there.
            m_pending.remove(query);
            failQuery(query, result.error + QStringLiteral(" (операция сохранена, её спросят при следующем запуске)"),
                      false);
        }
        return false;
    }
    const QJsonObject operation = QJsonDocument::fromJson(result.answer->body).object();
    m_unanswered.remove(query);
    // Still in progress: the service did answer, so the count of unanswered rounds has been
    // cleared and the query waits for the next round.
    if (!operation.value(u"done"_qs).toBool())
        return false;
    if (operation.contains(u"error"_qs)) {
        const QJsonObject error = operation.value(u"error"_qs).toObject();
        throw Error(QStringLiteral("Yandex Search API: %1 (код %2)")
                        .arg(error.value(u"message"_qs).toString(), QString::number(error.value(u"code"_qs).toInt())));
    }
    // Decoding comes before the counting and the signals. An operation without results throws
    // here, and polled() then counts it as failed, never as ready.
    const QByteArray answer =
        searchAnswerFile(QString::fromUtf8(searchApiRawData(operation.value(u"response"_qs).toObject())));
    ++m_state.ready;
    Q_EMIT progressed(m_state);
    Q_EMIT answered(query, answer);
    return true;
}

void DeferredSearchJob::failQuery(const QString &query, const QString &message, bool forget)
{
    // The store is written first: if it refuses, the job fails as a whole and the query is not
    // reported on its own.
    if (forget) {
        try {
            m_store.forget(query);
        } catch (const Error &) {
            return failWithCurrentError();
        }
    }
    ++m_state.failed;
    Q_EMIT progressed(m_state);
    Q_EMIT queryFailed(query, message);
}
