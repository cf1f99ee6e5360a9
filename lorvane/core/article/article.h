#pragma once

#include "brief/composebrief.h"
#include "keys/keys.h"
#include "query/analysis.h"
#include "query/themes.h"
#include "query/wordstat.h"
#include "text/textlist.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

// The import's state beside the article: what filled the import grid and
// where the user stands in it.
struct ImportState {
    QString CurrentQuery;                                // the query of the last keyword import
    QString SelectedCell;                                // the import grid's last selected cell
    KeywordSource ImportSource = KeywordSource::CsvFile; // what filled the import grid
};

// The texts of an article, each shown by one control of its windows.
enum class ArticleText {
    Keys,         // the keys, one a line
    WordList,     // "Уникальные слова + LSI"
    KeyPhrases,   // the key phrases of the brief
    Title,        // the article title
    Query,        // the search query of "Скачать"
    Headings,     // the headings of the results: a label line (its page's address), then its headings
    Plan,         // the article plan
    Requirements, // the brief's requirements
    Sources,      // the source addresses, one a line
    TextSize,     // the text size, as typed or chosen
    Scratch,      // the hidden text a brief is built in
};

// The article being worked on: its texts, the last run's analysis and
// headings, the highlighted words a search left for the next one, and the
// import's state. Its windows show its texts and write what the user types
// into it at once; commands read and write it. The program has one, made with
// its windows; a test makes its own.
class Article : public QObject {
    Q_OBJECT
public:
    explicit Article(QObject *parent = nullptr);

    QString text(ArticleText which) const;
    // A text read as a list of lines: split at its line breaks only, a break
    // at the very end starting no further line.
    QStringList lines(ArticleText which) const;
    void setText(ArticleText which, const QString &text);
    // Replaces the text, each line ended by a line break.
    void setLines(ArticleText which, const QStringList &lines);
    // Appends lines after the last line, each on a line of its own.
    void appendLines(ArticleText which, const QStringList &lines);

    // A text a command will rewrite when it ends takes no typing meanwhile.
    bool waiting(ArticleText which) const;
    void setWaiting(ArticleText which, bool waiting);

    // The competitor analysis of the last "Скачать"; an empty one when there is none.
    const CompetitorAnalysis &analysis() const { return m_analysis; }
    void setAnalysis(const CompetitorAnalysis &analysis);
    // Whether a page of the analysis counts in the figures ("Учитывать"); its reason stays shown.
    void setPageUsed(qsizetype page, bool used);
    // The Wordstat phrases of the last run's query, most frequent first.
    const QList<WordstatPhrase> &tails() const { return m_tails; }
    void setTails(const QList<WordstatPhrase> &tails) { m_tails = tails; }
    // The headings a run wrote, its label lines marked.
    void setRunHeadings(const QStringList &lines, const QList<bool> &labelLines);
    // The headings as they stand, by site. A label line of the last run names
    // the site of the lines after it; a list not from a run (typed, pasted)
    // has a result's address as its label lines.
    QList<SiteHeading> siteHeadings() const;

    // The title a brief takes without asking for one: the query, else the article title.
    QString titleWithoutAsking() const;
    // The article's material of a brief, named `title`.
    BriefMaterial briefMaterial(const QString &title) const;

    // "Очистить": every text as a new article has it, no analysis, no run;
    // cleared() tells the import to empty its grid too.
    void clear();

    TextList HlWords = TextList::sortedUnique(); // highlighted words of the search answer not yet lemmatised
    ImportState import;

    // The highlighted words of a search whose run ended before their lemmas:
    // the next run lemmatises them with its own.
    void keepHighlighted(const QStringList &words);
    // A run took the words kept: they are in the word list now.
    void forgetHighlighted();

Q_SIGNALS:
    void textChanged(ArticleText which);
    void waitingChanged(ArticleText which, bool waiting);
    void analysisChanged();
    void cleared();

private:
    static constexpr int textCount = int(ArticleText::Scratch) + 1;
    QString m_texts[textCount];
    bool m_waiting[textCount] = {};
    CompetitorAnalysis m_analysis;
    QList<WordstatPhrase> m_tails;
    QSet<QString> m_runLabels; // the label lines of the last run's headings
    bool m_haveRun = false;
};

// What the article's themes leave aside: stop.txt's words and
// sluzhebnye.txt's page furniture (none when the work folder has no such
// file), the query and the key phrases.
ThemeWords themeWords(const Article &article);
// The article's headings as they stand, grouped into themes.
HeadingThemes headingThemes(const Article &article);
// The brief the article holds now, as the text check measures by: the title
// taken without asking, no template, no themes.
BriefData briefForTheCheck(const Article &article);

// The text size a new article starts with.
inline const QString defaultTextSize = QStringLiteral("1000");
