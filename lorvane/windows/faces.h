#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class QWidget;
struct BriefData;
struct HeadingThemes;

// What each window offers the others. A member reads or writes its control
// at the moment it is called, so the controls stay the live workspace and
// settings; no window reaches into another's controls.

class MainWindowFace {
public:
    virtual ~MainWindowFace() = default;
    virtual QWidget *widget() = 0;
    // The keys, one a line.
    virtual QStringList keys() const = 0;
    virtual void appendKeys(const QStringList &keys) = 0;
    // The word list "Уникальные слова + LSI": its text, and its lines.
    virtual QString wordListText() const = 0;
    virtual QStringList wordList() const = 0;
    virtual void setWordList(const QStringList &lines) = 0;
    virtual void setWordListText(const QString &text) = 0;
    // While a command that will rewrite the word list waits, it takes no typing.
    virtual void setWordListWaiting(bool waiting) = 0;
    // The key phrases that go into the brief, and the article title.
    virtual QStringList keyPhrases() const = 0;
    virtual QString articleTitle() const = 0;
    // The hidden scratch text the brief is built in.
    virtual void setScratch(const QStringList &lines) = 0;
    // Empties the keys, the word list, the scratch text, the key phrases and the title.
    virtual void clearWorkspace() = 0;
};

class HeadingsWindowFace {
public:
    virtual ~HeadingsWindowFace() = default;
    virtual QWidget *widget() = 0;
    // The search query of "Скачать", set by a keyword import.
    virtual void setQuery(const QString &query) = 0;
    // A line appended to the article plan.
    virtual void appendPlanLine(const QString &line) = 0;
    // The text size of the brief, as typed or chosen.
    virtual QString textSize() const = 0;
    virtual void setTextSize(const QString &size) = 0;
    // The brief the windows hold now, as the text check measures by (see BriefDetail).
    virtual BriefData currentBrief() const = 0;
    // The headings of the list as it stands, grouped into themes.
    virtual HeadingThemes headingThemes() const = 0;
    // The plan's lines as they stand.
    virtual QStringList planLines() const = 0;
};

class ImportWindowFace {
public:
    virtual ~ImportWindowFace() = default;
    virtual QWidget *widget() = 0;
    // Empties every shown cell of the grid and the query field.
    virtual void clearTableAndQuery() = 0;
    // The keys of the grid with their frequencies (the column the pick
    // uses), or only the picked ones once "Выбирать только ключи больше"
    // was applied; and which of the two, in words.
    virtual QList<std::pair<QString, int>> keysForClusters() const = 0;
    virtual QString keysForClustersSource() const = 0;
};

class SettingsWindowFace {
public:
    virtual ~SettingsWindowFace() = default;
    virtual QWidget *widget() = 0;
    // Search requests go through XMLProxy with the program's own account.
    virtual bool xmlProxyMode() const = 0;
    // The user's own Yandex XML request address (the direct mode).
    virtual QString userSearchAddress() const = 0;
    // Bukvarix tables are read by their broad frequency column.
    virtual bool broadFrequency() const = 0;
    // The brief folder opens after a brief is written.
    virtual bool openBriefFolder() const = 0;
    // "Скачать" also reads the top pages for the competitor analysis.
    virtual bool analyseCompetitors() const = 0;
    // Fills the controls from Setting.ini, when it exists.
    virtual void loadSettings() = 0;
};

struct CompetitorAnalysis;

class CompetitorsWindowFace {
public:
    virtual ~CompetitorsWindowFace() = default;
    virtual QWidget *widget() = 0;
    // The analysis of the last "Скачать"; an empty one when there is none.
    virtual const CompetitorAnalysis &analysis() const = 0;
    virtual void setAnalysis(const CompetitorAnalysis &analysis) = 0;
    // Shows the words table anew, for the word list and the text size as they are now.
    virtual void refresh() = 0;
};

class ServicesWindowFace {
public:
    virtual ~ServicesWindowFace() = default;
    virtual QWidget *widget() = 0;
    // Shows "Службы" with the field of that key of services.ini in focus
    // (the first field when none is named).
    virtual void openAt(const QString &section, const QString &key) = 0;
};
