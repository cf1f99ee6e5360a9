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

// How often the sequence occurs in the text, not overlapping.
int occurrences(const QStringList &text, const QStringList &sequence)
{
    if (sequence.isEmpty())
        return 0;
    int count = 0;
    for (qsizetype i = 0; i + sequence.size() <= text.size();) {
        if (std::equal(sequence.cbegin(), sequence.cend(), text.cbegin() + i)) {
            ++count;
            i += sequence.size();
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

// How close a figure is to its range: 1 within it, less the further away.
double closeness(qint64 value, qint64 min, qint64 max)
{
    if (value < min)
        return min > 0 ? double(value) / double(min) : 1;
    if (value > max)
        return double(max) / double(value);
    return 1;
}

int scoreOf(const TextCheck &check)
{
    double weighted = 0, weights = 0;
    if (check.size.state) {
        weighted += 30 * closeness(check.size.characters, *check.size.min, *check.size.max);
        weights += 30;
    }
    double words = 0;
    int recommended = 0;
    for (const WordCheck &word : check.words) {
        if (word.state) {
            words += closeness(word.count, *word.min, *word.max);
            ++recommended;
        }
    }
    if (recommended > 0) {
        weighted += 50 * words / recommended;
        weights += 50;
    }
    if (!check.keys.isEmpty()) {
        const auto ok = std::count_if(check.keys.cbegin(), check.keys.cend(), [](const KeyCheck &key) { return key.ok(); });
        weighted += 20 * double(ok) / double(check.keys.size());
        weights += 20;
    }
    if (check.withinBrief())
        return 100;
    return std::min(99, int(std::floor(100 * weighted / weights)));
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
    return QStringLiteral("ok");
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
        entry.lemma = firstLemma(m_morphology, word, &tag);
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
    QStringList forms, lemmas;
    forms.reserve(words.size());
    lemmas.reserve(words.size());
    QHash<QString, int> lemmaCounts, contentCounts;
    int functionWords = 0;
    for (const QString &word : words) {
        const Word &known = lookUp(word);
        forms << lemmaSpelling(word);
        lemmas << known.lemma;
        ++lemmaCounts[known.lemma];
        if (known.function)
            ++functionWords;
        else if (known.content)
            ++contentCounts[known.lemma];
    }
    check.totalWords = int(words.size());
    check.water = words.isEmpty() ? 0 : 100.0 * functionWords / double(words.size());

    // A word of the list is a lemma; a phrase counts as a key in any form does.
    for (const BriefWord &briefWord : brief.words) {
        const QStringList phrase = analyserWords(briefWord.word);
        const int count = phrase.size() > 1 ? occurrences(lemmas, lemmasOf(phrase))
                                            : lemmaCounts.value(lemmaSpelling(briefWord.word));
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
        const QStringList keyWords = analyserWords(key);
        QStringList keyForms;
        for (const QString &word : keyWords)
            keyForms << lemmaSpelling(word);
        check.keys << KeyCheck{key, occurrences(forms, keyForms), occurrences(lemmas, lemmasOf(keyWords))};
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
                     .arg(key.ok() ? QStringLiteral("ok") : QStringLiteral("мало"));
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
