// The built-in headings harvest: 10 pages of about 200 KB each served on
// loopback, fetched and parsed; prints the median time.
// Run from the build folder: QT_QPA_PLATFORM=offscreen bench/bench_pages

#include "folders.h"
#include "harvest.h"
#include "httpsserver.h"
#include "pages.h"
#include "textfile.h"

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
    folders() = {program.path(), work.path()};
    HttpsServer server;
    server.writeServices(program.path(), "");
    QByteArray page = "<html><head><title>Окна</title></head><body>";
    for (int i = 0; page.size() < 200 * 1024; ++i)
        page += QStringLiteral("<h%1>Заголовок %2</h%1><p>Текст абзаца про пластиковые окна, номер %2. </p>"
                               "<div><span>вложенный</span> текст</div>")
                    .arg(2 + i % 3)
                    .arg(i)
                    .toUtf8();
    page += "</body></html>";
    QStringList urls;
    for (int i = 0; i < 10; ++i) {
        const QByteArray path = "/page" + QByteArray::number(i);
        server.answer(path, {page, "text/html; charset=utf-8"});
        urls << server.base() + QString::fromLatin1(path);
    }
    std::vector<double> times;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QList<Page> pages = fetchPages(urls, serviceSettings().network(), [](int, int) {});
        const QList<QStringList> sites = pageHeadings(pages);
        writeFileBytes(work.filePath(QStringLiteral("h2-h3.xml")), headingsDocument(sites));
        times.push_back(timer.nsecsElapsed() / 1e6);
        for (const Page &page : pages) {
            if (!page.failure.isEmpty())
                qFatal("%s", qPrintable(page.failure));
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("Built-in headings harvest, 10 pages of %lld KB: median %.0f ms (goal: at most 300 ms)\n",
                static_cast<long long>(page.size() / 1024), times[times.size() / 2]);
    return 0;
}
