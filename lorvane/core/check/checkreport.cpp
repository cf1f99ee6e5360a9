#include "check/checkreport.h"

#include "query/analysis.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

QString easeWords(double flesch)
{
    const std::pair<double, const char16_t *> bands[] = {
        {90, u"очень легко"},   {80, u"легко"},           {70, u"довольно легко"},
        {60, u"обычный текст"}, {50, u"довольно трудно"}, {30, u"трудно"},
    };
    for (const auto &[least, words] : bands) {
        if (flesch >= least)
            return QString::fromUtf16(words);
    }
    return QStringLiteral("очень трудно");
}

QString readabilityLine(const Readability &readability)
{
    const QString ease = readability.flesch
                             ? QStringLiteral("индекс Флеша %1 (%2)")
                                   .arg(russianDecimal(*readability.flesch), easeWords(*readability.flesch))
                             : QStringLiteral("— (в тексте нет предложений)");
    return QStringLiteral("Читаемость: %1; предложений: %2, длиннее %3 слов: %4; абзацев длиннее %5 слов: %6")
        .arg(ease)
        .arg(readability.sentences)
        .arg(longSentenceWords)
        .arg(readability.longSentences)
        .arg(longParagraphWords)
        .arg(readability.longParagraphs);
}

QStringList uniquenessLines(const TextCheck &check)
{
    const std::optional<Uniqueness> &uniqueness = check.uniqueness;
    if (!uniqueness)
        return {QStringLiteral("Уникальность относительно конкурентов: — (%1)").arg(check.noUniqueness)};
    QStringList lines{QStringLiteral("Уникальность относительно конкурентов: %1 %").arg(uniqueness->percent)};
    for (const PageShare &page : uniqueness->pages) {
        if (page.percent > 0)
            lines << QStringLiteral("  %1 — %2 %").arg(page.url).arg(page.percent);
    }
    return lines;
}

QString styleLine(const std::optional<QList<StyleHit>> &style)
{
    if (!style)
        return QStringLiteral("Стиль: нет файла stil.txt в рабочей папке");
    if (style->isEmpty())
        return QStringLiteral("Стиль (stil.txt): ничего не найдено");
    QStringList hits;
    for (const StyleHit &hit : *style)
        hits << QStringLiteral("%1 — %2").arg(hit.entry).arg(hit.count);
    return QStringLiteral("Стиль (stil.txt): ") + hits.join(QStringLiteral(", "));
}

std::optional<QString> spreadLine(const std::optional<KeySpread> &spread, int sentences)
{
    if (!spread)
        return std::nullopt;
    if (!spread->firstKeySentence)
        return QStringLiteral("Ключи по тексту: ни одного ключа (предложений: %1)").arg(sentences);
    return QStringLiteral(
               "Ключи по тексту: первый — в предложении %1 из %2; самый длинный отрезок без ключей — %3 из %2 "
               "предложений (%4 %)")
        .arg(*spread->firstKeySentence)
        .arg(sentences)
        .arg(spread->longestGap)
        .arg(russianDecimal(spread->longestGapShare));
}

QStringList zoneLines(const TextCheck &check)
{
    QStringList lines;
    if (!check.zones.missingInTitle.isEmpty())
        lines << QStringLiteral("Нет в заголовке текста (у половины конкурентов есть в title): ")
                     + check.zones.missingInTitle.join(QStringLiteral(", "));
    if (!check.zones.missingInHeadings.isEmpty())
        lines << QStringLiteral("Нет в подзаголовках (у половины конкурентов есть в h2–h3): ")
                     + check.zones.missingInHeadings.join(QStringLiteral(", "));
    return lines;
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
            lines << QStringLiteral("  %1 — %2")
                         .arg(word.word, word.count > 0 ? QStringLiteral("есть") : QStringLiteral("нет"));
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
        lines << QStringLiteral("  %1 — %2")
                     .arg(line.line, line.present ? QStringLiteral("есть") : QStringLiteral("нет"));
    lines << QStringLiteral("Вода: %1 %").arg(russianDecimal(check.water));
    QStringList top;
    for (const LemmaShare &lemma : check.top)
        top << QStringLiteral("%1 %2 %").arg(lemma.lemma, russianDecimal(lemma.share));
    lines << QStringLiteral("Тошнота: %1%2")
                 .arg(russianDecimal(check.nausea, 2),
                      top.isEmpty() ? QString() : QStringLiteral("; чаще всего: ") + top.join(QStringLiteral(", ")));
    if (!check.overused.isEmpty())
        lines << QStringLiteral("Больше 3 % слов: ") + check.overused.join(QStringLiteral(", "));
    lines << readabilityLine(check.readability);
    lines << uniquenessLines(check);
    lines << styleLine(check.style);
    if (const std::optional<QString> spread = spreadLine(check.spread, check.readability.sentences))
        lines << *spread;
    lines << zoneLines(check);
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
        top.append(
            QJsonObject{{QStringLiteral("lemma"), lemma.lemma}, {QStringLiteral("share"), rounded(lemma.share)}});
    QJsonValue uniqueness(QJsonValue::Null);
    if (check.uniqueness) {
        QJsonArray pages;
        for (const PageShare &page : check.uniqueness->pages)
            pages.append(QJsonObject{{QStringLiteral("url"), page.url}, {QStringLiteral("percent"), page.percent}});
        uniqueness =
            QJsonObject{{QStringLiteral("percent"), check.uniqueness->percent}, {QStringLiteral("pages"), pages}};
    }
    QJsonArray style;
    for (const StyleHit &hit : check.style.value_or(QList<StyleHit>()))
        style.append(QJsonObject{{QStringLiteral("entry"), hit.entry}, {QStringLiteral("count"), hit.count}});
    QJsonValue spread(QJsonValue::Null);
    if (check.spread) {
        spread = QJsonObject{{QStringLiteral("first_key_sentence"), check.spread->firstKeySentence
                                                                        ? QJsonValue(*check.spread->firstKeySentence)
                                                                        : QJsonValue(QJsonValue::Null)},
                             {QStringLiteral("longest_gap"), rounded(check.spread->longestGapShare)}};
    }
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
        {QStringLiteral("nausea"),
         QJsonObject{{QStringLiteral("classic"), rounded(check.nausea)}, {QStringLiteral("top"), top}}},
        {QStringLiteral("readability"),
         QJsonObject{{QStringLiteral("flesch"), check.readability.flesch
                                                    ? QJsonValue(rounded(*check.readability.flesch))
                                                    : QJsonValue(QJsonValue::Null)},
                     {QStringLiteral("sentences"), check.readability.sentences},
                     {QStringLiteral("long_sentences"), check.readability.longSentences},
                     {QStringLiteral("long_paragraphs"), check.readability.longParagraphs}}},
        {QStringLiteral("uniqueness"), uniqueness},
        {QStringLiteral("style"), style},
        {QStringLiteral("spread"), spread},
        {QStringLiteral("zones"),
         QJsonObject{
             {QStringLiteral("title"),
              QJsonObject{{QStringLiteral("missing"), QJsonArray::fromStringList(check.zones.missingInTitle)}}},
             {QStringLiteral("headings"),
              QJsonObject{{QStringLiteral("missing"), QJsonArray::fromStringList(check.zones.missingInHeadings)}}}}},
        {QStringLiteral("score"), check.score},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}
