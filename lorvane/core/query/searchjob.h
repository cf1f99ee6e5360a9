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

// A request to a paid service, as a job: a quota met (HTTP 429 or 503, or
// one the answer tells of) is waited out and the request sent again, at
// most quotaTries times in all; waiting() tells each wait. The kind of
// request says how it is made and what its answer holds.
class PaidRequestJob : public Job {
    Q_OBJECT
public:
    PaidRequestJob(const ServiceSettings &services, QObject *parent);

    int tries() const { return m_tries; }

Q_SIGNALS:
    void waiting(int ms);

protected:
    void begin() override;
    void cancel() override;
    // The request; fails, naming the key, when its service is not set.
    virtual HttpRequest request() const = 0;
    // Takes the answer; returns a quota's message when it tells of one (the
    // request is then tried again), else nothing. Fails as the answer says.
    virtual std::optional<QString> takeAnswer(const HttpAnswer &answer) = 0;
    // A failure by status that is no quota; fails with its message.
    [[noreturn]] virtual void refuse(const HttpResult &result) const = 0;

    ServiceSettings m_services;

private:
    void send();
    void answered();
    // Sends again after the wait, or fails with `message` once every try is spent.
    void retry(const QByteArray &retryAfter, const QString &message);

    HttpRequest m_request;
    HttpBatch *m_batch = nullptr;
    QTimer m_wait;
    int m_tries = 0;
};

// A plain request to a paid service (a keyword table): its answer as it
// came; a failure by status fails with its status line.
class ServiceRequestJob : public PaidRequestJob {
    Q_OBJECT
public:
    ServiceRequestJob(const HttpRequest &request, const ServiceSettings &services, QObject *parent = nullptr);
    const HttpAnswer &answer() const { return m_answer; }

protected:
    HttpRequest request() const override { return m_request; }
    std::optional<QString> takeAnswer(const HttpAnswer &answer) override;
    [[noreturn]] void refuse(const HttpResult &result) const override;

private:
    HttpRequest m_request;
    HttpAnswer m_answer;
};

// One search of one query, in its way (the classic XML through XMLProxy or
// the user's address, or the Search API at once; or a deferred search of the
// Search API submitted). A quota is also the answer's code 55. finished()
// with the answer as yandex2.xml holds it (or the operation submitted);
// failed() with the request's failure, a refusal no later request gets past
// (401, 403, a wrong key) kept as a ServiceRefusal naming the setting to fix.
class SearchJob : public PaidRequestJob {
    Q_OBJECT
public:
    // At once: the answer; Submit: a deferred search of the Search API, its operation.
    enum class Kind { AtOnce, Submit };
    SearchJob(const SearchRequest &search, const ServiceSettings &services, QObject *parent = nullptr,
              Kind kind = Kind::AtOnce);

    const QByteArray &answerFile() const { return m_answerFile; }
    const QString &operation() const { return m_operation; }

protected:
    HttpRequest request() const override;
    std::optional<QString> takeAnswer(const HttpAnswer &answer) override;
    [[noreturn]] void refuse(const HttpResult &result) const override;

private:
    SearchRequest m_search;
    Kind m_kind;
    QByteArray m_answerFile;
    QString m_operation;
};

// The message of an HTTP failure of the search: its status line, the
// service's own message when its answer gives one, and for a key refused
// (401, 403) the setting to fix, as a ServiceRefusal.
[[noreturn]] void throwSearchFailure(const HttpResult &result, const SearchRequest &search);
