#include "batchrun.h"

#include "batch/console.h"
#include "blocking/blocking.h"
#include "brief/brief.h"
#include "brief/briefdata.h"
#include "error.h"
#include "keys/clusters.h"
#include "keys/serpcache.h"
#include "query/analysis.h"
#include "query/deferredsearch.h"
#include "query/harvest.h"
#include "text/textfile.h"
#include "text/words.h"
#include "web/httpclient.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

// Ends a terminal's live line: back to its start, then clear it.
const char clearLine[] = "\r\033[K";

} // namespace

QList<BatchQuery> readQueries(const QString &path)
{
    const TextFile file = readUserTextFile(path);
    if (file.bad.count > 0)
        printError(badBytesNote(path, file.bad));
    const QStringList &lines = file.lines;
    QList<BatchQuery> queries;
    QSet<QString> seen;
    // A control character (a NUL among them) would reach the paid search and the brief's name.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const QString control = controlCharacterIn(lines[i]); !control.isEmpty())
            throw Error(QStringLiteral("%1, строка %2: управляющий знак %3; ничего не отправлено")
                            .arg(QDir::toNativeSeparators(path))
                            .arg(i + 1)
                            .arg(control));
    }
    const QList<Cluster> groups = readClusterCsv(lines);
    for (const Cluster &group : groups) {
        if (!seen.contains(group.name)) {
            seen.insert(group.name);
            queries.append({group.name, keyTexts(group.keys)});
        }
    }
    if (!groups.isEmpty())
        return queries;
    for (const QString &line : lines) {
        const QString query = line.trimmed();
        if (!query.isEmpty() && !seen.contains(query)) {
            seen.insert(query);
            queries.append({query, {query}});
        }
    }
    return queries;
}

BatchRun::BatchRun(const BatchOptions &options, std::FILE *out, bool live)
    : m_options(options), m_out(out), m_live(live)
{
    m_writer.setMaxThreadCount(1);
    QObject::connect(&m_written, &QFutureWatcherBase::finished, [this] {
        if (m_pending && m_pending->result.isFinished())
            finishPending();
    });
}

int BatchRun::run(const QList<BatchQuery> &queries)
{
    if (queries.isEmpty()) { // nothing to ask for, so nothing needed
        printSummary();
        return 0;
    }
    // Everything the run needs is read and checked before its first request.
    std::optional<BatchInputs> inputs;
    try {
        inputs = readBatchInputs();
    } catch (const Error &error) {
        return printError(error.message());
    }
    QTemporaryDir exchange; // the lemmatiser's files, away from the windows' in.txt and out.txt
    if (!exchange.isValid())
        return printError(exchange.errorString());
    const LemmatiserFiles lemmatiser{exchange.filePath(QStringLiteral("in.txt")),
                                     exchange.filePath(QStringLiteral("out.txt"))};
    // The writer's themes read the dictionary while the next query's analysis
    // does: it is loaded here, once, before either. Missing, each brief says so.
    try {
        (void)programMorphology();
    } catch (const Error &) {
    }

    // A query whose brief cannot have its name is told at once, and sends nothing.
    QList<QString> nameErrors(queries.size());
    for (qsizetype i = 0; i < queries.size(); ++i) {
        try {
            (void)briefPath(queries[i].query);
        } catch (const Error &error) {
            nameErrors[i] = error.message();
            ++m_failed;
            print(prefix(i, queries) + QStringLiteral(" — ошибка: ") + error.message());
        }
    }
    if (m_options.deferred) {
        QList<qsizetype> todo;
        for (qsizetype i = 0; i < queries.size(); ++i) {
            if (!nameErrors[i].isEmpty())
                continue;
            if (!m_options.force && briefSetWhole(queries[i].query)) {
                ++m_skipped;
                print(prefix(i, queries) + QStringLiteral(" — пропущен: уже есть"));
            } else {
                todo << i;
            }
        }
        return runDeferred(queries, todo, *inputs, lemmatiser);
    }
    for (qsizetype i = 0; i < queries.size(); ++i) {
        if (!nameErrors[i].isEmpty())
            continue;
        m_prefix = prefix(i, queries);
        m_running = true;
        QFuture<Finished> result = startQuery(queries[i], *inputs, lemmatiser);
        m_running = false;
        finishPending();
        m_pending = Pending{m_prefix, result};
        m_written.setFuture(result);
        if (result.isFinished() && result.result().outcome == Outcome::Refused) {
            finishPending();
            printLeft(queries.mid(i + 1));
            printSummary();
            return 2;
        }
        QCoreApplication::processEvents(); // a Ctrl+C during the query's last stages is heard here
        closeIdleConnections();            // the next query goes to other sites
    }
    finishPending();
    printSummary();
    return m_failed > 0 ? 1 : 0;
}

void BatchRun::finishPending()
{
    if (!m_pending)
        return;
    const Pending pending = *std::exchange(m_pending, std::nullopt);
    report(pending.prefix, pending.result.result());
}

void BatchRun::report(const QString &prefix, const Finished &finished)
{
    const Outcome outcome = finished.outcome;
    ++(outcome == Outcome::Done ? m_done : outcome == Outcome::Skipped ? m_skipped : m_failed);
    print(prefix + QStringLiteral(" — ") + finished.detail);
    for (const QString &note : finished.notes)
        print(QStringLiteral("    замечание: ") + note);
}

// A deferred run under way: the answers come in any order and are made
// into briefs one at a time, in the order they came.
struct BatchRun::DeferredRun {
    const QList<BatchQuery> &queries;
    const BatchInputs &inputs;
    const LemmatiserFiles &lemmatiser;
    SerpCache &store;
    DeferredSearchJob &job;
    QHash<QString, qsizetype> indexOf = {};             // a query's place in the list
    QList<std::pair<QString, QByteArray>> arrived = {}; // answers not yet made into briefs
    QSet<QString> finished = {};                        // queries with their line printed
    bool making = false;                                // a brief is being made (its query waits in the event loop)
    bool refused = false;                               // a refusal stopped the run
};

int BatchRun::runDeferred(const QList<BatchQuery> &queries, const QList<qsizetype> &todo, const BatchInputs &inputs,
                          const LemmatiserFiles &lemmatiser)
{
    if (!inputs.settings.searchapi)
        return printError(QStringLiteral("--deferred: ") + deferredNeedsSearchApi);
    QStringList texts;
    for (qsizetype i : todo)
        texts << queries[i].query;
    SerpCache store(serpCachePath());
    DeferredSearchJob job(texts, inputs.services, store);
    DeferredRun run{queries, inputs, lemmatiser, store, job};
    for (qsizetype i : todo)
        run.indexOf.insert(queries[i].query, i);
    QObject::connect(&job, &DeferredSearchJob::answered, [&](const QString &query, const QByteArray &answer) {
        run.arrived.append({query, answer});
        makeArrivedBriefs(run);
    });
    QObject::connect(&job, &DeferredSearchJob::queryFailed, [&](const QString &query, const QString &message) {
        run.finished.insert(query);
        report(prefix(run.indexOf.value(query), queries), {Outcome::Failed, QStringLiteral("ошибка: ") + message});
    });
    QObject::connect(&job, &DeferredSearchJob::progressed, [&](const DeferredProgress &state) {
        m_prefix = QStringLiteral("отложенный поиск");
        showStage(state.text());
    });
    job.start();
    waitFor(job);
    makeArrivedBriefs(run);
    if (!job.succeeded() && !run.refused) {
        print(QStringLiteral("Ошибка: ") + job.error());
        run.refused = true;
    }
    if (run.refused) {
        QList<BatchQuery> left;
        for (qsizetype i : todo) {
            if (!run.finished.contains(queries[i].query))
                left << queries[i];
        }
        printLeft(left);
    }
    printSummary();
    return run.refused ? 2 : m_failed > 0 ? 1 : 0;
}

void BatchRun::makeArrivedBriefs(DeferredRun &run)
{
    if (run.making)
        return; // the brief being made takes the next when it is done
    run.making = true;
    while (!run.arrived.isEmpty() && !run.refused) {
        const auto [query, answer] = run.arrived.takeFirst();
        const qsizetype i = run.indexOf.value(query);
        m_prefix = prefix(i, run.queries);
        m_running = true;
        const Finished finished = startQuery(run.queries[i], run.inputs, run.lemmatiser, answer).result();
        m_running = false;
        report(m_prefix, finished);
        run.finished.insert(query);
        if (finished.outcome == Outcome::Refused) {
            run.refused = true;
            run.job.stop();
            continue;
        }
        try {
            run.store.forget(query); // its brief is on disk: nothing is asked for it again
        } catch (const Error &error) {
            printError(error.message());
        }
    }
    run.making = false;
}

QString BatchRun::prefix(qsizetype index, const QList<BatchQuery> &queries)
{
    return QStringLiteral("[%1/%2] %3").arg(index + 1).arg(queries.size()).arg(queries[index].query);
}

QFuture<BatchRun::Finished> BatchRun::startQuery(const BatchQuery &batchQuery, const BatchInputs &inputs,
                                                 const LemmatiserFiles &lemmatiser, const QByteArray &searchAnswer)
{
    const QString &query = batchQuery.query;
    try {
        // A brief whose files are not a whole set (a write cut short) is made again.
        if (!m_options.force && briefSetWhole(query))
            return QtFuture::makeReadyFuture(Finished{Outcome::Skipped, QStringLiteral("пропущен: уже есть")});
        if (searchAnswer.isEmpty())
            pause();
        m_sentRequests = true;
        QueryRun run = queryRun(
            query, m_options.brief, inputs, lemmatiser, [this](const QString &stage) { showStage(stage); },
            searchAnswer);
        showStage(QStringLiteral("ТЗ"));
        return QtConcurrent::run(&m_writer, [run = std::move(run), batchQuery, choices = m_options.brief, &inputs] {
            try {
                const QueryBrief brief = composeQueryBrief(run, batchQuery.query, batchQuery.keys, choices, inputs);
                writeComposedBrief(batchQuery.query, brief.brief);
                return Finished{Outcome::Done,
                                QStringLiteral("готово: tz/") + batchQuery.query + QStringLiteral(".txt"), brief.notes};
            } catch (const Error &error) {
                return Finished{Outcome::Failed, QStringLiteral("ошибка: ") + error.message()};
            }
        });
    } catch (const ServiceRefusal &refusal) {
        return QtFuture::makeReadyFuture(Finished{Outcome::Refused, QStringLiteral("ошибка: ") + refusal.message()
                                                                        + QStringLiteral("; запуск остановлен")});
    } catch (const Error &error) {
        return QtFuture::makeReadyFuture(Finished{Outcome::Failed, QStringLiteral("ошибка: ") + error.message()});
    }
}

void BatchRun::pause()
{
    if (!m_sentRequests || m_options.pauseMs <= 0)
        return;
    showStage(QStringLiteral("пауза"));
    QEventLoop loop;
    QTimer::singleShot(m_options.pauseMs, &loop, &QEventLoop::quit);
    loop.exec();
}

void BatchRun::printLeft(const QList<BatchQuery> &left)
{
    if (left.isEmpty())
        return;
    QStringList names;
    for (const BatchQuery &query : left)
        names << query.query;
    print(QStringLiteral("Не сделаны (%1): ").arg(left.size()) + names.join(QStringLiteral("; ")));
}

void BatchRun::print(const QString &text)
{
    if (m_live)
        writeOut(m_out, clearLine);
    printLine(m_out, text);
}

void BatchRun::showStage(const QString &stage)
{
    if (!m_live)
        return;
    writeOut(m_out, clearLine + (m_prefix + QStringLiteral(" — ") + stage).toUtf8());
}

void BatchRun::printSummary()
{
    print(QStringLiteral("Готово: %1, пропущено: %2, ошибок: %3").arg(m_done).arg(m_skipped).arg(m_failed));
}

void BatchRun::interrupt()
{
    finishPending(); // the brief being written is whole on disk first
    if (m_running)
        print(m_prefix + QStringLiteral(" — прервано"));
    printSummary();
    std::_Exit(checkedStatus(130));
}
