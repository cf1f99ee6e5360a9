// Clustering keys whose results are already stored in serp.sqlite: the
// stored results read, then both methods, for 1,000, 10,000 and 50,000
// keys, with the time and the process's peak memory, so that the growth
// shows. Results are made up as a search engine gives them: keys on one
// topic share most of their top 10, and a few popular sites come up for many.
// Then 50,000 keys made to be costly, grouped straight from memory: all with
// the same 9 addresses; 9 in common and one of each key's own; one in common
// and nine of each key's own.
// Run from the build folder: bench/bench_clusters

#include "keys/clusters.h"
#include "keys/serpcache.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <tuple>

namespace {

long peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

struct Keys {
    QList<ClusterKey> keys;
    QHash<QString, QStringList> urls;
};

Keys madeUp(int count)
{
    QRandomGenerator random(2026);
    Keys made;
    for (int i = 0; i < count; ++i) {
        const int topic = i / 8; // about eight keys a topic
        const QString key = QStringLiteral("ключ %1 тема %2").arg(i).arg(topic);
        QStringList urls;
        while (urls.size() < 10) {
            const quint32 pick = random.bounded(100u);
            QString url;
            if (pick < 70)
                url = QStringLiteral("https://site%1.example/topic/%2").arg(random.bounded(14u)).arg(topic);
            else if (pick < 80)
                url = QStringLiteral("https://market.example/popular/%1").arg(random.bounded(50u));
            else
                url = QStringLiteral("https://other%1.example/%2").arg(random.bounded(1000000u)).arg(i);
            if (!urls.contains(url))
                urls << url;
        }
        made.keys.append({key, qint64(random.bounded(10000u))});
        made.urls.insert(key, urls);
    }
    return made;
}

// The results stored as the collection stores them, in one transaction for speed.
void store(const QString &path, const Keys &keys)
{
    {
        SerpCache cache(path); // makes the table
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        db.open();
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT OR REPLACE INTO serp VALUES (?, 'xmlproxy', ?, ?)"));
        for (const ClusterKey &key : keys.keys) {
            insert.addBindValue(key.key);
            insert.addBindValue(QDate::currentDate().toString(Qt::ISODate));
            insert.addBindValue(keys.urls.value(key.key).join(u'\n'));
            insert.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
}

} // namespace

// Keys whose top 10 hold `common` addresses all keys have, and then `own` of each key's own.
Keys sharing(int count, int common, int own)
{
    Keys made;
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("ключ %1").arg(i);
        QStringList urls;
        for (int c = 0; c < common; ++c)
            urls << QStringLiteral("https://common%1.example/").arg(c);
        for (int o = 0; o < own; ++o)
            urls << QStringLiteral("https://own%1.example/%2").arg(o).arg(i);
        made.keys.append({key, qint64(count - i)});
        made.urls.insert(key, urls);
    }
    return made;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    for (const auto &[common, own, what] : {std::tuple{9, 0, "the same 9 addresses"},
                                            std::tuple{9, 1, "9 common, 1 own"}, std::tuple{1, 9, "1 common, 9 own"}}) {
        const Keys made = sharing(50000, common, own);
        for (const auto &[method, name] :
             {std::pair{ClusterMethod::Soft, "soft"}, std::pair{ClusterMethod::Hard, "hard"}}) {
            QElapsedTimer timer;
            timer.start();
            const QList<Cluster> clusters = clusterKeys(made.keys, made.urls, method, defaultShared);
            std::printf(" 50000 keys, %s, %s: %lld ms, %lld groups (goal: at most 3 s)\n", what, name,
                        qlonglong(timer.elapsed()), qlonglong(clusters.size()));
            std::fflush(stdout);
        }
    }
    for (const int count : {1000, 10000, 50000}) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("serp.sqlite"));
        const Keys made = madeUp(count);
        store(path, made);
        for (const auto &[method, name] :
             {std::pair{ClusterMethod::Soft, "soft"}, std::pair{ClusterMethod::Hard, "hard"}}) {
            QElapsedTimer timer;
            timer.start();
            SerpCache cache(path);
            const QHash<QString, QStringList> urls =
                cache.allFresh(QStringLiteral("xmlproxy"), QDate::currentDate().addDays(-14));
            const qint64 readMs = timer.elapsed();
            const QList<Cluster> clusters = clusterKeys(made.keys, urls, method, defaultShared);
            std::printf("%6d keys, %s: %lld ms (%lld ms reading serp.sqlite), %lld groups, peak memory %ld MiB "
                        "(goal for 10,000: at most 2 s and 300 MiB)\n",
                        count, name, qlonglong(timer.elapsed()), qlonglong(readMs), qlonglong(clusters.size()),
                        peakMiB());
        }
    }
    return 0;
}
