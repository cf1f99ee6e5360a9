#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Morphology;

// The top pages' h2/h3 headings grouped into themes, and their questions.

struct SiteHeading {
    QString text;
    QString site; // the label line of its page: the page's address
};

struct Theme {
    QString label;               // its most frequent heading text
    int sites = 0;               // how many sites have a heading in it
    QList<SiteHeading> headings; // in the order of the results
    // Where it stands in its pages: the median of its headings' places,
    // each (its index + ½) / the headings of its site.
    double place = 0;
};

struct HeadingThemes {
    QList<Theme> themes;
    QList<Theme> questions; // headings that ask: "?" at the end, or a question word first
};

// The headings of a list of heading lines: a label line names the site of
// the lines after it; lines before the first label have no site.
QList<SiteHeading> siteHeadings(const QStringList &lines, const QList<bool> &labelLines);

// The page furniture: headings a page's layout makes, about no theme
// ("Читайте также", "3 комментария", "Оставить заявку"). Its phrases (of
// sluzhebnye.txt) are matched by the words' first lemmas.
class Furniture {
public:
    Furniture(const QStringList &phrases, const Morphology &morphology);
    // A heading whose every word, but numbers and function words, is a word
    // of a phrase whose words all stand in it; and that has such a word.
    bool contains(const QString &heading) const;

private:
    const Morphology &m_morphology;
    QList<QStringList> m_phrases; // the lemmas of each phrase
};

// A heading as a theme shows it: without the numbering, bullet or dash
// before it ("4. Уплотнитель", "2) …", "• …") and the punctuation after it
// ("Уплотнитель:"), a question mark aside; white space simplified.
QString plainHeading(const QString &heading);

// What the grouping leaves aside.
struct ThemeWords {
    ThemeWords(QStringList stopWords = {}, QStringList furniture = {}, QStringList queryPhrases = {})
        : stopWords(std::move(stopWords)), furniture(std::move(furniture)), queryPhrases(std::move(queryPhrases))
    {
    }
    QStringList stopWords;    // stop.txt
    QStringList furniture;    // sluzhebnye.txt (see Furniture)
    QStringList queryPhrases; // the query and the key phrases
};

// Groups the headings by their content lemmas (the analyser's words that
// are content words as ContentWords says with the stop words; the query's
// lemmas aside where others remain, so "Монтаж пластиковых окон" is
// "Монтаж" for a query on пластиковые окна; a heading without any, or of
// the page furniture, is left out, and a heading its site has already given
// counts once). Two lemma sets relate when one holds the other (a single
// lemma only a set of at most 3: "Стеклопакет" and "Стеклопакет: однокамерный
// или двухкамерный"); headings built on one frame ("Частые вопросы о
// профиле", "… о стеклопакете") stay apart. The distinct lemma sets are
// taken in a fixed order (on more sites first, then in more headings, then
// by their lemmas): each joins the theme
// of the earlier set it relates to most (the larger share of joint lemmas;
// the first on a tie), or starts a theme. So no theme grows by a chain of
// headings that each resemble the next, and the order of the pages and
// headings changes nothing but the order of a theme's headings and the
// label on a tie. A theme's label is its most frequent heading text (see
// plainHeading(); case, "ё" and punctuation aside; a tie: the shortest, then
// the first); themes are ranked by sites, then headings, then label.
// Questions are grouped and ranked so among themselves.
HeadingThemes groupHeadings(const QList<SiteHeading> &headings, const Morphology &morphology, const ThemeWords &words);

// The plan lines from the themes: the labels of the themes on at least
// `fewestSites` sites in the order the pages tell them (by place; a tie: by
// rank), then those of the questions so.
QStringList themePlan(const HeadingThemes &themes, int fewestSites = 2);
