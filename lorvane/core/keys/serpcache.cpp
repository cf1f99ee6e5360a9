/*
 * Keeps search results in an SQLite file and fills it key by key from a search service. The
 * collecting job loads the fresh rows once, then next() passes over keys it already has and hands
 * the first other one to request(). That request's signal leads to answered(), which stores the
 * addresses, reports the key through keyDone() and calls next() again, so one request runs at a
 * time. The job holds the cache by reference, so the cache must outlive it. Cache calls report
 * failed writes by throwing Error, which the job turns into its own failure.
 */
#include "keys/serpcache.h"

#include "error.h"
#include "settings/folders.h"
#include "web/httpclient.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QUuid>

namespace {

QString cacheError(const QString &what, const QString &path, const QString &reason)
{
    // One arg() call with all three texts fills the places in a single pass, so a "%1" inside a
    // path or reason is not filled in again.
    return QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), reason);
}

} // namespace

// Qt keeps database connections in a registry by name. The random suffix lets several caches be
// open at once without replacing each other's connection.
SerpCache::SerpCache(const QString &path)
    : m_path(path), m_connection(QStringLiteral("serp-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    // A file without write permission is read only, as text files are: root could write it anyway.
    const QFileInfo file(path);
    // A path with no file yet is not read only, so open() may create it.
    const bool readOnly =
        file.isFile() && !(file.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
    // Connection options take effect only if set before open(). With the timeout, a statement that
    // meets another connection's lock waits up to 5 seconds before it fails.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000")
                         + (readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
    if (!db.open())
        throw Error(cacheError(QStringLiteral("Не удалось открыть"), path, db.lastError().text()));
    QSqlQuery create(db);
    // When the table exists this writes nothing, so it also passes on a read-only file.
    if (!create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS serp (query TEXT NOT NULL, mode TEXT NOT NULL, "
                                    "day TEXT NOT NULL, urls TEXT NOT NULL, PRIMARY KEY (query, mode, day))")))
        throw Error(cacheError(QStringLiteral("Не удалось открыть"), path, create.lastError().text()));
    // A read-only file of an older copy has no such table: it keeps no operation, and can take none.
    if (!create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS operations (query TEXT PRIMARY KEY, "
                                    "operation TEXT NOT NULL, submitted TEXT NOT NULL)"))
        && !readOnly)
        throw Error(cacheError(QStringLiteral("Не удалось открыть"), path, create.lastError().text()));
}

SerpCache::~SerpCache()
{
    {
        // The inner block destroys this handle before removeDatabase(), which needs the connection
        // to be no longer in use. The false argument keeps the lookup from opening a closed
        // database.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QHash<QString, QStringList> SerpCache::allFresh(const QString &mode, const QDate &notBefore) const
{
    QSqlQuery select(QSqlDatabase::database(m_connection, false));
    select.setForwardOnly(true);
    // The newest day of each query comes last, and stays.
    select.prepare(QStringLiteral("SELECT query, urls FROM serp WHERE mode = ? AND day > ? ORDER BY day"));
    select.addBindValue(mode);
    // ISO dates sort as text in calendar order, so the comparison and ORDER BY work on the TEXT
    // column. The bound day itself is left out.
    select.addBindValue(notBefore.toString(Qt::ISODate));
    if (!select.exec())
        throw Error(cacheError(QStringLiteral("Не удалось прочитать"), m_path, select.lastError().text()));
    QHash<QString, QStringList> found;
    while (select.next()) {
        const QString urls = select.value(1).toString();
        // Splitting an empty text would give a list holding one empty address, hence the separate
        // case. A later row of the same query overwrites the earlier one in the hash.
        found.insert(select.value(0).toString(), urls.isEmpty() ? QStringList() : urls.split(u'\n'));
    }
    return found;
}

void SerpCache::store(const QString &query, const QString &mode, const QDate &day, const QStringList &urls)
{
    QSqlQuery insert(QSqlDatabase::database(m_connection, false));
    // The primary key is query, mode and day, so a second result on the same day replaces the
    // first, while other days keep their rows.
    insert.prepare(QStringLiteral("INSERT OR REPLACE INTO serp (query, mode, day, urls) VALUES (?, ?, ?, ?)"));
    insert.addBindValue(query);
    insert.addBindValue(mode);
    insert.addBindValue(day.toString(Qt::ISODate));
    insert.addBindValue(urls.join(u'\n'));
    if (!insert.exec())
        throw Error(cacheError(QStringLiteral("Выдача не сохранена в"), m_path, insert.lastError().text()));
}

QStringList SerpCache::missing(const QStringList &keys, const QString &mode, const QDate &notBefore) const
{
    // One read of the table serves all keys, instead of a query for each.
    const QHash<QString, QStringList> fresh = allFresh(mode, notBefore);
    QStringList missing;
    QSet<QString> seen;
    for (const QString &key : keys) {
        if (!fresh.contains(key) && !seen.contains(key)) {
            seen.insert(key);
            missing << key;
        }
    }
    return missing;
}

void SerpCache::storeAnswered(const QString &key, const SearchRequest &search, const QByteArray &answerFile)
{
    // If reading the answer or storing it throws, forget() is not reached and the operation stays
    // on file for another try.
    store(key, searchModeName(search), QDate::currentDate(), topAddresses(answerFile, search));
    forget(key);
}

QString SerpCache::operation(const QString &query) const
{
    QSqlQuery select(QSqlDatabase::database(m_connection, false));
    select.prepare(QStringLiteral("SELECT operation FROM operations WHERE query = ?"));
    select.addBindValue(query);
    if (!select.exec()) // a file of an older copy, read only: it keeps none
        return QString();
    return select.next() ? select.value(0).toString() : QString();
}

// Operations are keyed by the query alone, without the search mode, so a new one replaces whatever
// was kept for that query.
void SerpCache::keep(const QString &query, const QString &operation)
{
    QSqlQuery insert(QSqlDatabase::database(m_connection, false));
    insert.prepare(QStringLiteral("INSERT OR REPLACE INTO operations (query, operation, submitted) VALUES (?, ?, ?)"));
    insert.addBindValue(query);
    insert.addBindValue(operation);
    insert.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    if (!insert.exec())
        throw Error(cacheError(QStringLiteral("Операция поиска не сохранена в"), m_path, insert.lastError().text()));
}

// Deleting a query that has no row is no error, so storeAnswered() also works for a key without a
// kept operation.
void SerpCache::forget(const QString &query)
{
    QSqlQuery remove(QSqlDatabase::database(m_connection, false));
    remove.prepare(QStringLiteral("DELETE FROM operations WHERE query = ?"));
    remove.addBindValue(query);
    if (!remove.exec())
        throw Error(cacheError(QStringLiteral("Операция поиска не удалена из"), m_path, remove.lastError().text()));
}

QString serpCachePath()
{
    return folders().workFile(QStringLiteral("serp.sqlite"));
}

// These names are stored in the mode column; changing one would leave the rows saved under it
// unfound. The searchapi flag wins when both are set.
QString searchModeName(const SearchRequest &search)
{
    if (search.viaSearchApi)
        return QStringLiteral("searchapi");
    return search.viaXmlProxy ? QStringLiteral("xmlproxy") : QStringLiteral("yandex");
}

QStringList topAddresses(const QByteArray &answerFile, const SearchRequest &search)
{
    const SearchResults results = readSearchAnswer(answerFile);
    refuseServiceError(answerFile, search);
    // first() must not be asked for more than the list holds: 3 addresses give 3, and 25 give 10.
    return results.urls.first(std::min<qsizetype>(10, results.urls.size()));
}

// Mode and date limit are fixed here, so a run that passes midnight keeps its limit. With days = 7
// on the 20th the limit is the 13th, and results from the 14th on count; a negative number is
// taken as 0.
SerpCollectJob::SerpCollectJob(const QStringList &keys, const SearchRequest &search, const ServiceSettings &services,
                               int days, int pauseMs, SerpCache &cache, QObject *parent)
    : Job(parent), m_keys(keys), m_search(search), m_services(services), m_pauseMs(pauseMs), m_cache(cache),
      m_mode(searchModeName(search)), m_notBefore(QDate::currentDate().addDays(-std::max(days, 0)))
{
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, &SerpCollectJob::request);
}

void SerpCollectJob::begin()
{
    m_state.total = int(m_keys.size());
    // What the cache holds is known first, so the time left counts only the requests.
    const QHash<QString, QStringList> stored = m_cache.allFresh(m_mode, m_notBefore);
    for (const QString &key : std::as_const(m_keys)) {
        if (const auto found = stored.constFind(key); found != stored.constEnd())
            m_collection.urls.insert(key, *found);
        else
            ++m_requestsLeft;
    }
    next();
}

void SerpCollectJob::cancel()
{
    m_collection.stopped = true; // what is stored stays stored
    m_pause.stop();
    if (m_request)
        m_request->stop();
}

void SerpCollectJob::next()
{
    // Cached keys are handled in this loop rather than by recursion. isRunning() is checked each
    // time because a receiver of keyFinished() may have stopped the job.
    while (isRunning() && m_index < m_keys.size()) {
        const QString &key = m_keys[m_index];
        m_state.key = key;
        m_state.failure.clear();
        m_state.cached = m_collection.urls.contains(key);
        if (!m_state.cached) {
            // No pause before the first request.
            if (m_requests > 0 && m_pauseMs > 0)
                m_pause.start(m_pauseMs);
            else
                request();
            return;
        }
        ++m_state.fromCache;
        keyDone();
    }
    succeed(); // nothing when it was stopped on the way
}

void SerpCollectJob::request()
{
    SearchRequest search = m_search;
    search.query = m_keys[m_index];
    // Started after the pause has run out, so the pause is added separately when the time is
    // summed.
    m_timer.start();
    if (m_request)
        m_request->deleteLater(); // it may be the request whose signal brought us here
    m_request = new SearchJob(search, m_services, this);
    const QString address = searchServiceBase(search, m_services);
    connect(m_request, &Job::finished, this, [this, address] { answered(address, QString()); });
    connect(m_request, &Job::failed, this, [this, address](const QString &message) {
        if (m_collection.stopped)
            return;
        // The stored exception is rethrown to learn its type. The two service errors end the whole
        // run; other errors fall through to answered() and cost just this key.
        try {
            if (m_request->exception())
                std::rethrow_exception(m_request->exception());
        } catch (const ServiceNotSet &) {
            return failWithCurrentError();
        } catch (const ServiceRefusal &) {
            return failWithCurrentError(); // no later key would get past it
        } catch (const Error &) {
        }
        answered(address, message);
    });
    m_request->start();
}

void SerpCollectJob::answered(const QString &address, const QString &requestFailure)
{
    const QString key = m_keys[m_index];
    std::optional<QStringList> urls;
    try {
        // Throwing here sends a failed request through the same handler as an unreadable answer.
        if (!requestFailure.isEmpty())
            throw Error(requestFailure);
        urls = topAddresses(m_request->answerFile(), m_search);
    } catch (const ServiceRefusal &) {
        return failWithCurrentError();
    } catch (const Error &error) {
        m_state.failure = messageNamingHost(address, error.message());
        m_collection.failures.insert(key, m_state.failure);
        ++m_state.failed;
    }
    if (urls) {
        try {
            m_cache.store(key, m_mode, QDate::currentDate(), *urls); // a write the file refuses ends the run
        } catch (const Error &error) {
            return fail(error.message());
        }
        m_collection.urls.insert(key, *urls);
    }
    m_requestMs += m_timer.elapsed() + m_pauseMs;
    ++m_requests;
    --m_requestsLeft;
    // Mean time per request, pauses and failed requests included, times the requests left, rounded
    // to whole seconds. With 2 requests taking 3500 ms and 5 left: 1750 * 5 / 1000 + 0.5 = 9.25,
    // so 9.
    m_state.secondsLeft = qint64(double(m_requestMs) / m_requests * double(m_requestsLeft) / 1000.0 + 0.5);
    keyDone();
    next();
}

void SerpCollectJob::keyDone()
{
    ++m_state.done;
    // The index moves on before the signal, so anything that needs the finished key must read it
    // earlier, as answered() does with its copy.
    ++m_index;
    Q_EMIT keyFinished(m_state);
}
