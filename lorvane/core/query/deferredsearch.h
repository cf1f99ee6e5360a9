#pragma once

#include "job.h"
#include "query/harvest.h"
#include "settings/services.h"

#include <QHash>
#include <QStringList>
#include <QTimer>

class HttpBatch;
class SearchJob;

// Where the operations of deferred searches are kept between runs, so a run
// stopped, killed or cut off submits nothing twice: the next one asks for
// what it had.
class OperationStore {
public:
    virtual ~OperationStore() = default;
    // The operation of the query's search, or an empty text when none is kept.
    virtual QString operation(const QString &query) const = 0;
    // Each fails with a clear message when the store refuses the write.
    virtual void keep(const QString &query, const QString &operation) = 0;
    virtual void forget(const QString &query) = 0;
};

// Why a deferred search cannot be asked for in another way.
inline const QString deferredNeedsSearchApi = QStringLiteral(
    "Отложенный поиск есть только у Yandex Search API: включите «Искать через Yandex Search API» в настройках");

struct DeferredProgress {
    int total = 0;
    int submitted = 0; // kept from an earlier run included
    int ready = 0;
    int failed = 0;
    // "отправлено 3 из 20, готово 1, ошибок 0"
    QString text() const;
};

// Yandex Search API v2's deferred search of many queries, as a job: each
// query without a kept operation is submitted once (/v2/web/searchAsync,
// quotas waited out as SearchJob does) and its operation kept; then every
// operation is asked for ([searchapi] operation_base, /operations/<id>)
// after [searchapi] poll_s seconds (30 when unset), each round 1.5 times
// later, up to ten times that. answered() for each query whose search is
// done, with its answer as yandex2.xml holds it: the caller uses it, then
// forgets the operation. queryFailed() for a search that failed (its
// operation forgotten), or whose operation went unanswered five rounds
// running (kept, for the next run). finished() when none is left; a key or
// folder refused fails it (a ServiceRefusal); stop() leaves every kept
// operation for the next run.
class DeferredSearchJob : public Job {
    Q_OBJECT
public:
    DeferredSearchJob(const QStringList &queries, const ServiceSettings &services, OperationStore &store,
                      QObject *parent = nullptr);

    const DeferredProgress &state() const { return m_state; }

Q_SIGNALS:
    void answered(const QString &query, const QByteArray &answerFile);
    void queryFailed(const QString &query, const QString &message);
    void progressed(const DeferredProgress &progress);

protected:
    void begin() override;
    void cancel() override;

private:
    void submitNext();
    void submitted(const QString &query);
    void poll();
    void polled();
    // One operation's answer: true when it is over (done, failed or gone).
    bool takeOperation(const QString &query, const HttpResult &result);
    void scheduleRound();
    void failQuery(const QString &query, const QString &message, bool forget);

    QStringList m_queries;
    ServiceSettings m_services;
    OperationStore &m_store;
    QStringList m_toSubmit;
    QHash<QString, QString> m_pending; // query → operation
    QHash<QString, int> m_unanswered;  // query → rounds running without an answer
    QStringList m_polling;             // the queries of the round in flight, in request order
    SearchJob *m_submission = nullptr;
    HttpBatch *m_round = nullptr;
    QTimer m_wait;
    int m_firstWaitMs = 30000;
    int m_waitMs = 30000;
    DeferredProgress m_state;
};

// The operation's address and request: GET <operation_base>/operations/<id>
// with the key. Fails, naming the key, when the address or key is not set.
HttpRequest operationRequest(const QString &operation, const ServiceSettings &services);
