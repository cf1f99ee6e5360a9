#pragma once

#include "job.h"
#include "query/deferredsearch.h"
#include "query/harvest.h"
#include "query/searchjob.h"
#include "settings/services.h"
#include "web/httpclient.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

// The top results of keys, kept in SQLite: serp.sqlite in the working
// folder, one row per (query, search mode, date) with its addresses in
// order. Each result is stored as soon as it arrives, so a run that stops
// (by the user, an error or a crash) keeps all it had; the next run asks
// only for what is missing.
//
// It keeps the operations of deferred searches too (one per query), so a
// run started again asks for what it had rather than paying twice.
class SerpCache : public OperationStore {
public:
    // Opens (or makes) the file. Fails with a clear message when it cannot.
    explicit SerpCache(const QString &path);
    ~SerpCache() override;
    SerpCache(const SerpCache &) = delete;
    SerpCache &operator=(const SerpCache &) = delete;

    // The addresses stored for each query in that mode on a day after
    // `notBefore`, the newest day's.
    QHash<QString, QStringList> allFresh(const QString &mode, const QDate &notBefore) const;
    // Stores the addresses of the query in that mode for the day. Fails with
    // a clear message when the file refuses the write (a full disk, a
    // read-only file); nothing stored before is lost.
    void store(const QString &query, const QString &mode, const QDate &day, const QStringList &urls);

    // The keys (each once, in order) with no addresses stored in that mode after `notBefore`.
    QStringList missing(const QStringList &keys, const QString &mode, const QDate &notBefore) const;
    // A deferred search's answer for the key: its top addresses stored for
    // today, then its operation forgotten. Fails as topAddresses() and store() do.
    void storeAnswered(const QString &key, const SearchRequest &search, const QByteArray &answerFile);

    QString operation(const QString &query) const override;
    void keep(const QString &query, const QString &operation) override;
    void forget(const QString &query) override;

private:
    QString m_path;
    QString m_connection;
};

// serp.sqlite of the working folder.
QString serpCachePath();

// The search mode as the cache names it: "searchapi", "xmlproxy" or "yandex".
QString searchModeName(const SearchRequest &search);

// The first 10 result addresses of a search answer (yandex2.xml's bytes), in
// order. Fails when the answer is not XML, or is the search service's error
// (as refuseServiceError() says).
QStringList topAddresses(const QByteArray &answerFile, const SearchRequest &search = {});

struct SerpProgress {
    int done = 0; // keys finished, from the cache or not
    int total = 0;
    int fromCache = 0; // requests the cache saved
    int failed = 0;
    qint64 secondsLeft = -1; // unknown until a request has been timed
    QString key;             // the key just finished
    QString failure;         // its failure, "host: reason", or empty
    bool cached = false;
};

struct SerpCollection {
    QHash<QString, QStringList> urls; // of each key that has its results
    QHash<QString, QString> failures; // "host: reason" of each key that has none
    bool stopped = false;
};

// Collects the top results of the keys, as a job: from the cache when
// younger than `days` days, else by the search request of "Скачать" (the
// same client and settings), stored at once. `pauseMs` spaces the
// requests. keyFinished() after each key; finished() when every key is
// done; stop() or "Стоп" end it at once, collection().stopped, what is
// stored staying stored; a write the cache refuses fails it with its error.
class SerpCollectJob : public Job {
    Q_OBJECT
public:
    SerpCollectJob(const QStringList &keys, const SearchRequest &search, const ServiceSettings &services, int days,
                   int pauseMs, SerpCache &cache, QObject *parent = nullptr);

    const SerpCollection &collection() const { return m_collection; }

Q_SIGNALS:
    void keyFinished(const SerpProgress &progress);

protected:
    void begin() override;
    void cancel() override;

private:
    void next();
    void request();
    // The key's search ended: its answer, or `requestFailure`.
    void answered(const QString &address, const QString &requestFailure);
    void keyDone();

    QStringList m_keys;
    SearchRequest m_search;
    ServiceSettings m_services;
    int m_pauseMs;
    SerpCache &m_cache;
    QString m_mode;
    QDate m_notBefore;
    SerpCollection m_collection;
    SerpProgress m_state;
    qsizetype m_index = 0;
    qsizetype m_requestsLeft = 0;
    qint64 m_requestMs = 0;
    int m_requests = 0;
    QTimer m_pause;
    QElapsedTimer m_timer;
    SearchJob *m_request = nullptr;
};
