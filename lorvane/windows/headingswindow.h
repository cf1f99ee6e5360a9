#pragma once

// The headings window, TForm2 ("Парсинг h2-h3"): the query, the headings,
// the plan, sources and requirements, and the brief.

#include "brief/composebrief.h"
#include "windows/faces.h"

#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

struct Article;
namespace Ui {
class TForm2;
}
class QLabel;
class ServiceSettings;
struct BriefContent;
struct QueryInput;
struct QueryRun;
struct SearchRequest;
enum class QueryStage;

// The headings window: query, headings, plan, sources, requirements, text size.
class TForm2 : public QWidget, public HeadingsWindowFace {
    Q_OBJECT
public:
    TForm2(QWidget *owner, Article &article);
    ~TForm2() override;

    // The face the other windows see.
    QWidget *widget() override { return this; }
    void setQuery(const QString &query) override;
    void appendPlanLine(const QString &line) override;
    QString textSize() const override;
    void setTextSize(const QString &size) override;
    BriefData currentBrief() const override;
    HeadingThemes headingThemes() const override;
    QStringList planLines() const override;

    // Appends a phrase (one or several lines) to deletestop.txt.
    void WriteLog(const QString &text);

private:
    void FormCreate();
    void button2Click();
    void Button3Click();
    void RandButtonClick();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void add_urlClick();
    bool listbox2KeyDown(int key);
    void TuClick();
    void Button8Click();
    void ComboBox2Change();
    // "Проверить текст": the written text against the brief.
    void Button9Click();
    // "Темы": the headings grouped into themes, in a window of their own.
    void Button10Click();
    // The article title: the query, else the main window's title, else asked for.
    QString settleTitle();
    // The article's material of a brief, as the windows hold it.
    BriefMaterial briefMaterial(const QString &title) const;
    // The headings list by site: a label line (a result's address) names the site of the lines after it.
    QList<SiteHeading> siteHeadingsOfList() const;
    // stop.txt's lines, none when there is no such file.
    static QStringList stopWords();
    QStringList sources() const;
    void setStatusText(const QString &text);

    // "Скачать" (headingsharvest.cpp): the query pipeline with this window's
    // inputs, each stage in the status bar, the result in the windows.
    void Button1Click();
    // The query and everything it needs, read and checked before its first
    // request; nothing when the query is empty or its search service is not set.
    std::optional<QueryInput> queryInput(const ServiceSettings &services);
    void showStage(QueryStage stage, int done, int total, const SearchRequest &search, const ServiceSettings &services);
    // Writes yandex2.xml and h2-h3.xml and fills the controls from the run; a
    // failure that ended it is shown once what it found is in place.
    void showRun(const QueryRun &run, const SearchRequest &search, const ServiceSettings &services);

    std::unique_ptr<Ui::TForm2> ui;
    Article &m_article;
    QLabel *m_statusPanel = nullptr;
};
