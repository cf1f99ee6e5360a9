// The headings window, TForm2 ("Парсинг h2-h3"), its "Скачать": the query
// pipeline of the core run for the window, and what it leaves in the windows
// and the working files.
#include "ui_headingswindow.h"
#include "windows/headingswindow.h"

#include "article/article.h"
#include "error.h"
#include "query/querypipeline.h"
#include "query/wordstat.h"
#include "seams/command.h"
#include "seams/dialogs.h"
#include "seams/longcommand.h"
#include "settings/folders.h"
#include "stopping.h"
#include "text/textfile.h"
#include "windows/faces.h"

#include <QCoreApplication>

namespace {

QString workFile(const char *name)
{
    return folders().workFile(QString::fromLatin1(name));
}

// The search through a paid service (XMLProxy, the Search API) shows its
// failure as "Ошибка: …"; the user's own address lets it end the command.
bool reportsItsOwnErrors(const SearchRequest &search)
{
    return search.viaXmlProxy || search.viaSearchApi;
}

} // namespace

void TForm2::Button1Click()
{
    if (LongWork::instance().running())
        return;
    const ServiceSettings services = serviceSettings();
    checkHeadingsService(services);
    const std::optional<QueryInput> input = queryInput(services);
    if (!input || !LongWork::instance().begin())
        return;
    // What this command rewrites takes no typing while the query runs.
    m_article.setWaiting(ArticleText::WordList, true);
    m_article.setWaiting(ArticleText::Headings, true);
    auto *job = new QueryJob(*input, services, this);
    const SearchRequest search = input->search;
    connect(job, &QueryJob::stageReached, this, [this, search, services](QueryStage stage, int done, int total) {
        showStage(stage, done, total, search, services);
    });
    connect(job, &QueryJob::quotaWait, this, [this](int ms) {
        setStatusText(QStringLiteral("Лимит запросов службы поиска: повтор через %1 с").arg(ms / 1000.0));
    });
    const auto ended = [this, job, search, services] {
        m_article.setWaiting(ArticleText::WordList, false);
        m_article.setWaiting(ArticleText::Headings, false);
        job->deleteLater();
        runCommand([&] { showRun(job->run(), search); });
        LongWork::instance().end();
    };
    connect(job, &Job::finished, this, ended);
    connect(job, &Job::failed, this, ended);
    job->start();
}

std::optional<QueryInput> TForm2::queryInput(const ServiceSettings &services)
{
    QueryInput input;
    input.search = {.query = m_article.text(ArticleText::Query),
                    .viaXmlProxy = m_settings.xmlProxyMode(),
                    .userAddress = m_settings.userSearchAddress(),
                    .viaSearchApi = m_settings.searchApiMode()};
    if (input.search.query.isEmpty())
        return std::nullopt;
    // Everything the query needs is checked before its first request.
    if (reportsItsOwnErrors(input.search)
        && !reportingRequestErrors([&] { checkSearchService(input.search, services); }))
        return std::nullopt;
    checkLemmatiser();
    checkFolderWritable(folders().workDir); // yandex2.xml and h2-h3.xml go there
    input.stops = readStopLists();
    input.analyse = m_settings.analyseCompetitors();
    input.askTails = wordstatApiServes(services);
    input.wordList = m_article.lines(ArticleText::WordList);
    input.wordListHasText = !m_article.text(ArticleText::WordList).isEmpty();
    input.currentQuery = m_article.import.CurrentQuery;
    input.highlightedBefore = m_article.HlWords.entries();
    input.lemmatiser = workingLemmatiserFiles();
    // A failed headings request goes on with the answer of the last one.
    input.keptHeadingsAnswer = [] { return readFileBytes(workFile("h2-h3.xml")); };
    return input;
}

void TForm2::showStage(QueryStage stage, int done, int total, const SearchRequest &search,
                       const ServiceSettings &services)
{
    switch (stage) {
    case QueryStage::Search:
        setStatusText(searchStatus(search, services));
        break;
    case QueryStage::Results:
        setStatusText(QStringLiteral("Парсим url"));
        break;
    case QueryStage::Lemmas:
        setStatusText(QStringLiteral("Лематизация..."));
        break;
    case QueryStage::Pages:
        LongWork::instance().setProgress(done, total);
        setStatusText(total > 0 ? QStringLiteral("Парсинг H2-H3... %1/%2").arg(done).arg(total)
                                : QStringLiteral("Парсинг H2-H3..."));
        break;
    case QueryStage::Analysis:
    case QueryStage::Headings:
        setStatusText(QStringLiteral("Парсинг H2-H3..."));
        break;
    case QueryStage::CleanUp:
        setStatusText(QStringLiteral("Удаляем повторы h2-h3 из deletestop.txt"));
        break;
    case QueryStage::Done:
        break;
    }
}

void TForm2::showRun(const QueryRun &run, const SearchRequest &search)
{
    // "Стоп": the files, lists and words stay as they were before the command.
    if (run.stopped) {
        setStatusText(stoppedMessage);
        return;
    }
    // The request and the saving of its answer: through XMLProxy a failure
    // is reported as "Ошибка: …" and ends the command; else the general handler shows it.
    const auto searchStage = [&] {
        if (run.reached == QueryStage::Search)
            std::rethrow_exception(run.error);
        writeFileBytes(workFile("yandex2.xml"), run.searchAnswer);
    };
    if (!reportsItsOwnErrors(search))
        searchStage();
    else if (!reportingRequestErrors(searchStage))
        return;
    if (run.reached <= QueryStage::Lemmas && !run.ok()) {
        m_article.keepHighlighted(run.results.highlighted); // for the next run, as the word list is
        std::rethrow_exception(run.error);
    }
    // A fresh start for the words, headings and sources.
    m_article.setLines(ArticleText::WordList, run.wordList);
    m_article.forgetHighlighted();
    m_article.setText(ArticleText::Headings, QString());
    m_article.setLines(ArticleText::Sources, run.urls);
    // A page that failed is listed in "Анализ конкурентов", not in a dialog that stops the work.
    m_article.setAnalysis(run.analysis);
    m_article.setTails(run.tails);
    if (!run.headingsServiceError.isEmpty()) // the harvest went on with h2-h3.xml as it was
        reportingRequestErrors([&] { throw Error(run.headingsServiceError); });
    if (!run.headingsFile.isEmpty())
        writeFileBytes(workFile("h2-h3.xml"), run.headingsFile);
    m_article.setRunHeadings(run.headingLines, run.labelLines); // what was found stays, even on failure
    if (!run.ok())
        std::rethrow_exception(run.error);
    QCoreApplication::processEvents(); // the window repaints with the cleaned headings
    setStatusText(QStringLiteral("Выполнено"));
}
