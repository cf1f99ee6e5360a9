#pragma once

#include "job.h"
#include "query/harvest.h"
#include "settings/services.h"

#include <QByteArray>
#include <QTimer>

class HttpBatch;

// How often a paid request that met a quota is tried in all.
constexpr int quotaTries = 5;

// The wait before a request that met a quota is tried again: the answer's
// Retry-After (whole seconds) when it gives one, else `firstMs` doubled for
// each earlier retry.
int quotaWaitMs(const QByteArray &retryAfter, int firstMs, int retriesBefore);

// One search of one query, in its way (the classic XML through XMLProxy or
// the user's address, or the Search API at once), as a job. A quota met
// (HTTP 429 or 503, or the answer's code 55) is waited out and the request
// sent again, at most quotaTries times in all; waiting() tells each wait.
// finished() with the answer as yandex2.xml holds it; failed() with the
// request's failure, a refusal no later request gets past (401, 403, a wrong
// key) kept as a ServiceRefusal naming the setting to fix.
class SearchJob : public Job {
    Q_OBJECT
public:
    // At once: the answer; Submit: a deferred search of the Search API, its operation.
    enum class Kind { AtOnce, Submit };
    SearchJob(const SearchRequest &search, const ServiceSettings &services, QObject *parent = nullptr,
              Kind kind = Kind::AtOnce);

    const QByteArray &answerFile() const { return m_answerFile; }
    const QString &operation() const { return m_operation; }
    int tries() const { return m_tries; }

Q_SIGNALS:
    void waiting(int ms);

protected:
    void begin() override;
    void cancel() override;

private:
    void send();
    void answered();
    // Sends again after the wait, or fails with `message` once every try is spent.
    void retry(const QByteArray &retryAfter, const QString &message);

    SearchRequest m_search;
    ServiceSettings m_services;
    HttpRequest m_request;
    Kind m_kind;
    HttpBatch *m_batch = nullptr;
    QString m_operation;
    QTimer m_wait;
    QByteArray m_answerFile;
    int m_tries = 0;
};

// The message of an HTTP failure of the search: its status line, the
// service's own message when its answer gives one, and for a key refused
// (401, 403) the setting to fix, as a ServiceRefusal.
[[noreturn]] void throwSearchFailure(const HttpResult &result, const SearchRequest &search);
