#pragma once

#include "batch/querybrief.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <cstdio>
#include <optional>

// `lorvane --batch`: a brief for each query of a list, one after another,
// with a line per query on standard output.

struct BatchOptions {
    bool force = false;    // make a brief again even when tz/<query>.txt exists
    int pauseMs = 0;       // the wait before each query that sends requests, after the first
    BriefChoices brief;    // what each brief takes from the top pages
    bool deferred = false; // Yandex Search API's deferred search: submitted at once, each brief as its answer comes
};

// A query of the list, with the key phrases its brief gets.
struct BatchQuery {
    QString query;
    QStringList keys;
};

// The queries of a list file, decoded as decodeUserText() says. Each non-empty line,
// trimmed, in order, each once, its own key phrase; or, for the CSV that
// "Кластеры" writes, each group, its name the query and its keys the key
// phrases. Fails as readTextFile() does.
QList<BatchQuery> readQueries(const QString &path);

class BatchRun {
public:
    // `live`: the output is a terminal, where a line shows the running query's stage.
    BatchRun(const BatchOptions &options, std::FILE *out, bool live);

    // Makes the briefs; returns the exit status: 0 when every query gave or
    // kept its brief, 1 when any failed, 2 when the run could not start (a
    // service not set, a stop list or the template missing: nothing sent) or
    // stopped at a refusal no later query gets past (a daily limit spent, a
    // key refused): what is done stays, what is left is listed, nothing more is sent.
    int run(const QList<BatchQuery> &queries);
    // Ctrl+C: prints the summary of what is done and ends the process with
    // status 130. Called from the event loop; a brief being written is
    // waited for, so a brief is on disk whole or not at all.
    [[noreturn]] void interrupt();

private:
    enum class Outcome { Done, Skipped, Failed, Refused };
    struct Finished {
        Outcome outcome = Outcome::Failed;
        QString detail;
        QStringList notes = {};
    };
    // A query whose brief the writer is composing and writing.
    struct Pending {
        QString prefix;
        QFuture<Finished> result;
    };
    static QString prefix(qsizetype index, const QList<BatchQuery> &queries);
    // Runs the query's requests here, in the event loop; its brief is then
    // composed and written by the writer, while the next query's requests
    // are under way. What ends the query before that is a finished result.
    QFuture<Finished> startQuery(const BatchQuery &query, const BatchInputs &inputs, const LemmatiserFiles &lemmatiser,
                                 const QByteArray &searchAnswer = QByteArray());
    // Waits for the brief the writer holds, if any, and reports it.
    void finishPending();
    // The briefs through the deferred search: every query submitted once,
    // each brief made as its answer comes. Returns the exit status.
    int runDeferred(const QList<BatchQuery> &queries, const QList<qsizetype> &todo, const BatchInputs &inputs,
                    const LemmatiserFiles &lemmatiser);
    struct DeferredRun;
    // Makes the briefs of the answers arrived, unless one is being made already.
    void makeArrivedBriefs(DeferredRun &run);
    // Counts the outcome and prints its line and notes.
    void report(const QString &prefix, const Finished &finished);
    void pause();
    void print(const QString &text);
    // "Не сделаны (N): …": the queries a stop left.
    void printLeft(const QList<BatchQuery> &left);
    void showStage(const QString &stage);
    void printSummary();

    BatchOptions m_options;
    std::FILE *m_out;
    bool m_live;
    QString m_prefix;       // "[3/20] query" of the running query
    bool m_running = false; // a query is under way
    bool m_sentRequests = false;
    int m_done = 0, m_skipped = 0, m_failed = 0;
    std::optional<Pending> m_pending;   // the brief being written, reported before any later query
    QThreadPool m_writer;               // composes and writes one brief at a time, in the list's order
    QFutureWatcher<Finished> m_written; // reports the pending brief as soon as it is on disk
};
