#include "querybrief.h"

#include "analysis.h"
#include "brief.h"
#include "error.h"
#include "folders.h"
#include "harvest.h"
#include "httpclient.h"
#include "kodirovka.h"
#include "words.h"

#include <QSet>

namespace {

QStringList workLines(const char *name)
{
    return readTextFile(folders().workFile(QString::fromLatin1(name))).lines;
}

// The search answer's results; an answer that is an error of the search service fails.
SearchResults searchResults(const QString &query, const ServiceSettings &services, const ProgramSettings &settings)
{
    const SearchRequest request{.query = query, .viaXmlProxy = settings.galka, .userAddress = settings.xml};
    const QString address = searchAddress(request, services);
    const QByteArray answer =
        searchAnswerFile(namingHost(address, [&] { return fetchSearchAnswer(address, services.network()); }));
    const QStringList errors = elementTexts(answer, QStringLiteral("error"));
    if (!errors.isEmpty())
        throw Error(hostOf(address) + QStringLiteral(": служба поиска ответила: ") + errors.first().simplified());
    return readSearchAnswer(answer);
}

QStringList headingLinesOf(const QStringList &urls, const ServiceSettings &services, const QList<Page> &pages,
                           const StageReport &stage)
{
    if (builtInHeadings(services))
        return headingLines(urls, headingsOfAddresses(urls, pages));
    stage(QStringLiteral("заголовки"));
    const QString base = services.value(QStringLiteral("headings"), QStringLiteral("parser_base"));
    const QString scriptPath = services.require(QStringLiteral("headings"), QStringLiteral("parser_script_path"));
    const QByteArray answer = namingHost(base, [&] { return fetchHeadingsAnswer(base, urls, services.network()); });
    QStringList lines;
    walkHeadings(loadXmlDocument(withoutServerWarning(answer, scriptPath)), urls, lines);
    return lines;
}

} // namespace

QStringList planLines(QStringList headingLines, const QStringList &urls, const QStringList &stopPhrases)
{
    // The labels are known before the stop phrases may change them.
    QSet<QString> labels;
    for (const QString &url : urls)
        labels.insert(QString(url).remove(u'\t'));
    QList<bool> isLabel;
    for (const QString &line : headingLines)
        isLabel << labels.contains(line);
    cleanHeadings(headingLines, stopPhrases);

    QStringList plan;
    QSet<QString> seen;
    for (qsizetype i = 0; i < headingLines.size(); ++i) {
        const QString &line = headingLines[i];
        if (!isLabel[i] && !line.isEmpty() && !seen.contains(line.toCaseFolded())) {
            seen.insert(line.toCaseFolded());
            plan << line;
        }
    }
    return plan;
}

QueryBrief makeQueryBrief(const QString &query, const ServiceSettings &services, const ProgramSettings &settings,
                          const StageReport &stage)
{
    stage(QStringLiteral("поиск"));
    const SearchResults results = searchResults(query, services, settings);

    stage(QStringLiteral("леммы"));
    const Morphology &morphology = programMorphology();
    TextList highlighted = TextList::sortedUnique();
    highlighted.addAll(results.highlighted);
    const QStringList wordList = withoutStopEntries(
        highlightedLemmas(highlighted, {}, false,
                          [&](const QStringList &words) { return lemmatizeInProcess(words, morphology); }),
        workLines("stop.txt"));

    const QStringList urls = filterUrls(results.urls, workLines("stop-url.txt"));
    const QList<Page> pages = fetchResultPages(urls, services, settings.konkurenty, [&](int finished, int total) {
        stage(QStringLiteral("страницы %1/%2").arg(finished).arg(total));
    });
    const QStringList plan = planLines(headingLinesOf(urls, services, pages, stage), urls, workLines("deletestop.txt"));

    CompetitorAnalysis analysis;
    QString textSize = QStringLiteral("1000");
    if (settings.konkurenty) {
        stage(QStringLiteral("анализ"));
        analysis = analysePages(pages, morphology);
        if (!analysis.pages.isEmpty())
            textSize = QString::number(sizeSummary(analysis).suggested);
    }

    stage(QStringLiteral("ТЗ"));
    const TextFile templ = readTextFile(folders().workFile(QStringLiteral("tz.txt")));
    const QStringList lines = fillBrief(templ.lines, {.wordList = wordList,
                                                      .sources = urls,
                                                      .plan = plan,
                                                      .textSize = textSize,
                                                      .title = query,
                                                      .keyPhrases = {query},
                                                      .requirements = {},
                                                      .competitors = konkurentyLines(analysis),
                                                      .occurrences = vhozhdeniyaLines(analysis, wordList, textSize)});
    return {lines, templ.encoding};
}
