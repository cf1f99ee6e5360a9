// The themes of the headings: grouping the headings of 10 pages of 50
// headings (goal: 20 ms) and of 100 pages of 100 headings (goal: 1 s). The
// headings are 2 to 6 words of one topic, the n-th most frequent of 300
// words about 1/n as often, and every other one holds the topic's two words
// as real headings do ("... пластиковых окон"). Prints the medians.
// Run from the build folder: bench/bench_themes

#include "morphology/morphology.h"
#include "query/themes.h"
#include "textpages.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

const QString dictionary = QStringLiteral(LORVANE_PROGRAM_DIR "/morphology");

QList<SiteHeading> headingsOf(const QStringList &forms, int pages, int perPage)
{
    std::vector<double> weights;
    for (int rank = 1; rank <= 300; ++rank)
        weights.push_back(1.0 / rank);
    std::discrete_distribution<int> rankOf(weights.begin(), weights.end());
    std::uniform_int_distribution<int> length(2, 6);
    std::mt19937 random(11);
    QList<SiteHeading> headings;
    for (int page = 0; page < pages; ++page) {
        const QString site = QStringLiteral("https://site%1.example/").arg(page);
        for (int n = 0; n < perPage; ++n) {
            QStringList words;
            for (int w = length(random); w > 0; --w)
                words << forms[(rankOf(random) * 37) % forms.size()];
            if (n % 2 == 0)
                words << QStringLiteral("пластиковых") << QStringLiteral("окон");
            headings.append({words.join(u' '), site});
        }
    }
    return headings;
}

double medianMs(const QList<SiteHeading> &headings, const Morphology &morphology, int runs, qsizetype *themes)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        const HeadingThemes found = groupHeadings(headings, morphology, {});
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        *themes = found.themes.size() + found.questions.size();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main()
{
    const Morphology morphology(dictionary);
    const QStringList forms = dictionaryForms(dictionary);
    for (const auto &[pages, perPage, goal] : {std::tuple{10, 50, 20}, std::tuple{100, 100, 1000}}) {
        qsizetype themes = 0;
        const double ms = medianMs(headingsOf(forms, pages, perPage), morphology, pages == 10 ? 21 : 5, &themes);
        std::printf("%3d pages x %3d headings: %7.1f ms, %lld themes and questions (goal: at most %d ms)\n", pages,
                    perPage, ms, qlonglong(themes), goal);
    }
    return 0;
}
