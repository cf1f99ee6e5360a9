// The result pages: 10 pages of about 200 KB each, of varied Russian words,
// served on loopback. Prints the median time of the built-in headings
// harvest (fetched and read) and of the competitor analysis of the same
// pages beyond the fetching (parsed, main text, lemmas, counts, the terms of
// the pages and their titles and descriptions).
// Run from the build folder: QT_QPA_PLATFORM=offscreen bench/bench_pages

#include "blocking/blocking.h"
#include "httpsserver.h"
#include "morphology/morphology.h"
#include "query/analysis.h"
#include "query/harvest.h"
#include "query/terms.h"
#include "settings/folders.h"
#include "text/textfile.h"
#include "textpages.h"
#include "web/pages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The pages are made from the forms of the same dictionary that Morphology later analyses them
// with.
const QString dictionary = QStringLiteral(LORVANE_PROGRAM_DIR "/morphology");

// Sorts its own copy. It needs at least one value; with the 7 runs used here it returns the fourth
// smallest.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir program, work;
    folders() = {program.path(), work.path(), program.path()};
    HttpsServer server;
    server.writeServices(program.path(), "");
    const QStringList forms = dictionaryForms(dictionary);
    QStringList urls;
    QList<QByteArray> bodies;
    for (int i = 0; i < 10; ++i) {
        const QByteArray path = "/page" + QByteArray::number(i);
        bodies << textPage(forms, i, 200 * 1024);
        server.answer(path, {bodies.last(), "text/html; charset=utf-8"});
        urls << server.base() + QString::fromLatin1(path);
    }

    std::vector<double> harvest;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QList<Page> pages =
            readPages(urls, httpGetAll(pageRequests(urls), serviceSettings().network(), pagesAtOnce));
        writeFileBytes(work.filePath(QStringLiteral("h2-h3.xml")), headingsDocument(headingsOfAddresses(urls, pages)));
        harvest.push_back(timer.nsecsElapsed() / 1e6);
        for (const Page &page : pages) {
            if (!page.failure.isEmpty())
                qFatal("%s", qPrintable(page.failure));
        }
    }
    std::printf("Built-in headings harvest, 10 pages of %lld KB: median %.0f ms (goal: at most 300 ms)\n",
                static_cast<long long>(bodies.first().size() / 1024), median(harvest));

    const Morphology morphology(dictionary);
    const auto analyse = [&](const QList<QByteArray> &pages, const char *what) {
        std::vector<double> times;
        qint64 words = 0, terms = 0;
        int titles = 0;
        for (int run = 0; run < 7; ++run) {
            QElapsedTimer timer;
            timer.start();
            std::vector<HttpResult> answers;
            for (const QByteArray &body : pages)
                answers.push_back({HttpAnswer{body, "text/html; charset=utf-8", QString()}, QString()});
            const CompetitorAnalysis result = analysePages(readPages(urls, answers), morphology);
            terms = topTerms(result, {}).size();
            titles = pagesLabels(result).title.pages;
            times.push_back(timer.nsecsElapsed() / 1e6);
            words = 0;
            for (const PageFigures &figures : result.pages)
                words += figures.words;
        }
        std::printf("Competitor analysis of the 10 pages%s (%lld words; %lld terms, %d titles) beyond the "
                    "fetching: median %.0f ms (goal: at most 150 ms)\n",
                    what, static_cast<long long>(words), static_cast<long long>(terms), titles, median(times));
    };
    // The first line keeps the words it had before the pages of one topic came, so its figure can be followed.
    analyse(bodies, "");
    QList<QByteArray> oneTopic;
    for (int i = 0; i < 10; ++i)
        oneTopic << textPage(forms, i, 200 * 1024, true);
    analyse(oneTopic, " of one topic");
    return 0;
}
