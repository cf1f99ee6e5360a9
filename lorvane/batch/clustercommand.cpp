/*
 * Groups the keys of a file by the addresses their searches share and writes the groups as CSV.
 * ClusterCommand reads the options, and runCluster() takes the keys through settings, checks,
 * collection and clustering. With the deferred search, collectDeferred() first fills the same
 * SerpCache that collectSerps() then reads, so the rest of the path is the same for both. Errors
 * end in a printed message and an exit status.
 */
#include "clustercommand.h"

#include "batch/console.h"
#include "blocking/blocking.h"
#include "error.h"
#include "keys/serpcache.h"
#include "query/querypipeline.h"
#include "settings/folders.h"
#include "settings/programsettings.h"
#include "settings/services.h"
#include "stopping.h"
#include "text/textfile.h"

#include <QDir>

namespace {

// The keys serp.sqlite lacks, through the deferred search, each result stored
// as it comes; the collection then finds them there. False when the run
// cannot go on (not the Search API, a refusal), told on standard error.
bool collectDeferred(const QStringList &keys, const ProgramSettings &settings, const ServiceSettings &services,
                     SerpCache &cache, std::FILE *progress)
{
    if (!settings.searchapi) {
        printError(QStringLiteral("--deferred: ") + deferredNeedsSearchApi);
        return false;
    }
    const SearchRequest search = searchWayOf(settings);
    // The date passed is today less klasterDni days, with a negative setting taken as 0. With 7 on
    // the 20th the date is the 13th; with 0 it is today.
    const QStringList missing =
        cache.missing(keys, searchModeName(search), QDate::currentDate().addDays(-std::max(settings.klasterDni, 0)));
    DeferredSearchJob job(missing, services, cache);
    // Holds a refusal met inside a signal handler until waitFor() has returned, since an exception
    // must not pass through Qt's event loop.
    std::optional<Error> failure;
    QObject::connect(&job, &DeferredSearchJob::answered, [&](const QString &key, const QByteArray &answer) {
        try {
            cache.storeAnswered(key, search, answer);
        } catch (const ServiceRefusal &refusal) {
            // A refusal would meet the other keys too, so the job is stopped. Any other error
            // costs only this key its stored answer, and the remaining ones go on.
            failure = refusal;
            job.stop();
        } catch (const Error &error) {
            printLine(progress, QStringLiteral("%1 — ошибка: %2").arg(key, error.message()));
        }
    });
    QObject::connect(&job, &DeferredSearchJob::progressed, [&](const DeferredProgress &state) {
        printLine(progress, QStringLiteral("Отложенный поиск: ") + state.text());
    });
    job.start();
    waitFor(job);
    // Looked at before the job's own state: the job was stopped because of this refusal, and one
    // message is enough.
    if (failure) {
        printError(failure->message());
        return false;
    }
    // A stop that was asked for is not an error here. runCluster() goes on to the collection,
    // whose `stopped` flag leads to status 130.
    if (!job.succeeded() && job.error() != stoppedMessage) {
        printError(job.error());
        return false;
    }
    return true; // a key that failed is asked again at once by the collection
}

} // namespace

// Returns 0 when every key was collected, 1 when some failed but the CSV was written from the
// rest, 2 when the deferred search could not go on, and 130 after a stop.
int runCluster(const ClusterOptions &options)
{
    // With «-» the CSV takes standard output, so progress moves to standard error and cannot mix
    // with the table.
    std::FILE *progress = options.out == u"-" ? stderr : stdout;
    try {
        const TextFile file = readUserTextFile(options.keysFile);
        if (file.bad.count > 0)
            printError(badBytesNote(options.keysFile, file.bad));
        QStringList problems;
        // Lines with problems are told one by one and do not stop the run; the keys that were
        // parsed go on.
        const QList<ClusterKey> keys = parseKeyLines(file.lines, &problems);
        for (const QString &problem : std::as_const(problems))
            printError(QStringLiteral("%1, %2").arg(QDir::toNativeSeparators(options.keysFile), problem));
        // When there are no saved settings, the defaults are used.
        const ProgramSettings settings = readProgramSettings().value_or(ProgramSettings());
        const ServiceSettings services = serviceSettings();
        const SearchRequest search = searchWayOf(settings);
        checkSearchService(search, services);   // before any request
        checkFolderWritable(folders().workDir); // serp.sqlite and the CSV go there
        SerpCache cache(serpCachePath());
        // The reason has been printed already, so only the status is left to give.
        if (options.deferred && !collectDeferred(keyTexts(keys), settings, services, cache, progress))
            return 2;
        int fromCache = 0;
        const SerpCollection collection = collectSerps(
            keyTexts(keys), search, services, settings.klasterDni, options.pauseMs, cache,
            [&](const SerpProgress &state) {
                // Each report carries the running total, so the last one leaves the final number
                // for the summary; with no reports it stays 0.
                fromCache = state.fromCache;
                // The cached case is tested first; only a key that was not cached is told as done
                // or failed.
                const QString outcome = state.cached              ? QStringLiteral("из кэша")
                                        : state.failure.isEmpty() ? QStringLiteral("готово")
                                                                  : QStringLiteral("ошибка: ") + state.failure;
                printLine(progress,
                          QStringLiteral("[%1/%2] %3 — %4").arg(state.done).arg(state.total).arg(state.key, outcome));
            });
        // A stopped collection is not clustered and no CSV is written, because groups made from
        // part of the keys would look like a full result.
        if (collection.stopped) {
            printLine(progress, QStringLiteral("Прервано: выдача %1 ключей сохранена").arg(collection.urls.size()));
            return 130;
        }
        const QList<Cluster> clusters = clusterKeys(keys, collection.urls, options.method, options.shared);
        const QStringList lines = clusterCsvLines(clusters);
        if (options.out == u"-") {
            // Plain UTF-8 goes to standard output, while the file is written with a byte order
            // mark.
            writeOut(stdout, joinLinesCrLf(lines).toUtf8());
        } else {
            // A relative name is placed in the working folder; QDir::filePath() returns an
            // absolute path unchanged.
            writeTextFile(QDir(folders().workDir).filePath(options.out), lines, TextEncoding::Utf8Bom);
        }
        qsizetype grouped = 0;
        for (const Cluster &cluster : clusters)
            grouped += cluster.keys.size();
        printLine(progress, QStringLiteral("Групп: %1, ключей в группах: %2, из кэша: %3, ошибок: %4%5")
                                .arg(clusters.size())
                                .arg(grouped)
                                .arg(fromCache)
                                .arg(collection.failures.size())
                                .arg(options.out == u"-" ? QString() : QStringLiteral(", CSV: ") + options.out));
        // Failed keys do not hold back the CSV; they show only in the count and the status.
        return collection.failures.isEmpty() ? 0 : 1;
    } catch (const Error &error) {
        return printError(error.message());
    }
}

QList<QCommandLineOption> ClusterCommand::options()
{
    return {{QStringLiteral("cluster"),
             QStringLiteral("Разбить ключи из файла (ключ[;частотность] в строке) на группы по выдаче."),
             QStringLiteral("FILE")},
            {QStringLiteral("method"), QStringLiteral("Метод: soft (мягкая, так по умолчанию) или hard."),
             QStringLiteral("hard|soft")},
            {QStringLiteral("shared"), QStringLiteral("Общих адресов в топ-10, от 2 до 9 (4)."), QStringLiteral("N")},
            {QStringLiteral("out"), QStringLiteral("Куда записать CSV групп (clusters.csv; - : на экран)."),
             QStringLiteral("CSV")}};
}

// True for any of the four names, so that --method without --cluster comes to read() and gets its
// message there.
bool ClusterCommand::wanted(const QCommandLineParser &parser)
{
    for (const char *name : {"cluster", "method", "shared", "out"}) {
        if (parser.isSet(QString::fromLatin1(name)))
            return true;
    }
    return false;
}

ClusterOptions ClusterCommand::read(const QCommandLineParser &parser, int pauseMs)
{
    // --force is refused even next to --cluster. The parser must know that option, though it is
    // not among those of options().
    if (!parser.isSet(QStringLiteral("cluster")) || parser.isSet(QStringLiteral("force")))
        throw UsageError(QStringLiteral("--method, --shared и --out — для --cluster FILE"));
    // An option that is not given keeps the default that ClusterOptions sets.
    ClusterOptions options;
    options.keysFile = parser.value(QStringLiteral("cluster"));
    options.pauseMs = pauseMs;
    options.deferred = parser.isSet(QStringLiteral("deferred"));
    if (parser.isSet(QStringLiteral("method"))) {
        const QString name = parser.value(QStringLiteral("method"));
        // The comparison is exact, so «Hard» is refused as well.
        if (name != u"soft" && name != u"hard")
            throw UsageError(QStringLiteral("--method: soft или hard, а не «%1»").arg(name));
        options.method = name == u"hard" ? ClusterMethod::Hard : ClusterMethod::Soft;
    }
    if (parser.isSet(QStringLiteral("shared"))) {
        bool number = false;
        options.shared = parser.value(QStringLiteral("shared")).toInt(&number);
        // toInt() clears `number` for text such as «5x» and gives 0, so the flag is tested before
        // the range.
        if (!number || options.shared < fewestShared || options.shared > mostShared)
            throw UsageError(QStringLiteral("--shared: число от %1 до %2, а не «%3»")
                                 .arg(fewestShared)
                                 .arg(mostShared)
                                 .arg(parser.value(QStringLiteral("shared"))));
    }
    if (parser.isSet(QStringLiteral("out")))
        options.out = parser.value(QStringLiteral("out"));
    return options;
}

// Unlike BatchRun::interrupt(), the handler only asks for a stop: runCluster() then returns in the
// ordinary way, with its message and status 130.
int ClusterCommand::run() const
{
    // Ctrl+C ends the collection at once; what is stored stays stored.
    return checkedStatus(withInterrupt([] { Stopping::instance().request(); }, [&] { return runCluster(m_options); }));
}
