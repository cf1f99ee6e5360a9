#include "brief/textcheck.h"

#include "morphology/morphology.h"
#include "text/words.h"
#include "web/maintext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// A line as a heading is compared: case, "ё", white space, heading marks and a final stop aside.
QString headingKey(const QString &line)
{
    QString key = lemmaSpelling(line).simplified();
    while (key.startsWith(u'#'))
        key.remove(0, 1);
    key = key.trimmed();
    while (!key.isEmpty() && (key.endsWith(u'.') || key.endsWith(u':') || key.endsWith(u'?')))
        key.chop(1);
    return key.trimmed();
}

// A text's words as written (lower case, "ё" as "е") and as lemmas.
struct Words {
    QStringList forms;
    QStringList lemmas;
};

// How often the phrase occurs in the text, not overlapping: each word the
// same form, or (`anyForm`) the same lemma or form. A word written alike is
// the same word whatever its lemma: "осел" reads as осесть, "осёл" as осел.
int occurrences(const Words &text, const Words &phrase, bool anyForm)
{
    const qsizetype length = phrase.forms.size();
    if (length == 0)
        return 0;
    const auto matchesAt = [&](qsizetype at) {
        for (qsizetype k = 0; k < length; ++k) {
            const bool sameForm = text.forms[at + k] == phrase.forms[k];
            if (!sameForm && !(anyForm && text.lemmas[at + k] == phrase.lemmas[k]))
                return false;
        }
        return true;
    };
    int count = 0;
    for (qsizetype i = 0; i + length <= text.forms.size();) {
        if (matchesAt(i)) {
            ++count;
            i += length;
        } else {
            ++i;
        }
    }
    return count;
}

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
        if (!m_exact)
            return qint64(std::floor(m_approximate));
        const Int128 quotient = m_numerator / m_denominator;
        return qint64(m_numerator % m_denominator < 0 ? quotient - 1 : quotient);
    }

private:
    long double value() const { return m_exact ? (long double)m_numerator / (long double)m_denominator : m_approximate; }

    Fraction &scale(qint64 multiplier, qint64 divisor)
    {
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
    bool m_exact = true;
    long double m_approximate = 0;
};

// How close a figure is to its range: 1 within it, less the further away.
Fraction closeness(qint64 value, qint64 min, qint64 max)
{
    if (value < min)
        return min > 0 ? Fraction(value, min) : Fraction(1);
    if (value > max)
        return Fraction(max, value);
    return Fraction(1);
}

int scoreOf(const TextCheck &check)
{
    if (check.withinBrief())
        return 100;
    Fraction weighted;
    qint64 weights = 0;
    const auto add = [&](Fraction part, qint64 weight) {
        part *= weight;
        weighted += part;
        weights += weight;
    };
    if (check.size.state)
        add(closeness(check.size.characters, *check.size.min, *check.size.max), 30);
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
    if (!check.keys.isEmpty()) {
        const auto ok = std::count_if(check.keys.cbegin(), check.keys.cend(), [](const KeyCheck &key) { return key.ok(); });
        add(Fraction(ok, check.keys.size()), 20);
    }
    if (weights == 0)
        return 0;
    weighted *= 100;
    weighted /= weights;
    return int(std::min<qint64>(99, weighted.floor()));
}

} // namespace

QString stateName(CheckState state)
{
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
    if (size.state && *size.state != CheckState::Ok)
        return false;
    const bool wordsOk = std::all_of(words.cbegin(), words.cend(),
                                     [](const WordCheck &word) { return !word.state || *word.state == CheckState::Ok; });
    return wordsOk && std::all_of(keys.cbegin(), keys.cend(), [](const KeyCheck &key) { return key.ok(); });
}

const TextChecker::Word &TextChecker::lookUp(const QString &word)
{
    auto found = m_words.constFind(word);
    if (found == m_words.constEnd()) {
        QByteArray tag;
        Word entry;
        entry.lemma = firstLemma(m_morphology, plainWord(word), &tag);
        entry.function = !tag.isEmpty() && isFunctionWord(tag);
        entry.content = !entry.function && std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.isLetter(); });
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
    QStringList lemmas;
    for (const QString &word : words)
        lemmas << lookUp(word).lemma;
    return lemmas;
}

QString TextChecker::listLemma(const QString &word)
{
    auto found = m_listLemmas.constFind(word);
    if (found == m_listLemmas.constEnd())
        found = m_listLemmas.insert(word, ::listLemma(m_morphology, word));
    return *found;
}

TextCheck TextChecker::check(const QString &text, const BriefData &brief)
{
    TextCheck check;
    check.size.characters = charactersWithoutSpaces(text);
    if (brief.size) {
        check.size.target = *brief.size;
        check.size.min = qint64(std::llround(0.9 * double(*brief.size)));
        check.size.max = qint64(std::llround(1.1 * double(*brief.size)));
        check.size.state = stateWithin(check.size.characters, *check.size.min, *check.size.max);
    }

    // The text's words, their forms as written and their lemmas.
    const QStringList words = analyserWords(text);
    Words written;
    written.forms.reserve(words.size());
    written.lemmas.reserve(words.size());
    QHash<QString, int> lemmaCounts, contentCounts;
    int functionWords = 0;
    for (const QString &word : words) {
        const Word &known = lookUp(word);
        written.forms << lemmaSpelling(word);
        written.lemmas << known.lemma;
        ++lemmaCounts[known.lemma];
        if (known.function)
            ++functionWords;
        else if (known.content)
            ++contentCounts[known.lemma];
    }
    check.totalWords = int(words.size());
    check.water = words.isEmpty() ? 0 : 100.0 * functionWords / double(words.size());

    const auto asWords = [this](const QStringList &phrase) {
        Words read;
        for (const QString &word : phrase)
            read.forms << lemmaSpelling(word);
        read.lemmas = lemmasOf(phrase);
        return read;
    };
    // A word of the list as the lemma it is; a phrase counts as a key in any form does.
    for (const BriefWord &briefWord : brief.words) {
        const QStringList phrase = analyserWords(briefWord.word);
        const int count = phrase.size() > 1 ? occurrences(written, asWords(phrase), true)
                                            : lemmaCounts.value(listLemma(briefWord.word));
        WordCheck word{briefWord.word, count, briefWord.recommended, {}, {}, {}};
        if (briefWord.recommended && *briefWord.recommended >= 1) {
            const CountRange range = countRange(*briefWord.recommended);
            word.min = range.min;
            word.max = range.max;
            word.state = stateWithin(word.count, *word.min, *word.max);
        }
        check.words << word;
    }

    for (const QString &key : brief.keys) {
        const Words keyWords = asWords(analyserWords(key));
        check.keys << KeyCheck{key, occurrences(written, keyWords, false), occurrences(written, keyWords, true)};
    }

    QSet<QString> lines;
    for (const QString &line : text.split(u'\n'))
        lines.insert(headingKey(line));
    for (const QString &line : brief.plan)
        check.plan << PlanCheck{line, !headingKey(line).isEmpty() && lines.contains(headingKey(line))};

    // Nausea: the content lemmas by frequency.
    QList<std::pair<QString, int>> frequent(contentCounts.keyValueBegin(), contentCounts.keyValueEnd());
    std::sort(frequent.begin(), frequent.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    check.nausea = frequent.isEmpty() ? 0 : std::sqrt(double(frequent.first().second));
    for (const auto &[lemma, count] : frequent) {
        const double share = 100.0 * count / double(words.size());
        if (check.top.size() < 5)
            check.top << LemmaShare{lemma, share};
        if (share > 3)
            check.overused << lemma;
        else if (check.top.size() >= 5)
            break;
    }
    check.score = scoreOf(check);
    return check;
}

QStringList reportLines(const TextCheck &check, const QString &briefName)
{
    QStringList lines{QStringLiteral("Проверка текста по ТЗ: %1").arg(briefName),
                      QStringLiteral("Оценка: %1 из 100").arg(check.score)};
    const SizeCheck &size = check.size;
    if (size.state) {
        lines << QStringLiteral("Объём: %1 знаков без пробелов, по ТЗ %2 (от %3 до %4) — %5")
                     .arg(size.characters)
                     .arg(*size.target)
                     .arg(*size.min)
                     .arg(*size.max)
                     .arg(stateCaption(*size.state));
    } else {
        lines << QStringLiteral("Объём: %1 знаков без пробелов, в ТЗ объём не задан").arg(size.characters);
    }
    if (!check.words.isEmpty())
        lines << QStringLiteral("Слова:");
    for (const WordCheck &word : check.words) {
        if (word.state) {
            lines << QStringLiteral("  %1 — %2, рекомендуется %3 (от %4 до %5) — %6")
                         .arg(word.word)
                         .arg(word.count)
                         .arg(*word.recommended)
                         .arg(*word.min)
                         .arg(*word.max)
                         .arg(stateCaption(*word.state));
        } else {
            lines << QStringLiteral("  %1 — %2").arg(word.word, word.count > 0 ? QStringLiteral("есть") : QStringLiteral("нет"));
        }
    }
    if (!check.keys.isEmpty())
        lines << QStringLiteral("Ключевые фразы:");
    for (const KeyCheck &key : check.keys) {
        lines << QStringLiteral("  %1 — точно: %2, в любой форме: %3 — %4")
                     .arg(key.key)
                     .arg(key.exact)
                     .arg(key.forms)
                     .arg(stateCaption(key.ok() ? CheckState::Ok : CheckState::Low));
    }
    if (!check.plan.isEmpty())
        lines << QStringLiteral("План:");
    for (const PlanCheck &line : check.plan)
        lines << QStringLiteral("  %1 — %2").arg(line.line, line.present ? QStringLiteral("есть") : QStringLiteral("нет"));
    lines << QStringLiteral("Вода: %1 %").arg(russianDecimal(check.water));
    QStringList top;
    for (const LemmaShare &lemma : check.top)
        top << QStringLiteral("%1 %2 %").arg(lemma.lemma, russianDecimal(lemma.share));
    lines << QStringLiteral("Тошнота: %1%2")
                 .arg(russianDecimal(check.nausea, 2), top.isEmpty() ? QString() : QStringLiteral("; чаще всего: ") + top.join(QStringLiteral(", ")));
    if (!check.overused.isEmpty())
        lines << QStringLiteral("Больше 3 % слов: ") + check.overused.join(QStringLiteral(", "));
    return lines;
}

QByteArray reportJson(const TextCheck &check)
{
    const auto orNull = [](const std::optional<qint64> &value) {
        return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
    };
    const auto stateOrNull = [](const std::optional<CheckState> &state) {
        return state ? QJsonValue(stateName(*state)) : QJsonValue(QJsonValue::Null);
    };
    const auto rounded = [](double value) { return std::round(value * 100) / 100; };
    QJsonArray words, keys, plan, top;
    for (const WordCheck &word : check.words) {
        words.append(QJsonObject{{QStringLiteral("word"), word.word},
                                 {QStringLiteral("count"), word.count},
                                 {QStringLiteral("recommended"), orNull(word.recommended)},
                                 {QStringLiteral("min"), orNull(word.min)},
                                 {QStringLiteral("max"), orNull(word.max)},
                                 {QStringLiteral("state"), stateOrNull(word.state)}});
    }
    for (const KeyCheck &key : check.keys) {
        keys.append(QJsonObject{{QStringLiteral("key"), key.key},
                                {QStringLiteral("exact"), key.exact},
                                {QStringLiteral("forms"), key.forms}});
    }
    for (const PlanCheck &line : check.plan)
        plan.append(QJsonObject{{QStringLiteral("line"), line.line}, {QStringLiteral("present"), line.present}});
    for (const LemmaShare &lemma : check.top)
        top.append(QJsonObject{{QStringLiteral("lemma"), lemma.lemma}, {QStringLiteral("share"), rounded(lemma.share)}});
    const QJsonObject object{
        {QStringLiteral("size"), QJsonObject{{QStringLiteral("characters"), check.size.characters},
                                             {QStringLiteral("target"), orNull(check.size.target)},
                                             {QStringLiteral("min"), orNull(check.size.min)},
                                             {QStringLiteral("max"), orNull(check.size.max)},
                                             {QStringLiteral("state"), stateOrNull(check.size.state)}}},
        {QStringLiteral("words"), words},
        {QStringLiteral("keys"), keys},
        {QStringLiteral("plan"), plan},
        {QStringLiteral("water"), rounded(check.water)},
        {QStringLiteral("nausea"), QJsonObject{{QStringLiteral("classic"), rounded(check.nausea)}, {QStringLiteral("top"), top}}},
        {QStringLiteral("score"), check.score},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}
