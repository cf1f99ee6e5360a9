#pragma once

#include "brief/brief.h"
#include "brief/briefdata.h"
#include "query/analysis.h"
#include "query/terms.h"
#include "query/themes.h"
#include "query/wordstat.h"
#include "text/textfile.h"

#include <QList>
#include <QString>
#include <QStringList>

// The one composition of a brief, for the headings window and for the
// command line alike: the article's material and what the top pages gave,
// into the filled template, the same brief as data, and its files.

// The article's own material, as the user gathered it.
struct BriefMaterial {
    QString title;                    // names the brief's files; "[name]"
    QString query;                    // the search query the pages came for
    QStringList wordList;             // "[word]"
    QStringList sources;              // "[istoznik]"
    QStringList plan;                 // "[podzagolovok]"
    QString textSize;                 // "[koliz]"
    QStringList keyPhrases;           // "[keys]"
    QStringList requirements;         // "[warning]"
    QList<WordstatPhrase> tails = {}; // the query's Wordstat phrases, most frequent first: "[hvosty]"
};

// The "[hvosty]" lines: the questions among the tails, then up to 20 of the
// others, each "phrase — count".
QStringList hvostyLines(const QList<WordstatPhrase> &tails);

// A brief composed, before it is written.
struct ComposedBrief {
    QStringList lines;     // the template with its markers replaced
    TextEncoding encoding; // the template's own
    BriefData data;        // the same brief as data
};

// The brief's "[konkurenty]": "<address> — <N> знаков без пробелов" for each
// page read, "<address> — нет текста" for one without a main text.
QStringList konkurentyLines(const CompetitorAnalysis &analysis);
// The brief's "[vhozhdeniya]": "<word> — <count>" for each word with a
// recommended count of at least 1 for the brief's size (the text size read
// as a whole number; none when it is not one).
QStringList vhozhdeniyaLines(const CompetitorAnalysis &analysis, const QStringList &wordList, const QString &sizeText);

// The brief's "[meta]": a line for the title and one for the description,
// each when the pages have them: "Title: от 51 до 69 знаков (медиана у
// конкурентов 60), слова: окно, пластиковый".
QStringList metaLines(const PagesLabels &labels);

// The themes and questions of the headings by site; none without headings;
// without the dictionary none, and a note in `notes` that says why.
HeadingThemes briefThemes(const QList<SiteHeading> &headings, const ThemeWords &words, QStringList &notes);
// The headings but the page furniture (see Furniture); all of them without the dictionary.
QStringList withoutFurniture(const QStringList &headings, const QStringList &furniture);

// The brief of the material: every marker of the template filled (the seven,
// then "[konkurenty]", "[vhozhdeniya]" and "[meta]" from the analysis), and
// its data with the themes given.
ComposedBrief composeBrief(const BriefMaterial &material, const CompetitorAnalysis &analysis,
                           const HeadingThemes &themes, const TextFile &templ, BriefDetail detail = BriefDetail::Whole);

// Writes tz/<title>.txt, tz/<title>.json and tz/<title>.pages.json.
void writeComposedBrief(const QString &title, const ComposedBrief &brief);
