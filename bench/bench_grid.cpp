// Loads a generated 100,000-row, 5-column CSV into the import grid and prints
// the median load time and the peak memory of the process.
// Run from the build folder: QT_QPA_PLATFORM=offscreen bench/bench_grid

#include "keys/funcProgram.h"
#include "windows/stringgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

// Writes the CSV to a temporary folder, loads it five times into one visible grid, then scrolls
// through the loaded rows. The header and the 99,999 generated lines make up the 100,000 rows. The
// grid is shown before the timing, so that loading and scrolling include the work of a visible
// view.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keys.csv"));
    {
        QByteArray csv = "\"Ключевая фраза\";\"Частотность\";\"Широкая\";\"Точная\";\"Конкуренция\"\r\n";
        for (int i = 1; i < 100000; ++i)
            csv += QStringLiteral("\"купить пластиковые окна %1\";%2;%3;%4;%5\r\n")
                       .arg(i)
                       .arg(i * 7 % 5000)
                       .arg(i * 13 % 9000)
                       .arg(i % 700)
                       .arg(i % 3)
                       .toLocal8Bit();
        // The file closes at the end of this block, so its bytes are written out before the first
        // load.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(csv);
    }

    StringGrid grid;
    grid.resize(769, 337);
    grid.show();
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        LoadCsvToGrid(grid.grid(), path, u';', QStringLiteral("\""));
        QApplication::processEvents(); // the view takes the new rows in
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());

    QElapsedTimer scroll;
    scroll.start();
    QScrollBar *bar = grid.verticalScrollBar();
    for (int step = 0; step < 100; ++step) {
        bar->setValue(bar->maximum() * step / 100);
        // repaint() draws at once, where update() would merge the steps into fewer paints outside
        // the timer.
        grid.viewport()->repaint();
    }
    const double scrollMs = scroll.nsecsElapsed() / 1e6 / 100;

    rusage usage = {};
    // The peak covers the whole life of the process, including building the CSV text and all five
    // loads. Linux gives it in KiB.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("Grid load, 100000 rows x 5 columns: median %.0f ms (goal: at most 1000 ms)\n",
                times[times.size() / 2]);
    std::printf("Peak memory: %.0f MiB (goal: at most 200 MiB)\n", usage.ru_maxrss / 1024.0);
    std::printf("Scrolling: %.2f ms per repaint of the visible rows\n", scrollMs);
    return 0;
}
