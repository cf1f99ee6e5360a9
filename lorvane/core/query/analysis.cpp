/*
 * Turns fetched pages into counted figures and measures a list of words against them.
 * analysePages() first looks up the distinct words of the pages into one table, then works out the
 * figures of the pages in parallel from that table; a page that was not read leaves just its
 * failure text. Size summaries and word use are then computed from the finished analysis, where
 * lineLemmas() and phraseCount() match list entries against the lemmas of the pages. The analysis
 * points to its dictionary and does not own it.
 */
#include "query/analysis.h"

#include "morphology/morphology.h"
#include "oncores.h"
#include "settings/folders.h"
#include "text/shingles.h"
#include "text/textlist.h"
#include "text/wholenumber.h"
#include "text/words.h"
#include "web/maintext.h"

#include <QSet>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <memory>

// Halves go towards positive infinity: 2.5 gives 3, and -2.5 gives -2.
qint64 roundHalfUp(double value)
{
    return qint64(std::floor(value + 0.5));
}

QString russianDecimal(double value, int decimals)
{
    return QString::number(value, 'f', decimals).replace(u'.', u',');
}

namespace {

// Whether anything but white space stands in the text between two words: a
// line end, or a punctuation mark (sentence ends among them).
bool parts(QStringView between)
{
    // Line ends are tested first because isSpace() holds for them too. A plain space or an empty
    // gap does not part two words, ", " does.
    return std::any_of(between.cbegin(), between.cend(),
                       [](QChar c) { return c == u'\n' || c == u'\r' || !(c.isSpace() || c == QChar::Nbsp); });
}

} // namespace

WordReading readWord(const Morphology &morphology, const QString &word)
{
    QByteArray tag;
    const QString lemma = firstLemma(morphology, word, &tag);
    // The tag is empty when the dictionary has no analysis, so an unknown word is not taken for a
    // function word.
    return {lemma, !tag.isEmpty() && isFunctionWord(tag)};
}

ContentWords::ContentWords(const QStringList &stopWords)
{
    // Entries are respelled but not reduced to a lemma, which is why contains() tries both the
    // lemma and the written word: "окно" stops the forms with that lemma, "окна" stops that
    // spelling.
    for (const QString &entry : stopWords)
        m_stops.insert(lemmaSpelling(entry.trimmed()));
}

bool ContentWords::contains(const QString &word, const WordReading &reading) const
{
    return !reading.function && word.size() > 1
           && std::none_of(word.cbegin(), word.cend(), [](QChar c) { return c.isDigit(); })
           && !m_stops.contains(reading.lemma) && !m_stops.contains(lemmaSpelling(word));
}

// Works with any reader, so the caller decides whether words come from a table or straight from
// the dictionary.
PageFigures pageFigures(const QString &url, const PageText &text, const WordReader &read, const QStringList &stopWords)
{
    const ContentWords contentWords(stopWords);
    const auto isContent = [&](const QString &word, const WordReading &reading) {
        return contentWords.contains(word, reading);
    };

    PageFigures figures;
    figures.url = url;
    figures.characters = charactersWithoutSpaces(text.mainText);
    figures.h2 = text.h2;
    figures.h3 = text.h3;
    qsizetype previousEnd = 0;
    forEachAnalyserWord(text.mainText, [&](qsizetype start, qsizetype length) {
        const QString word = plainWord(QStringView(text.mainText).sliced(start, length));
        const WordReading reading = read(word);
        // Function words and stop words are counted too, so this count equals the number of
        // entries in figures.text with that lemma; phraseCount() relies on that.
        ++figures.lemmas[reading.lemma];
        // Must be worked out before the append below: the empty list is what marks the first word,
        // which counts as parted.
        const bool parted =
            figures.text.isEmpty() || parts(QStringView(text.mainText).sliced(previousEnd, start - previousEnd));
        figures.text.append({reading.lemma, word, isContent(word, reading), parted});
        previousEnd = start + length;
    });
    figures.words = figures.text.size();
    QStringList written;
    written.reserve(figures.text.size());
    for (const PageWord &word : std::as_const(figures.text))
        written << word.written;
    // Shingles are built from the words as written, not from their lemmas, so another form of a
    // word makes another shingle.
    figures.shingles = shingleSet(written);
    for (const QString &heading : text.mainHeadings) {
        QStringList lemmas;
        for (const QString &word : analyserWords(heading))
            lemmas << read(word).lemma;
        figures.headingLemmas << lemmas;
    }
    // Unlike the heading lemmas above, which keep repeats and function words, these are content
    // lemmas, once each, in order of first appearance.
    const auto contentLemmas = [&](const QString &label) {
        QStringList lemmas;
        for (const QString &word : analyserWords(label)) {
            const WordReading reading = read(word);
            if (isContent(word, reading) && !lemmas.contains(reading.lemma))
                lemmas << reading.lemma;
        }
        return lemmas;
    };
    figures.cut = text.cut;
    figures.title = text.title;
    figures.description = text.description;
    figures.h1 = text.h1;
    figures.titleLemmas = contentLemmas(text.title);
    figures.descriptionLemmas = contentLemmas(text.description);
    return figures;
}

namespace {

// The distinct words a page gives the analysis: its main text's, its title's and its description's.
QSet<QString> wordsOfPage(const PageText &text)
{
    QSet<QString> words;
    for (const QString *part : {&text.mainText, &text.title, &text.description})
        forEachAnalyserWord(*part, [&](qsizetype start, qsizetype length) {
            words.insert(plainWord(QStringView(*part).sliced(start, length)));
        });
    return words;
}

// How the dictionary reads every word of the pages, each spelling looked up
// once on the machine's cores: pages of one topic share most of their words.
QHash<QString, WordReading> readWords(const QList<Page> &pages, const Morphology &morphology)
{
    const QList<QSet<QString>> ofPages = onCores<QSet<QString>>(
        pages.size(), [&](qsizetype i) { return pages[i].read ? wordsOfPage(pages[i].text) : QSet<QString>(); });
    QSet<QString> distinct;
    for (const QSet<QString> &words : ofPages)
        distinct.unite(words);
    // Fixes an order for the set's words, so that an index means the same word in the chunks and
    // in the table.
    const QStringList words(distinct.cbegin(), distinct.cend());
    constexpr qsizetype chunk = 512;
    // The chunk count rounds up: 1000 words make 2 chunks, the second of 488, and no words make
    // none. Word 700 is then found in chunk 1 at place 188.
    const QList<QList<WordReading>> readings =
        onCores<QList<WordReading>>((words.size() + chunk - 1) / chunk, [&](qsizetype c) {
            QList<WordReading> read;
            for (qsizetype i = c * chunk; i < std::min(words.size(), (c + 1) * chunk); ++i)
                read.append(readWord(morphology, words[i]));
            return read;
        });
    QHash<QString, WordReading> table;
    table.reserve(words.size());
    for (qsizetype i = 0; i < words.size(); ++i)
        table.insert(words[i], readings[i / chunk][i % chunk]);
    return table;
}

} // namespace

CompetitorAnalysis analysePages(const QList<Page> &pages, const Morphology &morphology, const QStringList &stopWords)
{
    const QHash<QString, WordReading> readings = readWords(pages, morphology);
    const WordReader read = [&](const QString &word) {
        const auto found = readings.constFind(word);
        // A word the table lacks stands as its own lemma, without a dictionary lookup. The lookup
        // changes nothing in the table, so the parallel page tasks can share it.
        return found != readings.constEnd() ? *found : WordReading(lemmaSpelling(word));
    };
    // A page that was not read still gets an empty entry, which keeps figures[i] in step with
    // pages[i] for the loop below.
    const QList<PageFigures> figures = onCores<PageFigures>(pages.size(), [&](qsizetype i) {
        const Page &page = pages[i];
        return page.read ? pageFigures(page.url, page.text, read, stopWords) : PageFigures();
    });
    CompetitorAnalysis analysis;
    // Only the address is kept, so the dictionary must outlive the analysis.
    analysis.morphology = &morphology;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (pages[i].read)
            analysis.pages << figures[i];
        else
            analysis.failures << pages[i].failure;
    }
    return analysis;
}

QStringList lineLemmas(const CompetitorAnalysis &analysis, const QString &line)
{
    const QStringList words = analyserWords(line);
    // A single word goes through listLemma(), which prefers the word itself when it is a lemma. A
    // line without words also ends here, so the result has at least one entry.
    if (words.size() <= 1)
        return {analysis.morphology ? listLemma(*analysis.morphology, line) : lemmaSpelling(line.trimmed())};
    QStringList lemmas;
    for (const QString &word : words)
        lemmas << (analysis.morphology ? firstLemma(*analysis.morphology, word) : lemmaSpelling(word));
    return lemmas;
}

// Needs at least one lemma, since an empty match would not move i forward. Punctuation between the
// words does not prevent a match.
int phraseCount(const PageFigures &page, const QStringList &lemmas)
{
    if (lemmas.size() == 1)
        return page.lemmas.value(lemmas.first());
    int count = 0;
    // Negative when the page has fewer words than the phrase, so the loop does not run; otherwise
    // it keeps i + matched inside the text.
    const qsizetype last = page.text.size() - lemmas.size();
    for (qsizetype i = 0; i <= last;) {
        qsizetype matched = 0;
        while (matched < lemmas.size() && page.text[i + matched].lemma == lemmas[matched])
            ++matched;
        if (matched == lemmas.size()) {
            ++count;
            // Matches do not overlap: "a b a" is found once in "a b a b a".
            i += matched;
        } else {
            ++i;
        }
    }
    return count;
}

// The reference holds until a call finds another folder and replaces the dictionary. If loading
// throws, the earlier dictionary and folder stay as they were, and the next call tries again.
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
    // Rounds to the nearest 500 and gives at least 500: a median of 1749 suggests 1500, 1750
    // suggests 2000, and 200 suggests 500.
    summary.suggested = std::max<qint64>(500, roundHalfUp(double(summary.median) / 500) * 500);
    return summary;
}

CountRange countRange(qint64 recommended)
{
    // Roughly 30% either way, rounded outwards: 5 gives 3 to 7. The limits keep small values
    // usable: 1 gives 1 to 2, and 0 gives 1 to 1.
    return {std::max<qint64>(1, qint64(std::floor(0.7 * double(recommended)))),
            std::max<qint64>(recommended + 1, qint64(std::ceil(1.3 * double(recommended))))};
}

QList<WordUse> wordUse(const CompetitorAnalysis &analysis, const QStringList &wordList, qint64 size)
{
    QList<WordUse> uses;
    for (const QString &word : wordList) {
        WordUse use{word, 0, 0};
        const QStringList lemmas = lineLemmas(analysis, word);
        QList<double> densities;
        for (const PageFigures &page : analysis.pages) {
            if (!page.hasText())
                continue;
            const int count = phraseCount(page, lemmas);
            use.pagesWith += count > 0 ? 1 : 0;
            // A page without the word adds a density of 0, so the median also reflects the pages
            // that do not use it.
            densities << double(count) / double(page.characters);
        }
        use.medianDensity = median(densities);
        uses << use;
    }
    // Words on more pages come first, then those with the higher recommended count at this size,
    // then by TextList's order; entries equal in all three keep their order in the list.
    std::stable_sort(uses.begin(), uses.end(), [size](const WordUse &a, const WordUse &b) {
        if (a.pagesWith != b.pagesWith)
            return a.pagesWith > b.pagesWith;
        if (a.recommended(size) != b.recommended(size))
            return a.recommended(size) > b.recommended(size);
        return TextList::compare(a.word, b.word) < 0;
    });
    return uses;
}

// Uses the same hasText() test as wordUse(), so this is the total that pagesWith is counted out
// of.
int pagesWithText(const CompetitorAnalysis &analysis)
{
    return int(std::count_if(analysis.pages.cbegin(), analysis.pages.cend(),
                             [](const PageFigures &page) { return page.hasText(); }));
}
