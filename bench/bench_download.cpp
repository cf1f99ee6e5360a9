// Runs the whole "Скачать" against local HTTPS services with the real
// lemmatiser: the test fixture's search and parser answers (10 results, 30
// highlighted words, 8 sites of headings); then with the built-in headings
// harvest and the competitor analysis over 10 local pages of about 200 KB.
// Prints the median time of each, and of a click on a page's "Учитывать" in
// "Анализ конкурентов" until every figure of the window is drawn again.
// Run from the build folder: QT_QPA_PLATFORM=offscreen bench/bench_download

#include "downloadfixture.h"
#include "testwindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double medianOfRuns()
{
    std::vector<double> times;
    for (int run = 0; run < 9; ++run) {
        QElapsedTimer timer;
        timer.start();
        download();
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (statusText() != QStringLiteral("Выполнено"))
            qFatal("the harvest did not complete");
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    DownloadFixture fixture;
    const QString analyser = fixture.dirs.program(QStringLiteral("mystem.exe"));
    QFile::remove(analyser);
    QFile::link(QStringLiteral(LORVANE_PROGRAM_DIR "/mystem.exe"), analyser);
    std::printf("Download (search, 2 lemmatisations, headings service): median %.0f ms (goal: at most 1000 ms)\n",
                medianOfRuns());

    QByteArray page = "<html><body>";
    for (int i = 0; page.size() < 200 * 1024; ++i)
        page += QStringLiteral("<h%1>Заголовок %2</h%1><p>Пластиковые окна от производителя, номер %2: монтаж, "
                               "доставка и цены на окна ПВХ. </p>")
                    .arg(2 + i % 2)
                    .arg(i)
                    .toUtf8();
    QByteArray answer = "<?xml version=\"1.0\" encoding=\"utf-8\"?><yandexsearch><response><results><grouping>";
    for (int i = 0; i < 10; ++i) {
        const QByteArray path = "/page" + QByteArray::number(i);
        fixture.server.answer(path, {page + "</body></html>", "text/html; charset=utf-8"});
        answer += "<group><doc><url>" + fixture.server.base().toUtf8() + path + "</url></doc></group>";
    }
    fixture.server.answer("/search/xml", {answer + "</grouping></results></response></yandexsearch>"});
    fixture.server.writeServices(fixture.dirs.program(),
                                 "[search]\r\nxmlproxy_endpoint=" + fixture.server.base().toUtf8()
                                     + "/search/xml\r\nxmlproxy_user=u\r\nxmlproxy_key=k\r\n");
    settingsUi().CheckBox3->setChecked(true);
    std::printf("Download with the built-in harvest and the competitor analysis of 10 pages of %lld KB: "
                "median %.0f ms (goal: at most 1000 ms)\n",
                static_cast<long long>(page.size() / 1024), medianOfRuns());

    QTest::mouseClick(headingsUi().Button8, Qt::LeftButton);
    QWidget *competitors = competitorsWindow();
    if (!QTest::qWaitForWindowExposed(competitors))
        qFatal("\"Анализ конкурентов\" did not open");
    auto *pages = competitors->findChild<QTableWidget *>(QStringLiteral("pagesTable"));
    QTableWidgetItem *used = pages->item(0, pages->columnCount() - 1);
    std::vector<double> toggles;
    for (int run = 0; run < 20; ++run) {
        QElapsedTimer timer;
        timer.start();
        used->setCheckState(used->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        competitors->repaint(); // the table, the chart and the labels, drawn now
        toggles.push_back(timer.nsecsElapsed() / 1e6);
        used = pages->item(0, pages->columnCount() - 1); // the table is filled anew
    }
    std::sort(toggles.begin(), toggles.end());
    std::printf("A page's \"Учитывать\" clicked, 10 pages, every figure drawn again: median %.1f ms "
                "(goal: at most 100 ms)\n",
                toggles[toggles.size() / 2]);
    return 0;
}
