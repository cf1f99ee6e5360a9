// Picks keys from a 100,000-row table into a key list of 50,000 lines
// ("Добавить в ключи") and prints the median time.
// Run from the build folder: QT_QPA_PLATFORM=offscreen bench/bench_pick

#include "seams/dialogs.h"
#include "settings/folders.h"
#include "testwindows.h"
#include "windows/createforms.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir program, work;
    folders() = {program.path(), work.path(), program.path()};
    Dialogs::setScripted(true);
    createForms();
    GridModel &grid = importGrid();
    {
        // The batch ends with this block, so the filling is over before the first click is timed.
        GridModel::Batch batch(grid);
        grid.setColCount(3);
        // One row more than there are keys: the loop fills rows 1 to 100,000 and leaves row 0
        // alone.
        grid.setRowCount(100001);
        for (int r = 1; r <= 100000; ++r) {
            grid.setCell(1, r, QStringLiteral("купить пластиковые окна %1").arg(r));
            grid.setCell(2, r, QString::number(r % 100));
        }
    }
    QString existing;
    // The even numbers 0 to 99,998, so about half of the table's keys are in the list already: the
    // key of row 4 is there, that of row 5 is not.
    for (int i = 0; i < 50000; ++i)
        existing += QStringLiteral("купить пластиковые окна %1\n").arg(i * 2);

    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        // Puts the same 50,000 keys back, so that no run works on the list the run before it left.
        // Done before the timer starts, it is not counted.
        mainUi().Memo1->setPlainText(existing);
        QElapsedTimer timer;
        timer.start();
        importUi().Button2->click();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("Pick, 100000 rows into 50000 keys: median %.0f ms (goal: at most 300 ms), %lld lines after\n",
                times[times.size() / 2], static_cast<long long>(mainUi().Memo1->blockCount()));
    destroyForms();
    return 0;
}
