// Prints the morphology's figures: the dictionary's loading time, the words a
// second it analyses on 100,000 distinct words, and the median time of
// Lemmatize (the bridge to mystem.exe) on 1,000 words.
// Run from the build folder: bench/bench_lemmatize

#include "blocking/blocking.h"
#include "morphology/dawg.h"
#include "morphology/lemmatiser.h"
#include "morphology/morphology.h"
#include "settings/folders.h"
#include "text/textfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

const QString dictionary = QStringLiteral(LORVANE_PROGRAM_DIR "/morphology");

// Word forms of the dictionary, evenly spread over its keys.
QStringList dictionaryForms(int count)
{
    QFile file(dictionary + QStringLiteral("/words.dawg"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no words.dawg in %s", qPrintable(dictionary));
    const QByteArray bytes = file.readAll();
    Dawg words;
    if (!words.load(bytes))
        qFatal("words.dawg does not load");
    QStringList all;
    // Holds the previous key's form. Only neighbours are compared, so forms come out distinct only
    // while keys of one form are listed one after another.
    QByteArray last;
    const bool whole = words.listAll([&](QByteArrayView key) {
        // The form is the part of the key before the first 0x01 byte. A key without that byte
        // gives indexOf -1, which max turns into 0, so its form is empty.
        const QByteArray form = key.first(std::max<qsizetype>(key.indexOf('\x01'), 0)).toByteArray();
        if (form != last)
            all << decodeAnsi(form);
        last = form;
        return true;
    });
    // The callback always returns true, so a false result comes from the listing itself and not
    // from an early stop.
    if (!whole)
        qFatal("words.dawg is corrupted");
    QStringList sample;
    // Picks at equal steps: with 300,000 forms and a count of 1,000, i = 2 takes index 600. The
    // cast comes first so that the product is computed in 64 bits. With fewer forms than count,
    // some repeat.
    for (int i = 0; i < count; ++i)
        sample << all[qsizetype(i) * all.size() / count];
    return sample;
}

// Takes a copy, so the caller's order stays as it was. The values must not be empty; of 7 sorted
// values it returns index 3, the middle one.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);

    std::vector<double> loads;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Built anew in each run, so the constructor is what gets timed; the object is destroyed
        // after the time is taken.
        const Morphology morphology(dictionary);
        loads.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("Dictionary load: median %.1f ms (goal: at most 30 ms)\n", median(loads));

    const QStringList forms = dictionaryForms(100000);
    const Morphology morphology(dictionary);
    std::vector<double> rates;
    qsizetype known = 0;
    for (int run = 0; run < 3; ++run) {
        // Reset so that the printed count is that of one pass, not the sum of three.
        known = 0;
        QElapsedTimer timer;
        timer.start();
        for (const QString &form : forms)
            known += morphology.lemmas(form).isEmpty() ? 0 : 1;
        rates.push_back(forms.size() / (timer.nsecsElapsed() / 1e9));
    }
    std::printf("Analysis, %lld distinct words: median %.0f words/s, %lld with lemmas (goal: at least 500000)\n",
                static_cast<long long>(forms.size()), median(rates), static_cast<long long>(known));

    QTemporaryDir work;
    folders().programDir = QStringLiteral(LORVANE_PROGRAM_DIR);
    folders().binaryDir = QStringLiteral(LORVANE_PROGRAM_DIR);
    folders().workDir = work.path();
    const QStringList thousand = dictionaryForms(1000);
    std::vector<double> times;
    for (int run = 0; run < 9; ++run) {
        QElapsedTimer timer;
        timer.start();
        const TextList lemmas = Lemmatize(thousand);
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (lemmas.isEmpty())
            qFatal("no lemmas");
    }
    std::printf("Lemmatize, 1000 words: median %.1f ms (goal: at most 100 ms)\n", median(times));
    return 0;
}
