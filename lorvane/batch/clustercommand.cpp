#include "clustercommand.h"

#include "batch/console.h"
#include "error.h"
#include "keys/serpcache.h"
#include "query/querypipeline.h"
#include "settings/folders.h"
#include "settings/programsettings.h"
#include "settings/services.h"
#include "text/textfile.h"

#include <QDir>

int runCluster(const ClusterOptions &options, const std::function<bool()> &stop)
{
    std::FILE *progress = options.out == u"-" ? stderr : stdout;
    try {
        const TextFile file = readUserTextFile(options.keysFile);
        if (file.bad.count > 0)
            printError(badBytesNote(options.keysFile, file.bad));
        QStringList problems;
        const QList<ClusterKey> keys = parseKeyLines(file.lines, &problems);
        for (const QString &problem : std::as_const(problems))
            printError(QStringLiteral("%1, %2").arg(QDir::toNativeSeparators(options.keysFile), problem));
        const ProgramSettings settings = readProgramSettings().value_or(ProgramSettings());
        const ServiceSettings services = serviceSettings();
        const SearchRequest search{QString(), settings.galka, settings.xml};
        checkSearchService(search, services); // before any request
        SerpCache cache(serpCachePath());
        int fromCache = 0;
        const SerpCollection collection = collectSerps(
            keyTexts(keys), search, services, settings.klasterDni, options.pauseMs, cache,
            [&](const SerpProgress &state) {
                fromCache = state.fromCache;
                const QString outcome = state.cached              ? QStringLiteral("из кэша")
                                        : state.failure.isEmpty() ? QStringLiteral("готово")
                                                                  : QStringLiteral("ошибка: ") + state.failure;
                printLine(progress,
                          QStringLiteral("[%1/%2] %3 — %4").arg(state.done).arg(state.total).arg(state.key, outcome));
            },
            stop);
        if (collection.stopped) {
            printLine(progress, QStringLiteral("Прервано: выдача %1 ключей сохранена").arg(collection.urls.size()));
            return 130;
        }
        const QList<Cluster> clusters = clusterKeys(keys, collection.urls, options.method, options.shared);
        const QStringList lines = clusterCsvLines(clusters);
        if (options.out == u"-") {
            writeOut(stdout, joinLinesCrLf(lines).toUtf8());
        } else {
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
        return collection.failures.isEmpty() ? 0 : 1;
    } catch (const Error &error) {
        return printError(error.message());
    }
}
