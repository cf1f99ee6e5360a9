// Runs the whole "Скачать" against a local HTTPS search and parser service
// with the test fixture (10 results, 30 highlighted words, 8 sites of
// headings) and the real lemmatiser, and prints the median time.
// Run from the build folder: QT_QPA_PLATFORM=offscreen bench/bench_download

#include "downloadfixture.h"
#include "createforms.h"
#include "testwindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    DownloadFixture fixture;
    std::vector<double> times;
    for (int run = 0; run < 9; ++run) {
        QElapsedTimer timer;
        timer.start();
        headingsUi().Button1->click();
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (statusText() != QStringLiteral("Выполнено"))
            qFatal("the harvest did not complete");
    }
    std::sort(times.begin(), times.end());
    std::printf("Download (search, 2 lemmatisations, headings): median %.0f ms (goal: at most 1000 ms)\n",
                times[times.size() / 2]);
    return 0;
}
