/*
 * Fetches the phrases for one query and writes them as CSV to standard output or a file. read()
 * checks the options and fills Options; run() first proves that the request can be built, then
 * runs the job under Ctrl+C handling and maps the outcome to an exit status. A stop goes through
 * the shared Stopping object, which is looked at again once the wait is over.
 */
#include "wordstatcommand.h"

#include "batch/console.h"
#include "blocking/blocking.h"
#include "error.h"
#include "query/wordstat.h"
#include "settings/folders.h"
#include "settings/services.h"
#include "stopping.h"
#include "text/textfile.h"

#include <QDir>

QList<QCommandLineOption> WordstatCommand::options()
{
    return {{QStringLiteral("wordstat"),
             QStringLiteral("Фразы Яндекс Wordstat с запросом QUERY и похожие, CSV (Wordstat API Yandex Search "
                            "API); --out CSV: в файл, иначе на экран."),
             QStringLiteral("QUERY")}};
}

bool WordstatCommand::wanted(const QCommandLineParser &parser)
{
    return parser.isSet(QStringLiteral("wordstat"));
}

WordstatCommand::Options WordstatCommand::read(const QCommandLineParser &parser)
{
    // The parser knows the options of all the commands together, so those that mean nothing here
    // have to be refused by name. --out is left out of the list, as it is read below.
    for (const char *other : {"force", "terms", "plan", "pause", "deferred", "method", "shared"}) {
        if (parser.isSet(QString::fromLatin1(other)))
            throw UsageError(QStringLiteral("--%1 — не для --wordstat").arg(QString::fromLatin1(other)));
    }
    Options options;
    // Trimming comes before the test, so a query of spaces alone is refused too.
    options.query = parser.value(QStringLiteral("wordstat")).trimmed();
    if (options.query.isEmpty())
        throw UsageError(QStringLiteral("--wordstat: нужен запрос"));
    if (parser.isSet(QStringLiteral("out")))
        options.out = parser.value(QStringLiteral("out"));
    return options;
}

int WordstatCommand::run() const
{
    const ServiceSettings services = serviceSettings();
    // The request is built and thrown away, only for the Error it raises: a service not set ends
    // the run with status 2 before anything is sent.
    try {
        (void)wordstatRequest(m_options.query, defaultWordstatPhrases, services); // its service is set
    } catch (const Error &error) {
        return printError(error.message());
    }
    WordstatJob job(m_options.query, defaultWordstatPhrases, services);
    const int status = withInterrupt([] { Stopping::instance().request(); },
                                     [&] {
                                         job.start();
                                         waitFor(job);
                                         // Asked before the job's own result: after Ctrl+C the
                                         // status is 130 and nothing is written, whether or not
                                         // the job managed to finish.
                                         if (Stopping::instance().requested())
                                             return 130;
                                         if (!job.succeeded()) {
                                             printError(job.error());
                                             // The 2 from printError() is dropped: a failed
                                             // request is status 1, while an output that cannot be
                                             // written is 2.
                                             return 1;
                                         }
                                         const QStringList lines = wordstatSheetLines(job.phrases());
                                         try {
                                             // A relative name is taken from the working folder;
                                             // an absolute one is used as it is, since filePath()
                                             // leaves it alone.
                                             if (m_options.out == u"-")
                                                 writeOut(stdout, joinLinesCrLf(lines).toUtf8());
                                             else
                                                 writeTextFile(QDir(folders().workDir).filePath(m_options.out), lines,
                                                               TextEncoding::Utf8Bom);
                                         } catch (const Error &error) {
                                             return printError(error.message());
                                         }
                                         return 0;
                                     });
    return checkedStatus(status);
}
