#pragma once

#include "error.h"
#include "job.h"
#include "morphology/lemmatiser.h"
#include "query/analysis.h"
#include "query/harvest.h"
#include "query/wordstat.h"
#include "settings/services.h"
#include "web/pages.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

// One query from the search request to the competitor analysis: the stages
// of "Скачать" in their order, for the headings window and for the command
// line alike. The inputs come as values, read and checked before the first
// request; the result is one value, which each caller shows or writes in
// its own way (the windows' working files, the brief).
//
// What ends a query: a search request that fails, an answer that is not XML
// or is the search service's error, a lemmatiser that fails, a headings
// answer that cannot be read. What only adds a note: a page that cannot be
// read, a headings service that fails (the answer kept from before stands in
// when there is one), a competitor analysis that cannot be done.

// The stop lists a query runs with.
struct StopLists {
    QStringList words;   // stop.txt: lines that leave the word list
    QStringList urls;    // stop-url.txt: addresses that leave the results
    QStringList phrases; // deletestop.txt: phrases cut out of the headings
    // sluzhebnye.txt: the page furniture, no theme nor plan line (none without the file).
    QStringList furniture = {};
    // nekonkurenty.txt: the sites of other kinds, left out of the figures (none without the file).
    QStringList otherKinds = {};
};
// Reads the files of the working folder. Fails with the first that cannot be read.
StopLists readStopLists();

// Each fails, naming what is missing, when the query could not run through, and
// sends nothing: the first checks the search service of the query's mode (the
// XMLProxy endpoint and account), the second the parser script's path when a
// headings-parser service is set. (checkLemmatiser() checks the analyser program.)
void checkSearchService(const SearchRequest &search, const ServiceSettings &services);
void checkHeadingsService(const ServiceSettings &services);

struct QueryInput {
    SearchRequest search;
    bool analyse = true; // read the result pages for the competitor analysis
    // The word list before the query: when it holds any text, its lines are
    // lemmatised with the highlighted words, and the lemmas of
    // `currentQuery` (the last keyword import's query) leave it.
    QStringList wordList;
    bool wordListHasText = false;
    QString currentQuery;
    QStringList highlightedBefore; // highlighted words an earlier run left without lemmas
    StopLists stops;
    LemmatiserFiles lemmatiser;
    // The headings service's answer kept from an earlier run, for when its
    // request fails now; none: no headings then.
    std::function<QByteArray()> keptHeadingsAnswer;
    // The search's answer when it came already (a deferred search): the
    // search stage takes it and sends nothing.
    QByteArray searchAnswer;
    // The Wordstat API's phrases of the query too (its tails), after the search.
    bool askTails = false;
    // Every page read counts in the figures; else the pages of another kind
    // (nekonkurenty.txt) and the size outliers start left out (see choosePages()).
    bool allPages = false;
};

enum class QueryStage { Search, Results, Lemmas, Pages, Analysis, Headings, CleanUp, Done };

// Hears each stage as it begins; the pages stage also after each page
// (`done` of `total`).
using QueryProgress = std::function<void(QueryStage stage, int done, int total)>;

struct QueryRun {
    QueryStage reached = QueryStage::Search; // the last stage begun; Done when all ran
    std::exception_ptr error;                // what ended the query in `reached`; none when it ran through
    QString errorMessage;                    // its message, naming the host of a request that failed
    QByteArray searchAnswer;                 // the answer as yandex2.xml holds it; empty when none came
    SearchResults results;
    QStringList highlighted; // highlightedBefore and the answer's, sorted, each once
    QStringList wordList;    // their lemmas (and the word list's), without stop words and the query's lemmas
    QStringList urls;        // the result addresses that stop-url.txt lets through
    QList<Page> pages;       // each address read once, when the headings or the analysis needed them
    CompetitorAnalysis analysis;
    QString headingsServiceError; // the headings request's failure, as the request gave it
    QByteArray headingsFile;      // what h2-h3.xml holds afterwards; empty when no headings came
    QStringList headingLines;     // a label line per address, then its headings; stop phrases cut out
    QList<bool> labelLines;       // which heading lines are labels
    QStringList notes;            // failures that did not end the query, "host: reason"
    QList<WordstatPhrase> tails;  // the query's Wordstat phrases, most frequent first; none when not asked
    bool stopped = false;         // "Стоп" ended it: nothing of it is to be kept
    bool ok() const { return !error; }
};

// One query as a job: stageReached() as each stage begins (the pages stage
// also after each page); finished() once the query has run as far as it
// could (run().ok() says whether it ran through, run().reached where it
// ended); stop() or "Стоп" end it within a second, failed(stoppedMessage)
// and run().stopped, nothing of it to be kept.
class QueryJob : public Job {
    Q_OBJECT
public:
    QueryJob(const QueryInput &input, const ServiceSettings &services, QObject *parent = nullptr);

    const QueryRun &run() const { return m_run; }

Q_SIGNALS:
    void stageReached(QueryStage stage, int done, int total);
    // The search met a quota and is sent again after `ms`.
    void quotaWait(int ms);

protected:
    void begin() override;
    void cancel() override;

private:
    // The stages in their order; each begins the next when it is done.
    void search();
    // The Wordstat phrases of the query, when asked for; then results().
    void tails();
    void results();
    // The analyser reads the words while the pages are fetched; the analysis
    // begins once both are done.
    void lemmas();
    void pages();
    void afterPages();
    bool analysis();
    void headings();
    void cleanUp();

    // Begins a stage, shown now unless `shown` is false; false once stopped.
    bool beginStage(QueryStage stage, bool shown = true);
    // A stage done at once; an error ends the query there. `address`: the host a failed request names.
    bool stage(QueryStage stage, const std::function<void()> &body, const QString &address = QString(),
               bool shown = true);
    // Waits for a request or the lemmatiser, then goes on with `then`.
    void await(Job *job, const std::function<void()> &then);
    void endWithError(const Error &error, const QString &address);
    // The same for an error kept whole (a job's), so its kind is not lost.
    void endWithError(std::exception_ptr error, const QString &message, const QString &address);
    void setHeadingLines(const QStringList &lines);

    QueryInput m_input;
    ServiceSettings m_services;
    QueryRun m_run;
    QString m_address; // the service the stage under way asks
    Job *m_waiting = nullptr;
    Job *m_lemmatiser = nullptr; // runs beside the request of the pages
    bool m_lemmasRead = false, m_pagesRead = false;
};

// The plan of a brief from a query's headings: the heading lines without
// the labels, empty lines and repeats (letter case ignored; the first
// stays), in order.
QStringList planLines(const QueryRun &run);
