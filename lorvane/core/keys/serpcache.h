#pragma once

#include "query/harvest.h"
#include "settings/services.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The top results of keys, kept in SQLite: serp.sqlite in the working
// folder, one row per (query, search mode, date) with its addresses in
// order. Each result is stored as soon as it arrives, so a run that stops
// (by the user, an error or a crash) keeps all it had; the next run asks
// only for what is missing.
class SerpCache {
public:
    // Opens (or makes) the file. Fails with a clear message when it cannot.
    explicit SerpCache(const QString &path);
    ~SerpCache();
    SerpCache(const SerpCache &) = delete;
    SerpCache &operator=(const SerpCache &) = delete;

    // The addresses stored for each query in that mode on a day after
    // `notBefore`, the newest day's.
    QHash<QString, QStringList> allFresh(const QString &mode, const QDate &notBefore) const;
    // Stores the addresses of the query in that mode for the day. Fails with
    // a clear message when the file refuses the write (a full disk, a
    // read-only file); nothing stored before is lost.
    void store(const QString &query, const QString &mode, const QDate &day, const QStringList &urls);

private:
    QString m_path;
    QString m_connection;
};

// serp.sqlite of the working folder.
QString serpCachePath();

// The search mode as the cache names it: "xmlproxy" or "yandex".
QString searchModeName(const SearchRequest &search);

// The first 10 result addresses of a search answer (yandex2.xml's bytes), in
// order. Fails when the answer is not XML, or is the search service's error.
QStringList topAddresses(const QByteArray &answerFile);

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

// Collects the top results of the keys: from the cache when younger than
// `days` days, else by the search request of "Скачать" (the same client and
// settings), stored at once. `pauseMs` spaces the requests. `progress` hears
// each key; `stop`, asked before each key, ends the run early. A write the
// cache refuses ends the run with its error.
SerpCollection collectSerps(const QStringList &keys, const SearchRequest &search, const ServiceSettings &services,
                            int days, int pauseMs, SerpCache &cache,
                            const std::function<void(const SerpProgress &)> &progress,
                            const std::function<bool()> &stop = {});
