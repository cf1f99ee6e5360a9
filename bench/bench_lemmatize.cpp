// Prints the median time of Lemmatize on 1,000 words and the analyser's words
// per second on 100,000 words, the dictionary's loading time left out.
// Run from the build folder: bench/bench_lemmatize

#include "folders.h"
#include "kodirovka.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {

// Dictionary words (the entries of ru_RU.dic without their flags), evenly spread.
QStringList dictionaryWords(int count)
{
    QFile dic(QStringLiteral("/usr/share/hunspell/ru_RU.dic"));
    if (!dic.open(QIODevice::ReadOnly))
        qFatal("ru_RU.dic not found");
    QStringList all;
    QTextStream in(&dic);
    in.readLine(); // the entry count
    while (!in.atEnd())
        all << in.readLine().section(u'/', 0, 0);
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << all[qsizetype(i) * all.size() / count];
    return words;
}

double analyserSeconds(const QString &analyser, const QString &dir, const QStringList &words)
{
    const QString in = dir + QStringLiteral("/bench-in.txt");
    QFile file(in);
    file.open(QIODevice::WriteOnly);
    file.write(words.join(u'\n').toUtf8());
    file.close();
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(analyser, {QStringLiteral("-n"), QStringLiteral("-e"), QStringLiteral("utf-8"), in,
                                 dir + QStringLiteral("/bench-out.txt")});
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    folders().programDir = QStringLiteral(LORVANE_PROGRAM_DIR);
    folders().workDir = work.path();

    const QStringList thousand = dictionaryWords(1000);
    std::vector<double> times;
    for (int run = 0; run < 9; ++run) {
        QElapsedTimer timer;
        timer.start();
        const TextList lemmas = Lemmatize(thousand);
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (lemmas.isEmpty())
            qFatal("no lemmas");
    }
    std::sort(times.begin(), times.end());
    std::printf("Lemmatize, 1000 words: median %.1f ms (goal: at most 300 ms)\n", times[times.size() / 2]);

    const QString analyser = folders().programFile(QStringLiteral("mystem.exe"));
    QStringList many;
    const QStringList vocabulary = dictionaryWords(10000);
    for (int i = 0; i < 100000; ++i)
        many << vocabulary[(qsizetype(i) * 7919) % vocabulary.size()];
    const double load = analyserSeconds(analyser, work.path(), {QStringLiteral("окно")});
    const double full = analyserSeconds(analyser, work.path(), many);
    std::printf("Analyser, 100000 words: %.0f words/s after %.0f ms of dictionary loading (goal: at least 50000)\n",
                100000 / std::max(full - load, 1e-6), load * 1000);
    return 0;
}
