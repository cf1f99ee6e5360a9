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
#include <array>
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

namespace {

enum Case { Nominative, Genitive, Dative, Accusative, Instrumental, Prepositional };

constexpr quint64 caseBits(int grammaticalCase)
{
    return quint64(0x3F) << (6 * grammaticalCase); // two numbers of three genders
}

quint64 readAgreementBits(const QByteArray &tag)
{
    static const QHash<QByteArray, int> cases{
        {"nomn", Nominative},   {"voct", Nominative},    {"gent", Genitive},      {"gen1", Genitive},
        {"gen2", Genitive},     {"datv", Dative},        {"accs", Accusative},    {"acc2", Accusative},
        {"ablt", Instrumental}, {"loct", Prepositional}, {"loc1", Prepositional}, {"loc2", Prepositional}};
    int grammaticalCase = -1;
    int numbers = 0, genders = 0; // bit 0 singular, 1 plural; bits 0–2 masculine, feminine, neuter
    for (const QByteArray &grammeme : QByteArray(tag).replace(' ', ',').split(',')) {
        if (const auto found = cases.constFind(grammeme); found != cases.constEnd())
            grammaticalCase = *found;
        else if (grammeme == "sing")
            numbers |= 1;
        else if (grammeme == "plur")
            numbers |= 2;
        else if (grammeme == "masc")
            genders |= 1;
        else if (grammeme == "femn")
            genders |= 2;
        else if (grammeme == "neut")
            genders |= 4;
        else if (grammeme == "ms-f")
            genders |= 3;
    }
    if (grammaticalCase < 0)
        return 0;
    if (numbers == 0)
        numbers = 3;
    quint64 bits = 0;
    if (numbers & 1)
        bits |= quint64(genders ? genders : 7) << (6 * grammaticalCase);
    if (numbers & 2)
        bits |= quint64(7) << (6 * grammaticalCase + 3);
    return bits;
}

// The lemmas of auxiliary and modal words, which say nothing a term could.
const QSet<QString> &auxiliaryLemmas()
{
    static const QSet<QString> lemmas{u"быть"_qs,   u"бывать"_qs, u"являться"_qs, u"мочь"_qs,   u"можно"_qs,
                                      u"нельзя"_qs, u"надо"_qs,   u"нужно"_qs,    u"нужный"_qs, u"должный"_qs};
    return lemmas;
}

} // namespace

const quint64 genitiveBits = caseBits(Genitive);

quint64 agreementBits(const QByteArray &tag)
{
    // Tags are few and words many: each tag is read once a thread.
    thread_local QHash<QByteArray, quint64> known;
    auto found = known.constFind(tag);
    if (found == known.constEnd())
        found = known.insert(tag, readAgreementBits(tag));
    return *found;
}

WordReading readWord(const Morphology &morphology, const QString &word)
{
    const QList<Reading> readings = morphology.readings(word);
    if (readings.isEmpty())
        return WordReading(lemmaSpelling(word));
    const Reading &first = readings.first();
    WordReading reading(first.lemma, isFunctionWord(first.tag));
    const QByteArrayView part = partOfSpeech(first.tag);
    reading.auxiliary = part == "NUMR" || part == "PRED" || auxiliaryLemmas().contains(first.lemma);
    WordGrammar &grammar = reading.grammar;
    grammar.verb = part == "VERB" || part == "INFN";
    grammar.verbForm = grammar.verb || part == "GRND" || part == "PRTF" || part == "PRTS";
    grammar.preposition = part == "PREP";
    for (const Reading &other : readings) {
        const QByteArrayView otherPart = partOfSpeech(other.tag);
        if (otherPart == "NOUN") {
            if (grammar.nounLemma.isEmpty())
                grammar.nounLemma = other.lemma;
            if (other.lemma == grammar.nounLemma)
                grammar.noun |= agreementBits(other.tag);
        } else if ((otherPart == "ADJF" && !other.tag.contains("Apro")) || otherPart == "PRTF") {
            if (grammar.modifierLemma.isEmpty())
                grammar.modifierLemma = other.lemma;
            if (other.lemma == grammar.modifierLemma)
                grammar.modifier |= agreementBits(other.tag);
        }
    }
    grammar.nounFirst = grammar.nounLemma == first.lemma;
    grammar.modifierFirst = grammar.modifierLemma == first.lemma;
    grammar.nounHash = qHash(grammar.nounLemma);
    grammar.modifierHash = qHash(grammar.modifierLemma);
    return reading;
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
    return !reading.function && !reading.auxiliary && word.size() > 1
           && std::none_of(word.cbegin(), word.cend(), [](QChar c) { return c.isDigit(); })
           && !m_stops.contains(reading.lemma) && !m_stops.contains(lemmaSpelling(word));
}

namespace {

// What the analysis knows of one spelling of a word, worked out once for all
// the pages that use it.
struct WordFacts {
    WordReading reading;
    bool content = false;
};
using FactsOf = std::function<WordFacts(const QString &word)>;

FactsOf factsReadBy(const WordReader &read, const ContentWords &contentWords)
{
    return [&read, &contentWords](const QString &word) {
        WordFacts facts{read(word), false};
        facts.content = contentWords.contains(word, facts.reading);
        return facts;
    };
}

// A main text's words in order, each by the number of its spelling; each
// spelling once, in the order of its first use. A text repeats its words:
// what a spelling gives is then worked out once.
struct Tokens {
    QStringList spellings;
    QList<qint32> words;
    QList<bool> parted; // of each word: parted from the one before
};

Tokens tokensOf(const QString &text)
{
    Tokens tokens;
    QHash<QString, qint32> numbers;
    numbers.reserve(text.size() / 16); // about one spelling in two words of eight letters
    qsizetype previousEnd = 0;
    forEachAnalyserWord(text, [&](qsizetype start, qsizetype length) {
        QString word = plainWord(QStringView(text).sliced(start, length));
        auto number = numbers.constFind(word);
        if (number == numbers.constEnd()) {
            number = numbers.insert(word, qint32(tokens.spellings.size()));
            tokens.spellings << std::move(word);
        }
        tokens.words << *number;
        tokens.parted << (tokens.words.size() == 1
                          || parts(QStringView(text).sliced(previousEnd, start - previousEnd)));
        previousEnd = start + length;
    });
    return tokens;
}

// The noun group the words make (see NounGroup): its head, and of each word
// whether it stands as a noun (else as a modifier) and whether it agrees with
// another word of the group; -1 when they make none.
struct GroupShape {
    int head = -1;
    std::array<bool, 3> noun = {};
    std::array<bool, 3> agrees = {};
};

GroupShape groupShape(const WordGrammar *const *words, int count)
{
    const auto m = [&](int i) { return words[i]->modifier; };
    const auto n = [&](int i) { return words[i]->noun; };
    if (count == 2) {
        if (m(0) & n(1))
            return {1, {false, true}, {true, true}};
        if (n(0) && (n(1) & genitiveBits))
            return {0, {true, true}, {false, false}};
        return {};
    }
    if (m(0) & m(1) & n(2))
        return {2, {false, false, true}, {true, true, true}};
    if ((m(0) & n(1)) && (n(2) & genitiveBits))
        return {1, {false, true, true}, {true, true, false}};
    if (n(0) && (m(1) & n(2) & genitiveBits))
        return {0, {true, false, true}, {false, true, true}};
    if (n(0) && (n(1) & genitiveBits) && (n(2) & genitiveBits))
        return {0, {true, true, true}, {false, false, false}};
    return {};
}

// Finds the page's noun groups and counts their words by the readings that
// make them. A word read otherwise than by its first lemma makes a group
// only where it agrees with another word of it, or where the page has the
// same group by those lemmas elsewhere: "окна стали дешевле" holds no
// "окно стали". A verb's form that is also a noun stands for the noun as the
// object of a verb or a preposition ("ставит отлив": отлив, not отлить).
void readNounGroups(PageFigures &figures, const QList<const WordGrammar *> &grammar)
{
    QList<PageWord> &text = figures.text;
    const qsizetype count = text.size();
    struct Found {
        NounGroup group;
        GroupShape shape;
        size_t key = 0;         // its lemmas, hashed
        bool needsTwin = false; // made by a word read otherwise, agreeing with none of the others
    };
    const auto lemmaAs = [&](const NounGroup &group, const GroupShape &shape, int w) -> const QString & {
        const WordGrammar &word = *grammar[group.start + w];
        return shape.noun[size_t(w)] ? word.nounLemma : word.modifierLemma;
    };
    QList<Found> found;
    QSet<size_t> sureGroups;
    for (qsizetype at = 0; at < count; ++at) {
        for (int words = 3; words >= 2; --words) {
            if (at + words > count)
                continue;
            bool joined = true;
            for (int w = 0; w < words && joined; ++w)
                joined = text[at + w].content && (w == 0 || !text[at + w].parted);
            const GroupShape shape = joined ? groupShape(grammar.constData() + at, words) : GroupShape();
            if (shape.head < 0)
                continue;
            const NounGroup group{qint32(at), words, shape.head};
            bool otherwise = false, agreed = true;
            size_t key = 0;
            for (int w = 0; w < words; ++w) {
                const WordGrammar &word = *grammar[at + w];
                const bool noun = shape.noun[size_t(w)];
                if (!(noun ? word.nounFirst : word.modifierFirst)) {
                    otherwise = true;
                    agreed = agreed && shape.agrees[size_t(w)];
                }
                key = qHashMulti(key, noun ? word.nounHash : word.modifierHash);
            }
            if (!otherwise)
                sureGroups.insert(key);
            found.append({group, shape, key, otherwise && !agreed});
        }
    }
    QList<bool> read(count, false);
    for (const Found &group : std::as_const(found)) {
        if (group.needsTwin && !sureGroups.contains(group.key))
            continue;
        for (int w = 0; w < group.group.words; ++w) {
            const qsizetype at = group.group.start + w;
            if (!read[at]) {
                read[at] = true;
                text[at].lemma = lemmaAs(group.group, group.shape, w);
            }
        }
        figures.groups << group.group;
    }
    for (qsizetype at = 1; at < count; ++at) {
        const WordGrammar &word = *grammar[at];
        const WordGrammar &before = *grammar[at - 1];
        const quint64 objectCases = before.verb ? caseBits(Accusative) | caseBits(Genitive) : ~caseBits(Nominative);
        if (!read[at] && word.verbForm && (before.verb || before.preposition) && !text[at].parted
            && (word.noun & objectCases))
            text[at].lemma = word.nounLemma;
    }
}

// The first lemmas of a label's words, in order.
QStringList wordLemmas(const QString &label, const FactsOf &factsOf)
{
    QStringList lemmas;
    for (const QString &word : analyserWords(label))
        lemmas << factsOf(word).reading.lemma;
    return lemmas;
}

// The figures of a page whose main text is split into `tokens`; `facts` holds
// what each of its spellings gives, `factsOf` reads any other word.
PageFigures figuresOf(const QString &url, const PageText &text, const Tokens &tokens,
                      const QList<const WordFacts *> &facts, const FactsOf &factsOf)
{
    PageFigures figures;
    figures.url = url;
    figures.characters = charactersWithoutSpaces(text.mainText);
    figures.h2 = text.h2;
    figures.h3 = text.h3;
    figures.text.reserve(tokens.words.size());
    QList<const WordGrammar *> grammar;
    grammar.reserve(tokens.words.size());
    for (qsizetype i = 0; i < tokens.words.size(); ++i) {
        const qint32 spelling = tokens.words[i];
        const WordFacts &word = *facts[spelling];
        figures.text.append({word.reading.lemma, tokens.spellings[spelling], word.content, tokens.parted[i]});
        grammar << &word.reading.grammar;
    }
    readNounGroups(figures, grammar);
    // Counted by spelling, then mended where a word's context chose another reading.
    QList<int> uses(tokens.spellings.size(), 0);
    for (const qint32 spelling : tokens.words)
        ++uses[spelling];
    figures.lemmas.reserve(uses.size());
    for (qsizetype spelling = 0; spelling < uses.size(); ++spelling)
        figures.lemmas[facts[spelling]->reading.lemma] += uses[spelling];
    for (qsizetype i = 0; i < figures.text.size(); ++i) {
        const QString &first = facts[tokens.words[i]]->reading.lemma;
        // Mostly the very string it was copied from: no need to compare the letters.
        const QString &chosen = figures.text[i].lemma;
        if (chosen.constData() != first.constData() && chosen != first) {
            --figures.lemmas[first];
            ++figures.lemmas[figures.text[i].lemma];
        }
    }
    figures.words = figures.text.size();
    for (const QString &heading : text.mainHeadings)
        figures.headingLemmas << wordLemmas(heading, factsOf);
    figures.titleWords = wordLemmas(text.title, factsOf);
    figures.h1Words = wordLemmas(text.h1, factsOf);
    const auto contentLemmas = [&](const QString &label) {
        QStringList lemmas;
        for (const QString &word : analyserWords(label)) {
            const WordFacts facts = factsOf(word);
            if (facts.content && !lemmas.contains(facts.reading.lemma))
                lemmas << facts.reading.lemma;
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

} // namespace

PageFigures pageFigures(const QString &url, const PageText &text, const WordReader &read, const QStringList &stopWords)
{
    const ContentWords contentWords(stopWords);
    const FactsOf factsOf = factsReadBy(read, contentWords);
    const Tokens tokens = tokensOf(text.mainText);
    QList<WordFacts> facts;
    facts.reserve(tokens.spellings.size());
    for (const QString &spelling : tokens.spellings)
        facts << factsOf(spelling);
    QList<const WordFacts *> ofSpellings;
    for (const WordFacts &word : std::as_const(facts))
        ofSpellings << &word;
    return figuresOf(url, text, tokens, ofSpellings, factsOf);
}

namespace {

// The facts of every word of the pages: numbered across the pages, each
// spelling read by the dictionary once, on the machine's cores (pages of one
// topic share most of their words).
class PagesWords {
public:
    PagesWords(const QList<Page> &pages, const QList<Tokens> &tokens, const Morphology &morphology,
               const ContentWords &contentWords)
        : m_read([&morphology](const QString &word) { return readWord(morphology, word); }),
          m_factsOf(factsReadBy(m_read, contentWords)), m_unlisted(factsReadBy(m_spelling, contentWords))
    {
        m_ofPages.resize(pages.size());
        qsizetype spellings = 0;
        for (const Tokens &page : tokens)
            spellings += page.spellings.size();
        m_numbers.reserve(spellings);
        for (qsizetype p = 0; p < pages.size(); ++p) {
            if (!pages[p].read)
                continue;
            for (const QString &spelling : tokens[p].spellings)
                m_ofPages[p] << numberOf(spelling);
            // A page's title and description are read by the dictionary too.
            for (const QString *label : {&pages[p].text.title, &pages[p].text.description}) {
                for (const QString &word : analyserWords(*label))
                    numberOf(word);
            }
        }
        constexpr qsizetype chunk = 512;
        const QList<QList<WordFacts>> found =
            onCores<QList<WordFacts>>((m_words.size() + chunk - 1) / chunk, [&](qsizetype c) {
                QList<WordFacts> facts;
                for (qsizetype i = c * chunk; i < std::min(m_words.size(), (c + 1) * chunk); ++i)
                    facts.append(m_factsOf(m_words[i]));
                return facts;
            });
        m_facts.reserve(m_words.size());
        for (const QList<WordFacts> &facts : found)
            m_facts.append(facts);
    }

    // What each spelling of the page's main text gives, in its tokens' order.
    QList<const WordFacts *> ofPage(qsizetype page) const
    {
        QList<const WordFacts *> facts;
        facts.reserve(m_ofPages[page].size());
        for (const qint32 number : m_ofPages[page])
            facts << &m_facts[number];
        return facts;
    }

    // Any word: a word of the pages as the dictionary read it, another by its spelling.
    WordFacts of(const QString &word) const
    {
        const auto number = m_numbers.constFind(word);
        return number != m_numbers.constEnd() ? m_facts[*number] : m_unlisted(word);
    }

private:
    qint32 numberOf(const QString &word)
    {
        auto number = m_numbers.constFind(word);
        if (number == m_numbers.constEnd()) {
            number = m_numbers.insert(word, qint32(m_words.size()));
            m_words << word;
        }
        return *number;
    }

    WordReader m_read;
    WordReader m_spelling = [](const QString &word) { return WordReading(lemmaSpelling(word)); };
    FactsOf m_factsOf, m_unlisted;
    QHash<QString, qint32> m_numbers;
    QStringList m_words;
    QList<WordFacts> m_facts;       // of each numbered word
    QList<QList<qint32>> m_ofPages; // the number of each spelling of a page
};

} // namespace

CompetitorAnalysis analysePages(const QList<Page> &pages, const Morphology &morphology, const QStringList &stopWords)
{
    // Each page's words are split once; the dictionary reads each spelling once.
    const QList<Tokens> tokens = onCores<Tokens>(
        pages.size(), [&](qsizetype i) { return pages[i].read ? tokensOf(pages[i].text.mainText) : Tokens(); });
    const ContentWords contentWords(stopWords);
    const PagesWords words(pages, tokens, morphology, contentWords);
    const FactsOf factsOf = [&words](const QString &word) { return words.of(word); };
    const QList<PageFigures> figures = onCores<PageFigures>(pages.size(), [&](qsizetype i) {
        const Page &page = pages[i];
        return page.read ? figuresOf(page.url, page.text, tokens[i], words.ofPage(i), factsOf) : PageFigures();
    });
    CompetitorAnalysis analysis;
    analysis.morphology = &morphology;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (pages[i].read) {
            analysis.pages << figures[i];
            analysis.pages.last().place = int(i + 1);
        } else {
            analysis.failures << pages[i].failure;
        }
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

QList<quint64> pageShingles(const PageFigures &page)
{
    QStringList written;
    written.reserve(page.text.size());
    for (const PageWord &word : page.text)
        written << word.written;
    return shingleSet(written);
}

int phraseCount(const PageFigures &page, const QStringList &lemmas)
{
    if (lemmas.size() == 1)
        return page.lemmas.value(lemmas.first());
    int count = 0;
    const qsizetype last = page.text.size() - lemmas.size();
    for (qsizetype i = 0; i <= last;) {
        qsizetype matched = 0;
        while (matched < lemmas.size() && page.text[i + matched].lemma == lemmas[matched]
               && (matched == 0 || !page.text[i + matched].parted))
            ++matched;
        if (matched == lemmas.size()) {
            ++count;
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
        if (page.counts())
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
            if (!page.counts())
                continue;
            const int count = phraseCount(page, lemmas);
            if (count > 0) {
                ++use.pagesWith;
                densities << double(count) / double(page.characters);
            }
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

int countedPages(const CompetitorAnalysis &analysis)
{
    return int(std::count_if(analysis.pages.cbegin(), analysis.pages.cend(),
                             [](const PageFigures &page) { return page.counts(); }));
}
