/*
 * Keeps one article's texts in an array indexed by ArticleText, with a waiting flag for each, and
 * tells listeners by signal when something really changed. Text edits, whether a whole text, a
 * list of lines or lines appended, end in setText(), the one place that stores a text and emits
 * textChanged(). The headings of a run also leave their label lines behind, which siteHeadings()
 * uses to tell site lines from headings. The free functions at the end turn the article's current
 * state into themes and into the brief a text check measures by.
 */
#include "article/article.h"

#include "brief/briefdata.h"
#include "settings/folders.h"
#include "text/textfile.h"

Article::Article(QObject *parent) : QObject(parent)
{
    m_texts[int(ArticleText::TextSize)] = defaultTextSize;
}

QString Article::text(ArticleText which) const
{
    return m_texts[int(which)];
}

QStringList Article::lines(ArticleText which) const
{
    return splitLines(text(which));
}

void Article::setText(ArticleText which, const QString &text)
{
    QString &kept = m_texts[int(which)];
    // An equal text ends here without a signal, so a listener that writes back what it was just
    // told starts no endless round.
    if (kept == text)
        return;
    kept = text;
    Q_EMIT textChanged(which);
}

void Article::setLines(ArticleText which, const QStringList &lines)
{
    // {"a", "b"} is kept as "a\nb\n"; an empty list must give an empty text, not a lone line
    // break.
    setText(which, lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n');
}

void Article::appendLines(ArticleText which, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    QString text = this->text(which);
    // A last line typed without a break gets one first, or the new line would run on from it: "a"
    // and {"b"} give "a\nb\n".
    if (!text.isEmpty() && !text.endsWith(u'\n'))
        text += u'\n';
    for (const QString &line : lines)
        text += line + u'\n';
    setText(which, text);
}

bool Article::waiting(ArticleText which) const
{
    return m_waiting[int(which)];
}

void Article::setWaiting(ArticleText which, bool waiting)
{
    if (m_waiting[int(which)] == waiting)
        return;
    m_waiting[int(which)] = waiting;
    Q_EMIT waitingChanged(which, waiting);
}

void Article::setAnalysis(const CompetitorAnalysis &analysis)
{
    m_analysis = analysis;
    Q_EMIT analysisChanged();
}

void Article::setPageUsed(qsizetype page, bool used)
{
    // The range is tested before the page is touched, so a page number left over from an earlier
    // analysis does nothing.
    if (page < 0 || page >= m_analysis.pages.size() || m_analysis.pages[page].used == used)
        return;
    m_analysis.pages[page].used = used;
    Q_EMIT analysisChanged();
}

void Article::setRunHeadings(const QStringList &lines, const QList<bool> &labelLines)
{
    // Labels and flag are set before setLines(), whose signal may lead a listener straight to
    // siteHeadings().
    m_runLabels.clear();
    for (qsizetype i = 0; i < lines.size() && i < labelLines.size(); ++i)
        if (labelLines[i])
            m_runLabels.insert(lines[i]);
    m_haveRun = true;
    setLines(ArticleText::Headings, lines);
}

QList<SiteHeading> Article::siteHeadings() const
{
    const QStringList lines = this->lines(ArticleText::Headings);
    QList<bool> labels;
    labels.reserve(lines.size());
    // After a run a label is known by its text, not its position, so lines may be added or moved
    // around it.
    for (const QString &line : lines)
        labels << (m_haveRun
                       ? m_runLabels.contains(line)
                       : line.startsWith(QStringLiteral("https://")) || line.startsWith(QStringLiteral("http://")));
    return ::siteHeadings(lines, labels);
}

QString Article::titleWithoutAsking() const
{
    const QString query = text(ArticleText::Query);
    return query.isEmpty() ? text(ArticleText::Title) : query;
}

BriefMaterial Article::briefMaterial(const QString &title) const
{
    return {.title = title,
            .query = text(ArticleText::Query),
            .wordList = lines(ArticleText::WordList),
            .sources = lines(ArticleText::Sources),
            .plan = lines(ArticleText::Plan),
            .textSize = text(ArticleText::TextSize),
            .keyPhrases = lines(ArticleText::KeyPhrases),
            .requirements = lines(ArticleText::Requirements),
            .tails = m_tails};
}

void Article::clear()
{
    for (int i = 0; i < textCount; ++i)
        setText(ArticleText(i), ArticleText(i) == ArticleText::TextSize ? defaultTextSize : QString());
    m_runLabels.clear();
    m_haveRun = false;
    m_tails.clear();
    setAnalysis({});
    Q_EMIT cleared();
}

void Article::keepHighlighted(const QStringList &words)
{
    HlWords.addAll(words);
}

void Article::forgetHighlighted()
{
    HlWords.clear();
}

ThemeWords themeWords(const Article &article)
{
    const auto lines = [](const char *name) {
        return workFileLines(QString::fromLatin1(name)).value_or(QStringList());
    };
    return {lines("stop.txt"), lines("sluzhebnye.txt"),
            QStringList{article.text(ArticleText::Query)} + article.lines(ArticleText::KeyPhrases)};
}

HeadingThemes headingThemes(const Article &article)
{
    return groupHeadings(article.siteHeadings(), programMorphology(), themeWords(article));
}

BriefData briefForTheCheck(const Article &article)
{
    const BriefMaterial material = article.briefMaterial(article.titleWithoutAsking());
    return composeBrief(material, article.analysis(), {}, TextFile(), BriefDetail::ForTheCheck).data;
}
