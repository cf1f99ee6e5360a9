#include "query/analysis.h"

#include "morphology/morphology.h"
#include "oncores.h"
#include "settings/folders.h"
#include "text/textlist.h"
#include "text/wholenumber.h"
#include "text/words.h"
#include "web/maintext.h"

#include <QUrl>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

template <typename Number>
double median(QList<Number> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? double(values[middle]) : (double(values[middle - 1]) + double(values[middle])) / 2;
}

} // namespace

qint64 roundHalfUp(double value)
{
    return qint64(std::floor(value + 0.5));
}

QString russianDecimal(double value, int decimals)
{
    return QString::number(value, 'f', decimals).replace(u'.', u',');
}

PageFigures pageFigures(const QString &url, const PageText &text,
                        const std::function<QString(const QString &word)> &firstLemma)
{
    PageFigures figures{url, charactersWithoutSpaces(text.mainText), 0, text.h2, text.h3, {}};
    const QStringList words = analyserWords(text.mainText);
    figures.words = words.size();
    for (const QString &word : words)
        ++figures.lemmas[firstLemma(word)];
    return figures;
}

namespace {

// A word's first lemma; a text repeats its words, so each spelling is looked up once.
std::function<QString(const QString &word)> rememberingFirstLemma(const Morphology &morphology)
{
    return [&morphology, known = QHash<QString, QString>()](const QString &word) mutable {
        auto found = known.constFind(word);
        if (found == known.constEnd())
            found = known.insert(word, firstLemma(morphology, word));
        return *found;
    };
}

} // namespace

CompetitorAnalysis analysePages(const QList<Page> &pages, const Morphology &morphology)
{
    const QList<PageFigures> figures = onCores<PageFigures>(pages.size(), [&](qsizetype i) {
        const Page &page = pages[i];
        return page.read ? pageFigures(page.url, page.text, rememberingFirstLemma(morphology)) : PageFigures();
    });
    CompetitorAnalysis analysis;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (pages[i].read)
            analysis.pages << figures[i];
        else
            analysis.failures << pages[i].failure;
    }
    return analysis;
}

const Morphology &programMorphology()
{
    static std::unique_ptr<Morphology> morphology;
    static QString folder;
    const QString wanted = folders().binaryFile(QStringLiteral("morphology"));
    if (!morphology || folder != wanted) {
        morphology = std::make_unique<Morphology>(wanted);
        folder = wanted;
    }
    return *morphology;
}

SizeSummary sizeSummary(const CompetitorAnalysis &analysis)
{
    QList<qint64> sizes;
    for (const PageFigures &page : analysis.pages) {
        if (page.hasText())
            sizes << page.characters;
    }
    if (sizes.isEmpty())
        return {};
    SizeSummary summary;
    summary.pages = int(sizes.size());
    summary.median = roundHalfUp(median(sizes));
    summary.smallest = *std::min_element(sizes.cbegin(), sizes.cend());
    summary.largest = *std::max_element(sizes.cbegin(), sizes.cend());
    summary.suggested = std::max<qint64>(500, roundHalfUp(double(summary.median) / 500) * 500);
    return summary;
}

QList<WordUse> wordUse(const CompetitorAnalysis &analysis, const QStringList &wordList, qint64 size)
{
    QList<WordUse> uses;
    for (const QString &word : wordList) {
        WordUse use{word, 0, 0};
        QList<double> densities;
        for (const PageFigures &page : analysis.pages) {
            if (!page.hasText())
                continue;
            const int count = page.lemmas.value(lemmaSpelling(word));
            use.pagesWith += count > 0 ? 1 : 0;
            densities << double(count) / double(page.characters);
        }
        use.medianDensity = median(densities);
        uses << use;
    }
    std::stable_sort(uses.begin(), uses.end(), [size](const WordUse &a, const WordUse &b) {
        if (a.pagesWith != b.pagesWith)
            return a.pagesWith > b.pagesWith;
        if (a.recommended(size) != b.recommended(size))
            return a.recommended(size) > b.recommended(size);
        return TextList::compare(a.word, b.word) < 0;
    });
    return uses;
}

int pagesWithText(const CompetitorAnalysis &analysis)
{
    return int(std::count_if(analysis.pages.cbegin(), analysis.pages.cend(),
                             [](const PageFigures &page) { return page.hasText(); }));
}

QStringList konkurentyLines(const CompetitorAnalysis &analysis)
{
    QStringList lines;
    for (const PageFigures &page : analysis.pages) {
        lines << (page.hasText() ? QStringLiteral("%1 — %2 знаков без пробелов").arg(page.url).arg(page.characters)
                                 : QStringLiteral("%1 — нет текста").arg(page.url));
    }
    return lines;
}

QStringList vhozhdeniyaLines(const CompetitorAnalysis &analysis, const QStringList &wordList, const QString &sizeText)
{
    const std::optional<int> size = parseWholeNumber(sizeText);
    QStringList lines;
    if (!size)
        return lines;
    for (const WordUse &use : wordUse(analysis, wordList, *size)) {
        if (use.recommended(*size) >= 1)
            lines << QStringLiteral("%1 — %2").arg(use.word).arg(use.recommended(*size));
    }
    return lines;
}
