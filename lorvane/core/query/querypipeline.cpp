/*
 * Runs one query as a chain of stages driven by job signals, collecting what they give in m_run.
 * The search answer leads to the optional tails, then to the URLs and highlighted words; from
 * there the lemmatiser and the page fetch run side by side, and whichever ends last starts the
 * analysis, the headings and the clean-up. An Error that ends the chain early still ends the job
 * through succeed(), with the error and the stage reached kept in the run, so a caller has to look
 * there. m_address changes along the way, so that a failure is named by the service then in use.
 */
#include "query/querypipeline.h"

#include "error.h"
#include "query/pagechoice.h"
#include "query/searchjob.h"
#include "settings/folders.h"
#include "stopping.h"
#include "text/textfile.h"
#include "text/textlist.h"
#include "text/words.h"
#include "web/httpclient.h"
#include "web/pages.h"

#include <QScopeGuard>
#include <QSet>

namespace {

QStringList workLines(const char *name)
{
    return readTextFile(folders().workFile(QString::fromLatin1(name))).lines;
}

} // namespace

StopLists readStopLists()
{
    const auto optional = [](const char *name) {
        return workFileLines(QString::fromLatin1(name)).value_or(QStringList());
    };
    // The values are positional, so their order must stay that of the StopLists members. The last
    // two lists are empty when their files give no value.
    return {workLines("stop.txt"), workLines("stop-url.txt"), workLines("deletestop.txt"), optional("sluzhebnye.txt"),
            optional("nekonkurenty.txt")};
}

void checkSearchService(const SearchRequest &search, const ServiceSettings &services)
{
    (void)searchHttpRequest(search, services); // fails, naming the key, when the way's service is not set
}

void checkHeadingsService(const ServiceSettings &services)
{
    // The parser service needs its script's path for the warning removal:
    // without it the harvest would only fail later, on a broken answer.
    if (!builtInHeadings(services))
        services.require(QStringLiteral("headings"), QStringLiteral("parser_script_path"));
}

QueryJob::QueryJob(const QueryInput &input, const ServiceSettings &services, QObject *parent)
    : Job(parent), m_input(input), m_services(services)
{
}

void QueryJob::begin()
{
    search();
}

void QueryJob::cancel()
{
    // The run is marked stopped before any job is told to stop: endWithError() or an await()
    // continuation called during stop() finds the mark and returns, and the stop message stays.
    m_run.stopped = true;
    m_run.error = std::make_exception_ptr(Error(stoppedMessage));
    m_run.errorMessage = stoppedMessage;
    if (m_waiting)
        m_waiting->stop();
    if (m_lemmatiser)
        m_lemmatiser->stop();
}

// Returns false once the run is stopped, and the caller must then start no work; the stage is
// recorded even so. A stage passed as not shown announces itself later, as results() does.
bool QueryJob::beginStage(QueryStage stage, bool shown)
{
    m_run.reached = stage;
    if (m_run.stopped)
        return false;
    if (shown)
        Q_EMIT stageReached(stage, 0, 0);
    return true;
}

// Runs a stage's body at once. An Error it throws ends the run; other exceptions pass through.
// False tells the caller not to go on, either after a failure or because a stop came while the
// body ran, for instance from a slot of a signal it emitted.
bool QueryJob::stage(QueryStage stage, const std::function<void()> &body, const QString &address, bool shown)
{
    if (!beginStage(stage, shown))
        return false;
    try {
        body();
    } catch (const Error &error) {
        endWithError(std::current_exception(), error.message(), address);
        return false;
    }
    return !m_run.stopped;
}

void QueryJob::endWithError(const Error &error, const QString &address)
{
    endWithError(std::make_exception_ptr(error), error.message(), address);
}

void QueryJob::endWithError(std::exception_ptr error, const QString &message, const QString &address)
{
    // When both parallel branches fail, the first failure counts: the job no longer runs after it,
    // so the second is dropped here. A stopped run keeps the error that cancel() gave it.
    if (m_run.stopped || !isRunning())
        return;
    // The analyser and a request may be under way together: what is left of them is not wanted.
    for (Job *job : {m_waiting, m_lemmatiser}) {
        // Disconnecting before stop() keeps a signal sent while the job is stopping from
        // re-entering this object's handlers.
        if (job && job->isRunning()) {
            job->disconnect(this);
            job->stop();
        }
    }
    m_run.error = error;
    m_run.errorMessage = messageNamingHost(address, message);
    succeed(); // the query ran as far as it could; its run says where it ended
}

// Makes the job the one waited for and runs the continuation when it finishes. The handlers are
// connected before start(), so a job that ends at once is not missed.
void QueryJob::await(Job *job, const std::function<void()> &then)
{
    if (m_waiting)
        m_waiting->deleteLater(); // it may be the job whose signal brought us here
    m_waiting = job;
    job->setParent(this);
    // The continuation may have moved the run on to a later stage, so the stage that was waiting
    // is kept, to be restored if an Error escapes.
    const QueryStage stage = m_run.reached;
    connect(job, &Job::finished, this, [this, then, stage] {
        if (m_run.stopped)
            return;
        try {
            then();
        } catch (const Error &error) {
            m_run.reached = stage;
            endWithError(std::current_exception(), error.message(), m_address);
        }
    });
    connect(job, &Job::failed, this, [this, job](const QString &message) {
        if (Stopping::instance().requested())
            return stop(); // "Стоп" reached the request first
        endWithError(job->exception() ? job->exception() : std::make_exception_ptr(Error(message)), message, m_address);
    });
    job->start();
}

void QueryJob::search()
{
    m_address = searchServiceBase(m_input.search, m_services);
    if (!beginStage(QueryStage::Search))
        return;
    if (!m_input.searchAnswer.isEmpty()) {
        m_run.searchAnswer = m_input.searchAnswer;
        return tails();
    }
    auto *request = new SearchJob(m_input.search, m_services);
    connect(request, &SearchJob::waiting, this, &QueryJob::quotaWait);
    await(request, [this, request] {
        m_run.searchAnswer = request->answerFile();
        tails();
    });
}

void QueryJob::tails()
{
    if (!m_input.askTails)
        return results();
    // The tails are an addition: their failure is a note, and the query goes on.
    auto *request = new WordstatJob(m_input.search.query, defaultWordstatPhrases, m_services);
    // This does not go through await(), whose failure path would end the run. Finished and failed
    // share one handler, which moves on to results() in both cases unless the run is being
    // stopped.
    if (m_waiting)
        m_waiting->deleteLater();
    m_waiting = request;
    request->setParent(this);
    const auto ended = [this, request] {
        if (m_run.stopped)
            return;
        if (Stopping::instance().requested())
            return stop();
        if (request->succeeded())
            m_run.tails = tailsOf(request->phrases());
        else
            m_run.notes << QStringLiteral("хвосты Wordstat: ") + request->error();
        results();
    };
    connect(request, &Job::finished, this, ended);
    connect(request, &Job::failed, this, ended);
    request->start();
}

void QueryJob::results()
{
    const bool read = stage(
        QueryStage::Results,
        [&] {
            m_run.results = readSearchAnswer(m_run.searchAnswer);
            Q_EMIT stageReached(QueryStage::Results, 0, 0); // shown once the answer has been read as XML
            // This throws for the service's errors other than code 15, so an empty search passes,
            // gets the note below, and the run goes on.
            refuseServiceError(m_run.searchAnswer, m_input.search);
            if (const auto error = searchServiceError(m_run.searchAnswer);
                error && error->code == searchcode::noResults)
                m_run.notes << QStringLiteral("поиск не нашёл результатов: ") + error->text;
        },
        m_address, false);
    if (read)
        lemmas();
}

void QueryJob::lemmas()
{
    // The search service has done its part, so its address is dropped and later failures are not
    // put down to it; headings() sets its own when it asks a service.
    m_address.clear();
    if (!beginStage(QueryStage::Lemmas))
        return;
    TextList highlighted = TextList::sortedUnique(m_input.highlightedBefore);
    highlighted.addAll(m_run.results.highlighted);
    m_run.highlighted = highlighted.entries();
    // The query's own words come out only of a word list that held something.
    // They are read by the same run of the analyser: each word's line says
    // which word it is, so the query's lemmas are told apart afterwards.
    const QStringList queryWords = m_input.wordListHasText ? splitQuery(m_input.currentQuery) : QStringList();
    auto *lemmatise = new LemmatiseJob(
        wordsToLemmatise(highlighted, m_input.wordList, m_input.wordListHasText) + queryWords, m_input.lemmatiser);
    m_lemmatiser = lemmatise;
    lemmatise->setParent(this);
    connect(lemmatise, &Job::finished, this, [this, lemmatise, queryWords] {
        if (!isRunning())
            return;
        m_run.wordList = withoutStopEntries(lemmatise->lemmas().entries(), m_input.stops.words);
        // What the query's words give is no word of the list, whatever else gives it too.
        if (!queryWords.isEmpty())
            RemoveWords(lemmatise->lemmasOfForms(queryWords).entries(), m_run.wordList);
        // Each branch sets its own flag and tests the other's, so afterPages() is called once, by
        // the branch that ends last.
        m_lemmasRead = true;
        if (m_pagesRead)
            afterPages();
    });
    connect(lemmatise, &Job::failed, this, [this, lemmatise](const QString &message) {
        if (Stopping::instance().requested())
            return stop();
        // The run ended at the words, whatever the pages had begun: it is shown so.
        m_run.reached = QueryStage::Lemmas;
        Q_EMIT stageReached(QueryStage::Lemmas, 0, 0);
        endWithError(lemmatise->exception() ? lemmatise->exception() : std::make_exception_ptr(Error(message)), message,
                     QString());
    });
    lemmatise->start();
    // The pages are fetched while the analyser runs: neither needs the other.
    m_run.urls = filterUrls(m_run.results.urls, m_input.stops.urls);
    // The URLs must be in m_run before this call, since pages() and the headings stage read them
    // there.
    pages();
}

void QueryJob::pages()
{
    if (!beginStage(QueryStage::Pages))
        return;
    const QStringList toRead = resultPagesToRead(m_run.urls, m_services, m_input.analyse);
    auto *fetch = new HttpBatch(pageRequests(toRead), m_services.network(), pagesAtOnce);
    connect(fetch, &Job::progress, this,
            [this](int done, int total) { Q_EMIT stageReached(QueryStage::Pages, done, total); });
    await(fetch, [this, fetch, toRead] {
        m_run.pages = readPages(toRead, fetch->results());
        m_run.notes << pageFailures(m_run.pages);
        m_pagesRead = true;
        if (m_lemmasRead)
            afterPages();
    });
}

void QueryJob::afterPages()
{
    if (!m_run.stopped && analysis())
        headings();
}

// Returns false only for a stopped run: an Error in the analysis is caught inside the stage, so
// the headings still follow.
bool QueryJob::analysis()
{
    if (!m_input.analyse) {
        m_run.analysis.notDone = QStringLiteral("Анализ страниц конкурентов выключен в настройках");
        for (const Page &page : std::as_const(m_run.pages)) { // the headings' pages that failed are listed still
            if (!page.failure.isEmpty())
                m_run.analysis.failures << page.failure;
        }
        return true;
    }
    return stage(QueryStage::Analysis, [&] {
        try {
            m_run.analysis = analysePages(m_run.pages, programMorphology(), m_input.stops.words);
            if (!m_input.allPages)
                choosePages(m_run.analysis, readSiteKinds(m_input.stops.otherKinds));
        } catch (const Error &error) {
            // Figures made before the error are dropped, so the reason for no analysis does not
            // stand beside partial results.
            m_run.analysis = {};
            m_run.analysis.notDone = QStringLiteral("Анализ не выполнен: ") + error.message();
            m_run.notes << m_run.analysis.notDone;
        }
    });
}

void QueryJob::headings()
{
    const QString scriptPath = m_services.value(QStringLiteral("headings"), QStringLiteral("parser_script_path"));
    if (builtInHeadings(m_services)) {
        const bool done = stage(QueryStage::Headings, [&] {
            const QList<QStringList> sites = headingsOfAddresses(m_run.urls, m_run.pages);
            m_run.headingsFile = withoutServerWarning(headingsDocument(sites), scriptPath);
            setHeadingLines(headingLines(m_run.urls, sites));
        });
        if (done)
            cleanUp();
        return;
    }
    const QString base = m_services.value(QStringLiteral("headings"), QStringLiteral("parser_base"));
    if (!beginStage(QueryStage::Headings))
        return;
    m_address = base;
    auto *request = new HttpBatch({headingsRequest(base, m_run.urls)}, m_services.network(), 1);
    await(request, [this, request, base, scriptPath] {
        const HttpResult result = request->results().front();
        QByteArray answer;
        if (result.answer) {
            answer = result.answer->body;
        } else {
            m_run.headingsServiceError = result.error;
            m_run.notes << messageNamingHost(base, result.error);
            // With no kept answer to fall back on, the clean-up runs on no lines and the query
            // still ends as done.
            if (!m_input.keptHeadingsAnswer)
                return cleanUp();
            answer = m_input.keptHeadingsAnswer();
        }
        m_run.headingsFile = withoutServerWarning(answer, scriptPath);
        {
            // The block ends before cleanUp(), so the guard has stored the lines by the time they
            // are cleaned. If parsing or the walk throws, the guard stores what there is first,
            // and await() then ends the run at the Headings stage.
            QStringList lines;
            // What the walk found stays, even when it fails further on.
            const auto keep = qScopeGuard([&] { setHeadingLines(lines); });
            walkHeadings(loadXmlDocument(m_run.headingsFile), m_run.urls, lines);
        }
        cleanUp();
    });
}

void QueryJob::setHeadingLines(const QStringList &lines)
{
    // The labels are known before the stop phrases may change them.
    QSet<QString> labels;
    // Tabs are removed as walkHeadings() does for its label lines; otherwise a URL holding a tab
    // would not be recognised as a label.
    for (const QString &url : m_run.urls)
        labels.insert(QString(url).remove(u'\t'));
    m_run.headingLines = lines;
    // The flags run parallel to headingLines and planLines() pairs them by index, so later steps
    // may change a line's text but must not add, remove or reorder lines.
    m_run.labelLines.clear();
    for (const QString &line : lines)
        m_run.labelLines << labels.contains(line);
}

void QueryJob::cleanUp()
{
    if (!stage(QueryStage::CleanUp, [&] { cleanHeadings(m_run.headingLines, m_input.stops.phrases); }))
        return;
    // Done is set only here, so a run that ended early shows an earlier stage although it too ends
    // through succeed().
    m_run.reached = QueryStage::Done;
    succeed();
}

QStringList planLines(const QueryRun &run)
{
    QStringList plan;
    QSet<QString> seen;
    for (qsizetype i = 0; i < run.headingLines.size(); ++i) {
        const QString &line = run.headingLines[i];
        if (!run.labelLines.value(i) && !line.isEmpty() && !seen.contains(line.toCaseFolded())) {
            seen.insert(line.toCaseFolded());
            plan << line;
        }
    }
    return plan;
}
