// How close the program's page size comes to the size of the article a
// person marked on the same page: each page of a main-text benchmark folder
// (html/ID.html.gz and ground-truth.json with each ID's "articleBody") goes
// through readPage() and pageFigures(), and its characters without spaces
// are divided by those of the marked article.
//
// Usage: bench/bench_maintext [FOLDER [--pages | --show ID]]
// (FOLDER defaults to the folder given at build time). --pages lists each
// page's ratio, --show prints one page's main text beside its marked text.
// Prints the median ratio, the shares of pages within ±20 % and ±50 % and
// below 0.5×, and for 1,000 random groups of 10 pages (fixed seed) the
// median ratio of the group medians and the share of groups within ±20 %.
// A page read with no main text is left out of its group's median, as the
// competitor analysis leaves it out.

#include "query/analysis.h"
#include "web/pages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <vector>
#include <zlib.h>

namespace {

QByteArray gunzip(const QByteArray &packed)
{
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return {};
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.data()));
    stream.avail_in = uInt(packed.size());
    QByteArray out;
    char buffer[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? out : QByteArray();
}

qint64 withoutSpaces(const QString &text)
{
    PageText page;
    page.mainText = text;
    return pageFigures(QString(), page, [](const QString &word) { return word; }).characters;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double share(const std::vector<double> &ratios, double low, double high)
{
    const auto inside = std::count_if(ratios.cbegin(), ratios.cend(), [&](double r) { return r >= low && r <= high; });
    return 100.0 * double(inside) / double(ratios.size());
}

struct Measured {
    QString id;
    double figure;
    double truth;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(LORVANE_MAINTEXT_DIR);
    QFile truthFile(QDir(folder).filePath(QStringLiteral("ground-truth.json")));
    if (!truthFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_maintext: cannot read %s\n", qPrintable(truthFile.fileName()));
        return 2;
    }
    const QJsonObject truth = QJsonDocument::fromJson(truthFile.readAll()).object();
    if (argc > 3 && QByteArray(argv[2]) == "--show") {
        const QString id = QString::fromLocal8Bit(argv[3]);
        QFile html(QDir(folder).filePath(QStringLiteral("html/%1.html.gz").arg(id)));
        if (!html.open(QIODevice::ReadOnly))
            return 2;
        std::printf("%s\n==== marked\n%s\n", qPrintable(readPage(gunzip(html.readAll()), QByteArray()).mainText),
                    qPrintable(truth.value(id).toObject().value(QStringLiteral("articleBody")).toString()));
        return 0;
    }
    std::vector<Measured> pages;
    for (auto it = truth.begin(); it != truth.end(); ++it) {
        QFile html(QDir(folder).filePath(QStringLiteral("html/%1.html.gz").arg(it.key())));
        if (!html.open(QIODevice::ReadOnly))
            continue;
        const PageText text = readPage(gunzip(html.readAll()), QByteArray());
        const double figure = double(pageFigures(QString(), text, [](const QString &w) { return w; }).characters);
        const double marked =
            double(withoutSpaces(it.value().toObject().value(QStringLiteral("articleBody")).toString()));
        if (marked > 0)
            pages.push_back({it.key(), figure, marked});
    }
    if (pages.empty()) {
        std::fprintf(stderr, "bench_maintext: no pages in %s\n", qPrintable(folder));
        return 2;
    }

    std::vector<double> ratios;
    for (const Measured &page : pages)
        ratios.push_back(page.figure / page.truth);
    const auto below = std::count_if(ratios.cbegin(), ratios.cend(), [](double r) { return r < 0.5; });
    std::printf("pages: %zu\n", pages.size());
    std::printf("median ratio: %.2f\n", median(ratios));
    std::printf("within ±20 %%: %.0f %%\n", share(ratios, 0.8, 1.2));
    std::printf("within ±50 %%: %.0f %%\n", share(ratios, 0.5, 1.5));
    std::printf("below 0.5×: %.0f %% (%lld pages)\n", 100.0 * double(below) / double(ratios.size()), qint64(below));

    QRandomGenerator random(20231);
    std::vector<double> groupRatios;
    for (int group = 0; group < 1000; ++group) {
        std::vector<double> figures, truths;
        std::vector<size_t> drawn;
        while (drawn.size() < 10 && drawn.size() < pages.size()) {
            const size_t pick = random.bounded(quint32(pages.size()));
            if (std::find(drawn.cbegin(), drawn.cend(), pick) != drawn.cend())
                continue;
            drawn.push_back(pick);
            if (pages[pick].figure > 0)
                figures.push_back(pages[pick].figure);
            truths.push_back(pages[pick].truth);
        }
        groupRatios.push_back(median(figures) / median(truths));
    }
    std::printf("10-page groups: median ratio %.2f, within ±20 %%: %.0f %%\n", median(groupRatios),
                share(groupRatios, 0.8, 1.2));

    if (argc > 2 && QByteArray(argv[2]) == "--pages") {
        std::sort(pages.begin(), pages.end(),
                  [](const Measured &a, const Measured &b) { return a.figure / a.truth < b.figure / b.truth; });
        for (const Measured &page : pages)
            std::printf("%.2f %8.0f %8.0f %s\n", page.figure / page.truth, page.figure, page.truth,
                        qPrintable(page.id));
    }
    return 0;
}
