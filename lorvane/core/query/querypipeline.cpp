#include "query/querypipeline.h"

#include "error.h"
#include "settings/folders.h"
#include "stopping.h"
#include "text/textfile.h"
#include "text/textlist.h"
#include "text/words.h"
#include "web/httpclient.h"

#include <QScopeGuard>
#include <QSet>

namespace {

QStringList workLines(const char *name)
{
    return readTextFile(folders().workFile(QString::fromLatin1(name))).lines;
}

class Pipeline {
public:
    Pipeline(const QueryInput &input, const ServiceSettings &services, const QueryProgress &progress)
        : m_input(input), m_services(services), m_progress(progress)
    {
    }

    QueryRun run()
    {
        const bool ranThrough = search() && results() && lemmas() && pages() && analysis() && headings() && cleanUp();
        if (ranThrough)
            m_run.reached = QueryStage::Done;
        return m_run;
    }

private:
    // Begins a stage, shown now unless `shown` is false (the body shows it then); an error
    // ends the query there. `address`: the host a failed request names.
    bool stage(QueryStage stage, const std::function<void()> &body, const QString &address = QString(),
               bool shown = true)
    {
        m_run.reached = stage;
        if (!notStopped())
            return false;
        if (shown)
            m_progress(stage, 0, 0);
        try {
            body();
        } catch (const Error &error) {
            if (!notStopped())
                return false;
            m_run.error = std::current_exception();
            m_run.errorMessage = messageNamingHost(address, error.message());
            return false;
        }
        return notStopped();
    }

    // "Стоп" ends the query between its stages and in its waits; what the
    // stage under way left is not used.
    bool notStopped()
    {
        if (!Stopping::instance().requested())
            return true;
        m_run.stopped = true;
        m_run.error = std::make_exception_ptr(Error(stoppedMessage));
        m_run.errorMessage = stoppedMessage;
        return false;
    }

    TextList lemmatize(const QStringList &words) const { return Lemmatize(words, m_input.lemmatiser); }

    bool search()
    {
        QString address;
        return stage(
            QueryStage::Search,
            [&] {
                address = searchAddress(m_input.search, m_services);
                m_run.searchAnswer = searchAnswerFile(fetchSearchAnswer(address, m_services.network()));
            },
            searchBase());
    }

    // The address whose host a failure of the search names.
    QString searchBase() const
    {
        return m_input.search.viaXmlProxy
                   ? m_services.value(QStringLiteral("search"), QStringLiteral("xmlproxy_endpoint"))
                   : m_input.search.userAddress;
    }

    bool results()
    {
        return stage(
            QueryStage::Results,
            [&] {
                m_run.results = readSearchAnswer(m_run.searchAnswer);
                m_progress(QueryStage::Results, 0, 0); // shown once the answer has been read as XML
                refuseServiceError(m_run.searchAnswer);
            },
            searchBase(), false);
    }

    bool lemmas()
    {
        return stage(QueryStage::Lemmas, [&] {
            TextList highlighted = TextList::sortedUnique(m_input.highlightedBefore);
            highlighted.addAll(m_run.results.highlighted);
            m_run.highlighted = highlighted.entries();
            const auto lemmatizer = [this](const QStringList &words) { return lemmatize(words); };
            QStringList list = withoutStopEntries(
                highlightedLemmas(highlighted, m_input.wordList, m_input.wordListHasText, lemmatizer),
                m_input.stops.words);
            // The query's own words come out only of a word list that held something.
            if (m_input.wordListHasText)
                list = withoutQueryLemmas(list, m_input.currentQuery, lemmatizer);
            m_run.wordList = list;
            m_run.urls = filterUrls(m_run.results.urls, m_input.stops.urls);
        });
    }

    bool pages()
    {
        return stage(QueryStage::Pages, [&] {
            m_run.pages = fetchResultPages(m_run.urls, m_services, m_input.analyse,
                                           [this](int done, int total) { m_progress(QueryStage::Pages, done, total); });
            m_run.notes << pageFailures(m_run.pages);
        });
    }

    bool analysis()
    {
        if (!m_input.analyse) {
            m_run.analysis.notDone = QStringLiteral("Анализ страниц конкурентов выключен в настройках");
            return true;
        }
        return stage(QueryStage::Analysis, [&] {
            try {
                m_run.analysis = analysePages(m_run.pages, programMorphology(), m_input.stops.words);
            } catch (const Error &error) {
                m_run.analysis = {};
                m_run.analysis.notDone = QStringLiteral("Анализ не выполнен: ") + error.message();
                m_run.notes << m_run.analysis.notDone;
            }
        });
    }

    bool headings()
    {
        const QString scriptPath = m_services.value(QStringLiteral("headings"), QStringLiteral("parser_script_path"));
        if (builtInHeadings(m_services)) {
            return stage(QueryStage::Headings, [&] {
                const QList<QStringList> sites = headingsOfAddresses(m_run.urls, m_run.pages);
                m_run.headingsFile = withoutServerWarning(headingsDocument(sites), scriptPath);
                setHeadingLines(headingLines(m_run.urls, sites));
            });
        }
        const QString base = m_services.value(QStringLiteral("headings"), QStringLiteral("parser_base"));
        return stage(QueryStage::Headings, [&] {
            QByteArray answer;
            try {
                answer = fetchHeadingsAnswer(base, m_run.urls, m_services.network());
            } catch (const Error &error) {
                m_run.headingsServiceError = error.message();
                m_run.notes << messageNamingHost(base, error.message());
                if (!m_input.keptHeadingsAnswer)
                    return;
                answer = m_input.keptHeadingsAnswer();
            }
            m_run.headingsFile = withoutServerWarning(answer, scriptPath);
            QStringList lines;
            // What the walk found stays, even when it fails further on.
            const auto keep = qScopeGuard([&] { setHeadingLines(lines); });
            walkHeadings(loadXmlDocument(m_run.headingsFile), m_run.urls, lines);
        });
    }

    void setHeadingLines(const QStringList &lines)
    {
        // The labels are known before the stop phrases may change them.
        QSet<QString> labels;
        for (const QString &url : m_run.urls)
            labels.insert(QString(url).remove(u'\t'));
        m_run.headingLines = lines;
        m_run.labelLines.clear();
        for (const QString &line : lines)
            m_run.labelLines << labels.contains(line);
    }

    bool cleanUp()
    {
        return stage(QueryStage::CleanUp, [&] { cleanHeadings(m_run.headingLines, m_input.stops.phrases); });
    }

    const QueryInput &m_input;
    const ServiceSettings &m_services;
    const QueryProgress &m_progress;
    QueryRun m_run;
};

} // namespace

StopLists readStopLists()
{
    return {workLines("stop.txt"), workLines("stop-url.txt"), workLines("deletestop.txt")};
}

void checkSearchService(const SearchRequest &search, const ServiceSettings &services)
{
    (void)searchAddress(search, services); // fails, naming the key, when the XMLProxy service is not set
}

void checkHeadingsService(const ServiceSettings &services)
{
    // The parser service needs its script's path for the warning removal:
    // without it the harvest would only fail later, on a broken answer.
    if (!builtInHeadings(services))
        services.require(QStringLiteral("headings"), QStringLiteral("parser_script_path"));
}

QueryRun runQuery(const QueryInput &input, const ServiceSettings &services, const QueryProgress &progress)
{
    return Pipeline(input, services, progress).run();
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
