// Pages made to be costly, each of about 5 MiB (the most a page may have):
// formatting elements rebuilt for every text, headings nested around the
// text, a hundred thousand links, nesting a hundred thousand deep, two
// hundred thousand paragraphs, one attribute of 5 MiB, a hundred thousand
// table cells, lists nested deep, an unclosed comment and an unclosed
// script. Prints for each the time and the peak memory above the process at
// rest of reading the page and its analysis (main text, headings, labels,
// words, terms), and the same for four of them read at once.
// Run from the build folder: bench/bench_hostile
// (each case runs in a process of its own, so that its peak is its own).

#include "hostilepages.h"
#include "morphology/morphology.h"
#include "query/analysis.h"
#include "query/terms.h"
#include "text/words.h"
#include "web/maintext.h"
#include "web/pages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>

namespace {

const QString dictionary = QStringLiteral(LORVANE_PROGRAM_DIR "/morphology");

// The process's resident memory now and at its highest, in KiB.
qint64 memoryKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Reads and analyses the pages of the cases named (all at once), and prints one line.
int runCases(const QList<int> &cases)
{
    const Morphology morphology(dictionary);
    QStringList urls;
    std::vector<HttpResult> answers;
    QStringList names;
    for (const int c : cases) {
        const HostilePage page = hostilePage(c);
        names << page.name;
        urls << QStringLiteral("https://hostile.example/%1").arg(c);
        answers.push_back({HttpAnswer{page.html, "text/html; charset=utf-8", QString()}, QString()});
    }
    const qint64 atRest = memoryKiB("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    const QList<Page> pages = readPages(urls, answers);
    const CompetitorAnalysis analysis = analysePages(pages, morphology);
    const qsizetype terms = topTerms(analysis, {}).size();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const qint64 peak = memoryKiB("VmHWM:") - atRest;
    qint64 characters = 0;
    QStringList notes;
    for (const Page &page : pages) {
        characters += page.read ? charactersWithoutSpaces(page.text.mainText) : 0;
        if (!page.failure.isEmpty())
            notes << page.failure;
        if (page.read && page.text.cut)
            notes << QStringLiteral("прочитана не вся");
    }
    std::printf("%-32s %7.0f ms %6lld MiB above rest; main text %lld characters, %lld terms%s\n",
                qPrintable(names.join(QStringLiteral(" + "))), ms, peak / 1024, characters, qlonglong(terms),
                notes.isEmpty() ? "" : qPrintable(u"; "_qs + notes.join(u"; "_qs)));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 2 && args[1] == u"--cases") {
        QList<int> cases;
        for (const QString &c : args[2].split(u','))
            cases << c.toInt();
        return runCases(cases);
    }
    std::printf(
        "Each page about 5 MiB; goal: at most 1000 ms and 200 MiB above rest a page, 600 MiB for four at once\n");
    std::fflush(stdout);
    const auto run = [&](const QString &cases) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--cases"), cases});
        child.waitForFinished(-1);
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            std::printf("case %s failed\n", qPrintable(cases));
        std::fflush(stdout);
    };
    for (int c = 0; c < hostilePageCount; ++c)
        run(QString::number(c));
    run(QStringLiteral("0,1,2,3"));
    return 0;
}
