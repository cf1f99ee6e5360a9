/*
 * Measures a draft against a brief and turns the figures into one score. TextChecker::check()
 * reads the text once into forms, lemmas, places and sentence numbers, all indexed by word, and
 * the measures then work from that reading or from the raw text. Each measure fills its own part
 * of a TextCheck, and several append coloured marks to the list they share. Sorting the marks and
 * scoring come last, since they need what the measures left. Dictionary lookups go through a table
 * in the checker that grows as words are met, so a reference into it must not be kept across
 * another lookup.
 */
#include "check/textcheck.h"

#include "morphology/morphology.h"
#include "query/analysis.h"
#include "settings/folders.h"
#include "text/shingles.h"
#include "text/textfile.h"
#include "text/words.h"
#include "web/maintext.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// A line as a heading is compared: case, "ё", white space, heading marks and a final stop aside.
QString headingKey(const QString &line)
{
    // "## Цены:" becomes "цены": simplified() joins the white space, then the marks go from the
    // front and the stops from the end.
    QString key = lemmaSpelling(line).simplified();
    while (key.startsWith(u'#'))
        key.remove(0, 1);
    // Taking the marks off "## Цены" leaves a space in front, and chopping "Цены :" leaves one
    // behind, hence a trim here and another on return.
    key = key.trimmed();
    while (!key.isEmpty() && (key.endsWith(u'.') || key.endsWith(u':') || key.endsWith(u'?')))
        key.chop(1);
    return key.trimmed();
}

// Words as written (lower case, "ё" as "е", invisible marks aside) and as lemmas.
struct Words {
    // Parallel lists: forms[i] and lemmas[i] are the same word, so both must have the same length.
    // occurrences() takes the length from the forms and indexes the lemmas by it.
    QStringList forms;
    QStringList lemmas;
};

// The text's words, where they stand, and where each form and lemma does.
struct TextWords : Words {
    // One span for each form, at the same index.
    QList<TextSpan> spans;
    // Word indexes by form and by lemma. readText() appends them in text order, so each list is
    // ascending, and occurrences() relies on that when it searches by form alone.
    QHash<QString, QList<qsizetype>> byForm, byLemma;
};

// Where the phrase begins in the text, not overlapping: each word the same
// form, or (`anyForm`) the same lemma or form. A word written alike is the
// same word whatever its lemma: "осел" reads as осесть, "осёл" as осел.
QList<qsizetype> occurrences(const TextWords &text, const Words &phrase, bool anyForm)
{
    // Only places where the phrase's first word stands are tried, so the whole text is not scanned
    // for each phrase. A phrase without words is found nowhere.
    const qsizetype length = phrase.forms.size();
    if (length == 0)
        return {};
    QList<qsizetype> candidates = text.byForm.value(phrase.forms.first());
    if (anyForm) {
        // A word that matches by form and by lemma enters twice. The repeat does no harm: once its
        // place is found, the overlap test below turns it away. The sort is needed because that
        // test expects ascending places.
        candidates += text.byLemma.value(phrase.lemmas.first());
        std::sort(candidates.begin(), candidates.end());
    }
    const auto matchesAt = [&](qsizetype at) {
        // A phrase that would run past the last word cannot match, and the indexes below stay in
        // range.
        if (at + length > text.forms.size())
            return false;
        for (qsizetype k = 0; k < length; ++k) {
            const bool sameForm = text.forms[at + k] == phrase.forms[k];
            if (!sameForm && !(anyForm && text.lemmas[at + k] == phrase.lemmas[k]))
                return false;
        }
        return true;
    };
    QList<qsizetype> found;
    for (const qsizetype at : std::as_const(candidates)) {
        // The leftmost match wins: a phrase of one word repeated twice, in a text of that word
        // three times, is found at 0, and place 1 is refused because 1 < 0 + 2. The count is 1.
        if ((found.isEmpty() || at >= found.last() + length) && matchesAt(at))
            found << at;
    }
    return found;
}

// The stretch of the text from the first word of an occurrence to its last.
TextSpan spanOf(const TextWords &text, qsizetype first, qsizetype words)
{
    // `words` must be at least 1. The stretch includes the spaces and punctuation between the
    // words: spans {0, 3} and {4, 5} give {0, 9}.
    const TextSpan &last = text.spans[first + words - 1];
    return {text.spans[first].start, last.end() - text.spans[first].start};
}

// Which sentence each word stands in (both in the order of the text).
QList<int> sentenceOfWords(const TextWords &text, const QList<TextSpan> &sentences)
{
    QList<int> sentenceOf;
    sentenceOf.reserve(text.spans.size());
    int sentence = 0;
    for (const TextSpan &word : text.spans) {
        // Both lists are walked once, side by side. A word between two sentences goes to the later
        // one, and a word after the last sentence stays with the last, so the number does not run
        // past the list.
        while (sentence + 1 < sentences.size() && sentences[sentence].end() <= word.start)
            ++sentence;
        sentenceOf << sentence;
    }
    return sentenceOf;
}

// A Russian word has as many syllables as vowels: "читаемость" has и, а, е, о, so 4. A word in
// Latin letters gives 0.
int syllables(const QString &word)
{
    static const QString vowels = QStringLiteral("аеёиоуыэюяАЕЁИОУЫЭЮЯ");
    return int(std::count_if(word.cbegin(), word.cend(), [](QChar c) { return vowels.contains(c); }));
}

// Readability, and the long sentences and paragraphs marked.
Readability readabilityOf(const QString &text, const TextWords &words, const QList<TextSpan> &sentences,
                          const QList<int> &sentenceOf, QList<TextMark> &marks)
{
    Readability readability;
    readability.sentences = int(sentences.size());
    QList<int> wordsOfSentence(sentences.size(), 0);
    int syllableCount = 0;
    for (qsizetype i = 0; i < words.spans.size(); ++i) {
        ++wordsOfSentence[sentenceOf[i]];
        syllableCount += syllables(words.forms[i]);
    }
    const QList<TextSpan> paragraphs = paragraphsOf(text);
    // Runs on from paragraph to paragraph, so each word is visited at most once. This needs the
    // paragraphs in the order of the text.
    qsizetype word = 0;
    for (const TextSpan &paragraph : paragraphs) {
        int count = 0;
        while (word < words.spans.size() && words.spans[word].start < paragraph.end()) {
            // A word that stands before the paragraph begins is passed over without being counted
            // in it.
            count += words.spans[word].start >= paragraph.start ? 1 : 0;
            ++word;
        }
        // A paragraph of exactly longParagraphWords is not long yet; the same goes for sentences
        // below.
        if (count > longParagraphWords) {
            ++readability.longParagraphs;
            marks.append({paragraph, MarkKind::LongParagraph, std::nullopt, QString()});
        }
    }
    for (qsizetype s = 0; s < sentences.size(); ++s) {
        if (wordsOfSentence[s] > longSentenceWords) {
            ++readability.longSentences;
            marks.append({sentences[s], MarkKind::LongSentence, std::nullopt, QString()});
        }
    }
    // Both counts are divisors below, so without words or sentences the index is left as it was.
    if (!words.spans.isEmpty() && !sentences.isEmpty()) {
        const double wordCount = double(words.spans.size());
        // 100 words in 10 sentences with 250 syllables: 206.835 − 1.3 · 10 − 60.1 · 2.5 = 43.585.
        // Longer sentences and longer words both lower it.
        readability.flesch = 206.835 - 1.3 * wordCount / double(sentences.size()) - 60.1 * syllableCount / wordCount;
    }
    return readability;
}

// How much of the text stands on the brief's pages, and where.
Uniqueness uniquenessOf(const TextWords &words, const QList<BriefPage> &pages, QList<TextMark> &marks)
{
    // Shingle i begins at word i; the copied stretches below are turned back into words by this.
    const QList<quint64> shingles = shingleHashes(words.forms);
    Uniqueness uniqueness;
    uniqueness.shingles = int(shingles.size());
    QList<quint64> pagesOf(shingles.size(), 0); // a bit for each page (the first 64) a shingle stands on
    QList<bool> copied(shingles.size(), false);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        int found = 0;
        for (qsizetype i = 0; i < shingles.size(); ++i) {
            // The binary search needs each page's shingles in ascending order; unsorted ones would
            // be missed without any error.
            if (std::binary_search(pages[p].shingles.cbegin(), pages[p].shingles.cend(), shingles[i])) {
                ++found;
                copied[i] = true;
                // A shift by 64 or more is undefined for a 64-bit number. Pages past the first 64
                // still count as copied from and get their percent, but the marks do not name
                // them.
                pagesOf[i] |= p < 64 ? quint64(1) << p : 0;
            }
        }
        // Rounded up, so a page that shares anything shows at least 1 %: 1 shingle of 300 gives
        // (100 + 299) / 300 = 1.
        const int percent = shingles.isEmpty() ? 0 : int((100 * qint64(found) + shingles.size() - 1) / shingles.size());
        uniqueness.pages.append({pages[p].url, percent});
    }
    const qint64 unique = std::count(copied.cbegin(), copied.cend(), false);
    // Rounded down, the other way from the pages: 299 unique shingles of 300 give 99, so 100 means
    // that nothing was copied.
    uniqueness.percent = shingles.isEmpty() ? 100 : int(100 * unique / shingles.size());

    // The copied stretches: the words of the shingles found, with the pages they stand on.
    for (qsizetype i = 0; i < shingles.size();) {
        if (!copied[i]) {
            ++i;
            continue;
        }
        quint64 onPages = 0;
        // Ends one past the run's last copied shingle. The pages of the whole run are gathered
        // together, so a mark may name pages that each hold only a part of it.
        qsizetype last = i;
        for (; last < shingles.size() && copied[last]; ++last)
            onPages |= pagesOf[last];
        QStringList urls;
        for (qsizetype p = 0; p < std::min<qsizetype>(pages.size(), 64); ++p) {
            if (onPages & (quint64(1) << p))
                urls << pages[p].url;
        }
        // A run of shingles covers its length plus shingleWords − 1 words: with i = 10 and last =
        // 13 these are three shingles, so 2 + shingleWords words from word 10 on.
        marks.append({spanOf(words, i, last - 1 - i + shingleWords), MarkKind::Copied, std::nullopt, urls.join(u'\n')});
        i = last;
    }
    return uniqueness;
}

// Where the keys stand among the sentences.
KeySpread spreadOf(const QList<qsizetype> &keyStarts, const QList<int> &sentenceOf, qsizetype sentences)
{
    // The key starts may come in any order and repeat, since they only set flags. A key counts for
    // the sentence its first word stands in.
    QList<bool> withKey(sentences, false);
    for (const qsizetype start : keyStarts)
        withKey[sentenceOf[start]] = true;
    KeySpread spread;
    int run = 0;
    for (qsizetype s = 0; s < sentences; ++s) {
        // Sentences are numbered from 1 here, while the list counts from 0.
        if (withKey[s] && !spread.firstKeySentence)
            spread.firstKeySentence = int(s + 1);
        // Stretches before the first key and after the last count too. With keys in sentences 2
        // and 5 of 6 the run goes 1, 0, 1, 2, 0, 1, so the longest gap is 2 and its share 33.3 %.
        run = withKey[s] ? 0 : run + 1;
        spread.longestGap = std::max(spread.longestGap, run);
    }
    spread.longestGapShare = sentences > 0 ? 100.0 * spread.longestGap / double(sentences) : 0;
    return spread;
}

// Both bounds belong to the range: for 90 to 110, 90 is Ok and 89 is Low.
CheckState stateWithin(qint64 value, qint64 min, qint64 max)
{
    return value < min ? CheckState::Low : value > max ? CheckState::High : CheckState::Ok;
}

__extension__ using Int128 = __int128; // GCC's and Clang's; the score's fractions need its range

// A fraction of whole numbers, exact while they fit 128 bits: the score must
// not lose a point to binary rounding (24/25 of 30 is 28.8, not 28.799…).
// Past that (hundreds of words far from their ranges) it is a long double.
class Fraction {
public:
    // The denominator must be above zero. floor() and reduce() take the sign from the numerator
    // alone, and the callers here pass only positive divisors.
    Fraction(qint64 numerator = 0, qint64 denominator = 1) : m_numerator(numerator), m_denominator(denominator) {}

    Fraction &operator+=(const Fraction &other)
    {
        Int128 left = 0, right = 0, denominator = 0;
        if (m_exact && other.m_exact && !__builtin_mul_overflow(m_numerator, other.m_denominator, &left)
            && !__builtin_mul_overflow(other.m_numerator, m_denominator, &right)
            && !__builtin_mul_overflow(m_denominator, other.m_denominator, &denominator)
            && !__builtin_add_overflow(left, right, &m_numerator)) {
            m_denominator = denominator;
            reduce();
        } else {
            m_approximate = value() + other.value();
            m_exact = false;
        }
        return *this;
    }
    Fraction &operator*=(qint64 factor) { return scale(factor, 1); }
    Fraction &operator/=(qint64 divisor) { return scale(1, divisor); }

    // The largest whole number not above it.
    qint64 floor() const
    {
        // Whole-number division cuts towards zero, so a negative remainder needs one less: −7 / 2
        // gives −3 with remainder −1, and the floor is −4.
        if (!m_exact)
            return qint64(std::floor(m_approximate));
        const Int128 quotient = m_numerator / m_denominator;
        return qint64(m_numerator % m_denominator < 0 ? quotient - 1 : quotient);
    }

private:
    long double value() const
    {
        return m_exact ? (long double)m_numerator / (long double)m_denominator : m_approximate;
    }

    Fraction &scale(qint64 multiplier, qint64 divisor)
    {
        // The products go into locals first, so if one overflows the old fraction is intact for
        // value().
        Int128 numerator = 0, denominator = 0;
        if (m_exact && !__builtin_mul_overflow(m_numerator, Int128(multiplier), &numerator)
            && !__builtin_mul_overflow(m_denominator, Int128(divisor), &denominator)) {
            m_numerator = numerator;
            m_denominator = denominator;
            reduce();
        } else {
            m_approximate = value() * multiplier / divisor;
            m_exact = false;
        }
        return *this;
    }

    // Euclid's algorithm leaves the greatest common divisor in `a`. Reducing after each step keeps
    // the numbers small, and so exact for longer. A zero becomes 0/1.
    void reduce()
    {
        Int128 a = m_numerator < 0 ? -m_numerator : m_numerator, b = m_denominator;
        while (b != 0) {
            const Int128 rest = a % b;
            a = b;
            b = rest;
        }
        if (a > 1) {
            m_numerator /= a;
            m_denominator /= a;
        }
    }

    Int128 m_numerator;
    Int128 m_denominator;
    // Tells which of the two holds the value: the fraction while true, m_approximate once false.
    // No operation turns it back to true.
    bool m_exact = true;
    long double m_approximate = 0;
};

// How close a figure is to its range: 1 within it, less the further away.
Fraction closeness(qint64 value, qint64 min, qint64 max)
{
    // 30 against a minimum of 40 gives 3/4, and 60 against a maximum of 40 gives 2/3. The test of
    // `min` keeps zero out of the denominator.
    if (value < min)
        return min > 0 ? Fraction(value, min) : Fraction(1);
    if (value > max)
        return Fraction(max, value);
    return Fraction(1);
}

int scoreOf(const TextCheck &check)
{
    // The only way to 100: the capped score below cannot reach it.
    if (check.withinBrief())
        return 100;
    Fraction weighted;
    // Only parts the brief asks for add their weight, and the sum is divided by the weights added.
    // With the size at 24/25 (28.8 of 30), the words full (50) and no keys, the score is 78.8 /
    // 80, which is 98.5 and so 98.
    qint64 weights = 0;
    const auto add = [&](Fraction part, qint64 weight) {
        part *= weight;
        weighted += part;
        weights += weight;
    };
    if (check.size.state)
        add(closeness(check.size.characters, *check.size.min, *check.size.max), 30);
    // The words share one weight by their mean closeness, so a long list counts no more than a
    // short one.
    Fraction words;
    qint64 recommended = 0;
    for (const WordCheck &word : check.words) {
        if (word.state) {
            words += closeness(word.count, *word.min, *word.max);
            ++recommended;
        }
    }
    if (recommended > 0) {
        words /= recommended;
        add(words, 50);
    }
    // A key is either met or not; unlike size and words it gets nothing for coming close.
    if (!check.keys.isEmpty()) {
        const auto ok =
            std::count_if(check.keys.cbegin(), check.keys.cend(), [](const KeyCheck &key) { return key.ok(); });
        add(Fraction(ok, check.keys.size()), 20);
    }
    if (weights == 0)
        return 0;
    weighted *= 100;
    weighted /= weights;
    // Rounding down and the cap keep 100 for a text within the brief, even if an inexact sum
    // rounds up.
    return int(std::min<qint64>(99, weighted.floor()));
}

} // namespace

QString stateName(CheckState state)
{
    // Without a default label the compiler can warn when a new state is not handled. Ok leaves the
    // switch, so the function ends in a return on that path too.
    switch (state) {
    case CheckState::Low:
        return QStringLiteral("low");
    case CheckState::High:
        return QStringLiteral("high");
    case CheckState::Ok:
        break;
    }
    return QStringLiteral("ok");
}

QString stateCaption(CheckState state)
{
    switch (state) {
    case CheckState::Low:
        return QStringLiteral("мало");
    case CheckState::High:
        return QStringLiteral("много");
    case CheckState::Ok:
        break;
    }
    return QStringLiteral("в норме");
}

bool TextCheck::withinBrief() const
{
    // What has no range cannot fail: a size or word without a state passes, and so does an empty
    // list. A brief that asks for nothing is therefore met, and scoreOf() gives it 100.
    if (size.state && *size.state != CheckState::Ok)
        return false;
    const bool wordsOk = std::all_of(words.cbegin(), words.cend(), [](const WordCheck &word) {
        return !word.state || *word.state == CheckState::Ok;
    });
    return wordsOk && std::all_of(keys.cbegin(), keys.cend(), [](const KeyCheck &key) { return key.ok(); });
}

// Reads a word in the dictionary once and keeps the result under the spelling given. The reference
// points into the table and holds only until a new word is inserted; copy the entry if another
// lookup may follow.
const TextChecker::Word &TextChecker::lookUp(const QString &word)
{
    auto found = m_words.constFind(word);
    if (found == m_words.constEnd()) {
        // The lemma, the function and the grammar as the analysis reads them; the tag and any imperative from the readings.
        const QString plain = plainWord(word);
        const WordReading reading = readWord(m_morphology, plain);
        const QList<::Reading> readings = m_morphology.readings(plain);
        Word entry;
        entry.lemma = reading.lemma;
        entry.function = reading.function;
        // Left empty when the dictionary has no reading; sameKind() takes that as a sign to go by
        // the lemma alone.
        entry.tag = readings.isEmpty() ? QByteArray() : readings.first().tag;
        entry.grammar = reading.grammar;
        entry.imperative =
            std::any_of(readings.cbegin(), readings.cend(), [](const ::Reading &r) { return r.tag.contains("impr"); });
        // A number such as "2024" has no letter, so it is no content word. It still counts among
        // all the words, but not in the nausea.
        entry.content =
            !entry.function && std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.isLetter(); });
        found = m_words.insert(word, entry);
    }
    return *found;
}

QString TextChecker::lemmaOf(const QString &word)
{
    return lookUp(word).lemma;
}

QStringList TextChecker::lemmasOf(const QStringList &words)
{
    // One lemma for each word, in the same order, as the parallel lists of Words require.
    QStringList lemmas;
    for (const QString &word : words)
        lemmas << lookUp(word).lemma;
    return lemmas;
}

QString TextChecker::listLemma(const QString &word)
{
    // Kept apart from lookUp()'s table, because the lemma of a list's word comes from a function
    // of its own. The :: is needed: inside the class the bare name finds this method.
    auto found = m_listLemmas.constFind(word);
    if (found == m_listLemmas.constEnd())
        found = m_listLemmas.insert(word, ::listLemma(m_morphology, word));
    return *found;
}

namespace {

// The text's words as the measures read them.
struct ReadText {
    TextWords written;                 // where the words stand, as written and as lemmas
    // Function words and words without letters are left out.
    QHash<QString, int> contentCounts; // each content lemma's occurrences
    int functionWords = 0;
    QList<TextSpan> sentences;
    QList<int> sentenceOf; // the sentence of each word
};

void measureSize(TextCheck &check, const QString &text, const BriefData &brief)
{
    // Counted even when the brief names no size; then there is no range and no state, and the
    // score leaves the size out.
    check.size.characters = charactersWithoutSpaces(text);
    if (!brief.size)
        return;
    check.size.target = *brief.size;
    // Ten percent either way: a target of 5000 allows 4500 to 5500.
    check.size.min = qint64(std::llround(0.9 * double(*brief.size)));
    check.size.max = qint64(std::llround(1.1 * double(*brief.size)));
    check.size.state = stateWithin(check.size.characters, *check.size.min, *check.size.max);
}

void measurePlan(TextCheck &check, const QString &text, const BriefData &brief)
{
    // A plan line is found only if a whole line of the text has the same key; a mention inside a
    // sentence does not count.
    QSet<QString> lines;
    for (const QString &line : text.split(u'\n'))
        lines.insert(headingKey(line));
    // A plan line of marks alone has an empty key, which the text's blank lines have too, so it
    // must be refused before the lookup.
    for (const QString &line : brief.plan)
        check.plan << PlanCheck{line, !headingKey(line).isEmpty() && lines.contains(headingKey(line))};
}

// Nausea: the content lemmas by frequency, the most frequent's square root.
void measureNausea(TextCheck &check, const ReadText &read)
{
    const qsizetype wordCount = read.written.spans.size();
    QList<std::pair<QString, int>> frequent(read.contentCounts.keyValueBegin(), read.contentCounts.keyValueEnd());
    // Ties go by the lemma, as a hash gives its entries in no fixed order and the list could
    // otherwise differ between runs.
    std::sort(frequent.begin(), frequent.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    // A lemma that occurs 16 times gives 4.
    check.nausea = frequent.isEmpty() ? 0 : std::sqrt(double(frequent.first().second));
    for (const auto &[lemma, count] : frequent) {
        // The share is of all words, function words included. The divisor is not zero here, since
        // a counted lemma means there are words.
        const double share = 100.0 * count / double(wordCount);
        if (check.top.size() < 5)
            check.top << LemmaShare{lemma, share};
        // Over 3 %, not from it: 7 words of 200 (3.5 %) are too many, 6 (3 %) are not. The loop
        // goes past the first five while shares stay above 3 and may stop at the first that does
        // not, because they only fall.
        if (share > 3)
            check.overused << lemma;
        else if (check.top.size() >= 5)
            break;
    }
}

// A phrase's words as written and as lemmas, to be found in the text.
Words phraseWords(TextChecker &checker, const QStringList &phrase)
{
    Words read;
    // The same spelling as readText() gives the text's forms, or equal words would not compare
    // equal.
    for (const QString &word : phrase)
        read.forms << lemmaSpelling(word);
    read.lemmas = checker.lemmasOf(phrase);
    return read;
}

} // namespace

// A nested type of the class that the free functions above can still take as a ReadText. Inside
// TextChecker the bare name means this one, so the dictionary's type is written ::Reading.
struct TextChecker::Reading : ReadText {};

TextCheck TextChecker::check(const QString &text, const BriefData &brief, const std::optional<QStringList> &style,
                             const std::optional<DraftOutline> &outline)
{
    TextCheck check;
    measureSize(check, text, brief);
    // Must come before the measures that take `read`; the size, the plan and the zones work
    // without it.
    const Reading read = readText(text);
    const qsizetype wordCount = read.written.spans.size();
    check.totalWords = int(wordCount);
    check.water = wordCount == 0 ? 0 : 100.0 * read.functionWords / double(wordCount);
    check.readability = readabilityOf(text, read.written, read.sentences, read.sentenceOf, check.marks);
    if (brief.pages.isEmpty())
        check.noUniqueness = QStringLiteral("в ТЗ нет страниц конкурентов");
    else if (wordCount < 5)
        check.noUniqueness = QStringLiteral("в тексте меньше 5 слов");
    else
        check.uniqueness = uniquenessOf(read.written, brief.pages, check.marks);
    measureWords(check, read, brief);
    measureKeys(check, read, brief);
    // Without a list the style figure stays unset, which differs from a list of which nothing was
    // found.
    if (style)
        measureStyle(check, read, *style);
    measurePlan(check, text, brief);
    measureNausea(check, read);
    // A caller that knows the document's styles passes the outline; otherwise it is worked out
    // from the plain lines.
    measureZones(check, outline ? *outline : draftOutline(unstyledLines(splitLines(text))), brief);
    // The window colours in this order: each kind over the ones before it.
    std::stable_sort(check.marks.begin(), check.marks.end(), [](const TextMark &a, const TextMark &b) {
        return a.kind != b.kind ? a.kind < b.kind : a.span.start < b.span.start;
    });
    // Needs the size, words and keys already measured.
    check.score = scoreOf(check);
    return check;
}

void TextChecker::measureZones(TextCheck &check, const DraftOutline &outline, const BriefData &brief)
{
    const qsizetype pages = brief.pages.size();
    if (pages == 0)
        return;
    // The term's lemmas must stand side by side and in the same order within the line.
    const auto has = [&](const QStringList &line, const QStringList &term) {
        for (qsizetype at = 0; at + term.size() <= line.size(); ++at) {
            if (line.mid(at, term.size()) == term)
                return true;
        }
        return false;
    };
    const QStringList title = lemmasOf(analyserWords(outline.title));
    QList<QStringList> headings;
    for (const QString &heading : outline.headings)
        headings << lemmasOf(analyserWords(heading));
    for (const BriefTerm &term : brief.terms) {
        const QStringList lemmas = lemmasOf(analyserWords(term.term));
        if (lemmas.isEmpty())
            continue;
        // Doubling avoids a fraction for "at least half": with 5 pages a count of 3 is enough (6 ≥
        // 5) and 2 is not (4). Below that the term is not expected in the title, and its absence
        // is not reported.
        if (2 * term.inTitle >= pages && !has(title, lemmas))
            check.zones.missingInTitle << term.term;
        // The whole term must stand in one heading; words spread over two do not count. A draft
        // without headings lacks each term expected there.
        if (2 * term.headings >= pages
            && std::none_of(headings.cbegin(), headings.cend(), [&](const QStringList &h) { return has(h, lemmas); }))
            check.zones.missingInHeadings << term.term;
    }
}

DraftOutline draftOutline(const QList<DocumentLine> &lines)
{
    DraftOutline outline;
    // One styled line is enough for the whole document to be read by its styles; the guesses for
    // plain text below are then not used.
    const bool styled =
        std::any_of(lines.cbegin(), lines.cend(), [](const DocumentLine &line) { return line.kind != LineKind::Text; });
    bool first = true;
    for (const DocumentLine &line : lines) {
        const QString text = line.text.trimmed();
        if (text.isEmpty())
            continue;
        if (styled) {
            if ((line.kind == LineKind::Title || line.kind == LineKind::Heading1) && outline.title.isEmpty())
                outline.title = text;
            else if (line.kind == LineKind::Title)
                outline.title = text; // a Title style wins over a Heading 1 before it
            else if (line.kind == LineKind::Heading2 || line.kind == LineKind::Heading3)
                outline.headings << text;
            continue;
        }
        if (first) {
            // The first line that is not blank is the title, with its marks removed: "# Цены"
            // gives "Цены". "#Цены" stays as it is, since the pattern wants white space after the
            // marks.
            outline.title = QString(text).remove(QRegularExpression(QStringLiteral("^#+\\s+")));
            first = false;
        } else if (text.startsWith(u"## ") || text.startsWith(u"### ")) {
            outline.headings << text.mid(text.indexOf(u' ') + 1).trimmed();
        } else if (analyserWords(text).size() <= 12 && !text.endsWith(u'.') && !text.endsWith(u'…')) {
            // No mark says so, but a line of at most 12 words without a final stop or ellipsis is
            // taken for a heading.
            outline.headings << text;
        }
    }
    return outline;
}

TextChecker::Reading TextChecker::readText(const QString &text)
{
    Reading read;
    TextWords &written = read.written;
    forEachAnalyserWord(text, [&](qsizetype start, qsizetype length) {
        const QString word = plainWord(QStringView(text).sliced(start, length));
        // This reference is used to the end of the step, so no other word may be looked up before
        // then.
        const Word &known = lookUp(word);
        // Taken before the append, so it is the index this word gets in all three lists.
        const qsizetype at = written.spans.size();
        written.spans.append({start, length});
        written.forms << lemmaSpelling(word);
        written.lemmas << known.lemma;
        // Uses the form just appended, so it has to follow that line.
        written.byForm[written.forms.last()] << at;
        written.byLemma[known.lemma] << at;
        if (known.function)
            ++read.functionWords;
        else if (known.content)
            ++read.contentCounts[known.lemma];
    });
    read.sentences = sentencesOf(text, m_abbreviations);
    // Needs the words and the sentences complete.
    read.sentenceOf = sentenceOfWords(written, read.sentences);
    return read;
}

void TextChecker::measureWords(TextCheck &check, const Reading &read, const BriefData &brief)
{
    // A word of the list as the lemma it is; a phrase counts as a key in any form does.
    for (const BriefWord &briefWord : brief.words) {
        const QStringList phrase = analyserWords(briefWord.word);
        QList<TextSpan> found;
        // A phrase is matched word by word, in any form. A single word is looked up by its list
        // lemma, which may differ from the one lookUp() gives.
        if (phrase.size() > 1) {
            for (const qsizetype start : occurrences(read.written, phraseWords(*this, phrase), true))
                found << spanOf(read.written, start, phrase.size());
        } else {
            for (const qsizetype at : read.written.byLemma.value(listLemma(briefWord.word)))
                found << read.written.spans[at];
        }
        WordCheck word{briefWord.word, int(found.size()), briefWord.recommended, {}, {}, {}};
        // A word without a recommendation, or with one below 1, is counted and listed but gets no
        // range, no marks and no part in the score.
        if (briefWord.recommended && *briefWord.recommended >= 1) {
            const CountRange range = countRange(*briefWord.recommended);
            word.min = range.min;
            word.max = range.max;
            word.state = stateWithin(word.count, *word.min, *word.max);
            for (const TextSpan &span : std::as_const(found))
                check.marks.append({span, MarkKind::Word, word.state, QString()});
        }
        check.words << word;
    }
}

void TextChecker::measureKeys(TextCheck &check, const Reading &read, const BriefData &brief)
{
    QList<qsizetype> keyStarts;
    for (const QString &key : brief.keys) {
        const Words keyWords = phraseWords(*this, analyserWords(key));
        // Matches in any form include the exact ones, so the second figure covers the first.
        const QList<qsizetype> anyForm = occurrences(read.written, keyWords, true);
        keyStarts += anyForm;
        check.keys << KeyCheck{key, int(occurrences(read.written, keyWords, false).size()), int(anyForm.size())};
    }
    // Set whenever the brief has keys, even if none occurs in the text: the gap is then the whole
    // text.
    if (!brief.keys.isEmpty())
        check.spread = spreadOf(keyStarts, read.sentenceOf, read.sentences.size());
}

bool TextChecker::sameKind(const Reading &read, qsizetype at, const Word &entry)
{
    const QByteArray &entryTag = entry.tag;
    if (entryTag.isEmpty())
        return true;                                  // a word the dictionary lacks matches by its lemma alone
    const Word word = lookUp(read.written.forms[at]); // a copy: looking the neighbours up grows the table
    if (lemmaClass(word.tag) != lemmaClass(entryTag))
        return false;
    // An entry written as an imperative ("спешите") matches only a form that may be one.
    if (entry.imperative && !word.imperative)
        return false;
    // An adjective stands so only beside a noun it agrees with: "данные клиентов" is a noun.
    // Animate and inanimate accusatives are told by nothing here: those forms do not count.
    if (partOfSpeech(entryTag) == "ADJF" && partOfSpeech(word.tag) == "ADJF") {
        static const quint64 animacyAccusatives =
            agreementBits("ADJF,Qual masc,sing,accs") | agreementBits("ADJF,Qual plur,accs");
        const qsizetype next = at + 1;
        // Only the words directly before and after are tried; at either end of the text the
        // missing neighbour gives no bits.
        const quint64 noun = next < read.written.forms.size() ? lookUp(read.written.forms[next]).grammar.noun : 0;
        const quint64 before = at > 0 ? lookUp(read.written.forms[at - 1]).grammar.noun : 0;
        // A shared bit means that the adjective and a neighbouring noun agree in some form. Only
        // the accusative bits named above are removed, so agreement in another case still counts.
        return (word.grammar.modifier & (noun | before) & ~animacyAccusatives) != 0;
    }
    return true;
}

void TextChecker::measureStyle(TextCheck &check, const Reading &read, const QStringList &style)
{
    QList<StyleHit> hits;
    for (const QString &entry : style) {
        const QStringList entryWords = analyserWords(entry);
        QList<qsizetype> found = occurrences(read.written, phraseWords(*this, entryWords), true);
        // Only single words are checked for their kind; a longer entry is accepted on the match of
        // its words.
        if (entryWords.size() == 1) {
            const Word entryWord = lookUp(entryWords.first()); // a copy: looking words up grows the table
            found.removeIf([&](qsizetype at) { return !sameKind(read, at, entryWord); });
        }
        if (found.isEmpty())
            continue;
        hits.append({entry, int(found.size())});
        for (const qsizetype start : found)
            check.marks.append({spanOf(read.written, start, entryWords.size()), MarkKind::Style, std::nullopt, entry});
    }
    // Most frequent first; entries with equal counts keep the order of the list.
    std::stable_sort(hits.begin(), hits.end(), [](const StyleHit &a, const StyleHit &b) { return a.count > b.count; });
    check.style = hits;
}

namespace {

Abbreviations workFolderAbbreviations()
{
    // The file replaces the built-in abbreviations and does not add to them; they are used only
    // when it cannot be had.
    const std::optional<QStringList> lines = workFileLines(QStringLiteral("sokrashcheniya.txt"));
    return lines ? Abbreviations::fromLines(*lines) : Abbreviations::builtIn();
}

} // namespace

TextChecker::TextChecker(const Morphology &morphology)
    : m_morphology(morphology), m_abbreviations(workFolderAbbreviations())
{
}

std::optional<QStringList> readStyleList()
{
    // No file gives nullopt, while a file of blank lines and "#" comments gives an empty list.
    // check() measures style in the second case and not in the first.
    const std::optional<QStringList> lines = workFileLines(QStringLiteral("stil.txt"));
    if (!lines)
        return std::nullopt;
    QStringList entries;
    for (const QString &line : *lines) {
        const QString entry = line.trimmed();
        if (!entry.isEmpty() && !entry.startsWith(u'#'))
            entries << entry;
    }
    return entries;
}
