/*
 * Turns the gathered material and the analysis of the top pages into a finished brief. Small
 * functions each make the lines of one marker, and composeBrief() collects them in one
 * BriefContent, from which both the filled template and the data are made, so the two agree.
 * Writing is a separate step: writeComposedBrief() takes the composed result and hands it to
 * writeBriefFiles().
 */
#include "brief/composebrief.h"

#include "error.h"
#include "morphology/morphology.h"
#include "text/wholenumber.h"

QStringList konkurentyLines(const CompetitorAnalysis &analysis)
{
    QStringList lines;
    for (const PageFigures &page : analysis.pages) {
        // A page the analysis set aside gets no line at all; "нет текста" is for a counted page
        // without a main text.
        if (!page.used)
            continue;
        lines << (page.hasText() ? QStringLiteral("%1 — %2 знаков без пробелов").arg(page.url).arg(page.characters)
                                 : QStringLiteral("%1 — нет текста").arg(page.url));
    }
    return lines;
}

QStringList vhozhdeniyaLines(const CompetitorAnalysis &analysis, const QStringList &wordList, const QString &sizeText)
{
    const std::optional<int> size = parseWholeNumber(sizeText);
    QStringList lines;
    // A size that is not a whole number gives an empty list, not an error: there is nothing to
    // scale the counts to.
    if (!size)
        return lines;
    for (const WordUse &use : wordUse(analysis, wordList, *size)) {
        if (use.recommended(*size) >= 1)
            lines << QStringLiteral("%1 — %2").arg(use.word).arg(use.recommended(*size));
    }
    return lines;
}

QStringList metaLines(const PagesLabels &labels)
{
    QStringList lines;
    const auto line = [&](const QString &name, const LabelSummary &summary) {
        // Without a page that has this label, the summary's range and median mean nothing, so the
        // line is left out.
        if (summary.pages == 0)
            return;
        QString text = QStringLiteral("%1: от %2 до %3 знаков (медиана у конкурентов %4)")
                           .arg(name)
                           .arg(summary.shortest())
                           .arg(summary.longest())
                           .arg(summary.median);
        if (!summary.words.isEmpty())
            text += QStringLiteral(", слова: ") + summary.words.join(QStringLiteral(", "));
        lines << text;
    };
    line(QStringLiteral("Title"), labels.title);
    line(QStringLiteral("Description"), labels.description);
    return lines;
}

HeadingThemes briefThemes(const QList<SiteHeading> &headings, const ThemeWords &words, QStringList &notes)
{
    // Returning before programMorphology() is called keeps a brief without headings from getting a
    // note about the dictionary.
    if (headings.isEmpty())
        return {};
    // An Error from the dictionary or from the grouping costs the brief its themes, not the brief
    // itself; other exceptions pass through.
    try {
        return groupHeadings(headings, programMorphology(), words);
    } catch (const Error &error) {
        notes << QStringLiteral("темы заголовков: ") + error.message();
        return {};
    }
}

QStringList withoutFurniture(const QStringList &headings, const QStringList &furniture)
{
    if (furniture.isEmpty())
        return headings;
    // If an Error comes midway, the partly filled list is dropped, so the caller gets either the
    // full filtering or the headings as they were.
    try {
        const Furniture pages(furniture, programMorphology());
        QStringList kept;
        for (const QString &heading : headings) {
            if (!pages.contains(heading))
                kept << heading;
        }
        return kept;
    } catch (const Error &) {
        return headings; // the themes' note says the dictionary is missing
    }
}

QStringList hvostyLines(const QList<WordstatPhrase> &tails)
{
    constexpr int mostTails = 20;
    QStringList questions, others;
    for (const WordstatPhrase &tail : tails) {
        const QString line = tail.phrase + QStringLiteral(" — ") + QString::number(tail.count);
        // The limit applies to the others alone, and the loop goes on past it so that a late
        // question is still taken: 30 tails with 4 questions give 4 + 20 = 24 lines, each group in
        // its incoming order.
        if (isQuestionTail(tail.phrase))
            questions << line;
        else if (others.size() < mostTails)
            others << line;
    }
    return questions + others;
}

ComposedBrief composeBrief(const BriefMaterial &material, const CompetitorAnalysis &analysis,
                           const HeadingThemes &themes, const TextFile &templ, BriefDetail detail)
{
    // C++ wants these initialisers in the order BriefContent declares its fields, so a field moved
    // there must move here too.
    const BriefContent content{.wordList = material.wordList,
                               .sources = material.sources,
                               .plan = material.plan,
                               .textSize = material.textSize,
                               .title = material.title,
                               .keyPhrases = material.keyPhrases,
                               .requirements = material.requirements,
                               .competitors = konkurentyLines(analysis),
                               .occurrences = vhozhdeniyaLines(analysis, material.wordList, material.textSize),
                               .meta = metaLines(pagesLabels(analysis)),
                               .tails = hvostyLines(material.tails)};
    BriefData data = briefData(content, material.query, analysis, themes, detail);
    // The data takes the tails uncut, unlike the marker's lines: 30 tails with 4 questions add 30
    // entries to tails and the same 4 again to tailQuestions.
    for (const WordstatPhrase &tail : material.tails) {
        data.tails << BriefTail{tail.phrase, tail.count};
        if (isQuestionTail(tail.phrase))
            data.tailQuestions << data.tails.last();
    }
    return {fillBrief(templ.lines, content), templ.encoding, data};
}

void writeComposedBrief(const QString &title, const ComposedBrief &brief)
{
    // The lines are encoded as the template was. writeBriefFiles() takes the data by value, so the
    // composed brief stays as it is.
    writeBriefFiles(title, encodeText(joinLinesCrLf(brief.lines), brief.encoding), brief.data);
}
