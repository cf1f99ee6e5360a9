#include "keys/serpcache.h"

#include "error.h"
#include "settings/folders.h"
#include "stopping.h"
#include "web/httpclient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QUuid>

namespace {

QString cacheError(const QString &what, const QString &path, const QString &reason)
{
    return QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), reason);
}

// Waits, with the event loop running, until the time is up or `stop` says so.
void pauseFor(int milliseconds, const std::function<bool()> &stop)
{
    if (milliseconds <= 0)
        return;
    QEventLoop loop;
    QTimer end, watch;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (stop && stop())
            loop.quit();
    });
    QObject::connect(&Stopping::instance(), &Stopping::stopRequested, &loop, &QEventLoop::quit);
    end.start(milliseconds);
    watch.start(50);
    loop.exec();
}

} // namespace

SerpCache::SerpCache(const QString &path)
    : m_path(path), m_connection(QStringLiteral("serp-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    // A file without write permission is read only, as text files are: root could write it anyway.
    const QFileInfo file(path);
    const bool readOnly =
        file.isFile() && !(file.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000")
                         + (readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
    if (!db.open())
        throw Error(cacheError(QStringLiteral("Не удалось открыть"), path, db.lastError().text()));
    QSqlQuery create(db);
    if (!create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS serp (query TEXT NOT NULL, mode TEXT NOT NULL, "
                                    "day TEXT NOT NULL, urls TEXT NOT NULL, PRIMARY KEY (query, mode, day))")))
        throw Error(cacheError(QStringLiteral("Не удалось открыть"), path, create.lastError().text()));
}

SerpCache::~SerpCache()
{
    {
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
    select.addBindValue(notBefore.toString(Qt::ISODate));
    if (!select.exec())
        throw Error(cacheError(QStringLiteral("Не удалось прочитать"), m_path, select.lastError().text()));
    QHash<QString, QStringList> found;
    while (select.next()) {
        const QString urls = select.value(1).toString();
        found.insert(select.value(0).toString(), urls.isEmpty() ? QStringList() : urls.split(u'\n'));
    }
    return found;
}

void SerpCache::store(const QString &query, const QString &mode, const QDate &day, const QStringList &urls)
{
    QSqlQuery insert(QSqlDatabase::database(m_connection, false));
    insert.prepare(QStringLiteral("INSERT OR REPLACE INTO serp (query, mode, day, urls) VALUES (?, ?, ?, ?)"));
    insert.addBindValue(query);
    insert.addBindValue(mode);
    insert.addBindValue(day.toString(Qt::ISODate));
    insert.addBindValue(urls.join(u'\n'));
    if (!insert.exec())
        throw Error(cacheError(QStringLiteral("Выдача не сохранена в"), m_path, insert.lastError().text()));
}

QString serpCachePath()
{
    return folders().workFile(QStringLiteral("serp.sqlite"));
}

QString searchModeName(const SearchRequest &search)
{
    return search.viaXmlProxy ? QStringLiteral("xmlproxy") : QStringLiteral("yandex");
}

QStringList topAddresses(const QByteArray &answerFile)
{
    const SearchResults results = readSearchAnswer(answerFile);
    refuseServiceError(answerFile);
    return results.urls.first(std::min<qsizetype>(10, results.urls.size()));
}

SerpCollection collectSerps(const QStringList &keys, const SearchRequest &search, const ServiceSettings &services,
                            int days, int pauseMs, SerpCache &cache,
                            const std::function<void(const SerpProgress &)> &progress,
                            const std::function<bool()> &stop)
{
    const QString mode = searchModeName(search);
    const QDate notBefore = QDate::currentDate().addDays(-std::max(days, 0));
    SerpCollection collection;
    SerpProgress state;
    state.total = int(keys.size());
    // What the cache holds is known first, so the time left counts only the requests.
    const QHash<QString, QStringList> stored = cache.allFresh(mode, notBefore);
    QStringList toRequest;
    for (const QString &key : keys) {
        if (const auto found = stored.constFind(key); found != stored.constEnd())
            collection.urls.insert(key, *found);
        else
            toRequest << key;
    }
    qsizetype requestsLeft = toRequest.size();
    qint64 requestMs = 0;
    int requests = 0;
    bool paused = true; // no pause before the first request
    for (const QString &key : keys) {
        if (stop && stop()) {
            collection.stopped = true;
            break;
        }
        state.key = key;
        state.failure.clear();
        state.cached = collection.urls.contains(key);
        if (!state.cached) {
            if (!paused)
                pauseFor(pauseMs, stop);
            paused = false;
            if (stop && stop()) {
                collection.stopped = true;
                break;
            }
            QElapsedTimer timer;
            timer.start();
            SearchRequest request = search;
            request.query = key;
            QString address;
            std::optional<QStringList> urls;
            try {
                address = searchAddress(request, services);
                urls = topAddresses(searchAnswerFile(fetchSearchAnswer(address, services.network())));
            } catch (const Error &error) {
                if (Stopping::instance().requested()) { // "Стоп": the key is not done, nor failed
                    collection.stopped = true;
                    break;
                }
                state.failure = messageNamingHost(address, error.message());
                collection.failures.insert(key, state.failure);
                ++state.failed;
            }
            if (urls) {
                cache.store(key, mode, QDate::currentDate(), *urls); // a write the file refuses ends the run
                collection.urls.insert(key, *urls);
            }
            requestMs += timer.elapsed() + pauseMs;
            ++requests;
            --requestsLeft;
            state.secondsLeft = qint64(double(requestMs) / requests * double(requestsLeft) / 1000.0 + 0.5);
        } else {
            ++state.fromCache;
        }
        ++state.done;
        if (progress)
            progress(state);
    }
    return collection;
}
