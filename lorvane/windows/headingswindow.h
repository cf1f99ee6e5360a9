#pragma once

// The headings window, TForm2 ("Парсинг h2-h3"): the query, the headings,
// the plan, sources and requirements, and the brief.

#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class Article;
class SettingsWindowFace;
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
class TForm2 : public QWidget {
    Q_OBJECT
public:
    TForm2(QWidget *owner, Article &article, const SettingsWindowFace &settings);
    ~TForm2() override;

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
    // "Проверить текст": the written text against the brief.
    void Button9Click();
    // "Темы": the headings grouped into themes, in a window of their own.
    void Button10Click();
    // The article title: the query, else the main window's title, else asked for.
    QString settleTitle();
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
    void showRun(const QueryRun &run, const SearchRequest &search);

    std::unique_ptr<Ui::TForm2> ui;
    Article &m_article;
    const SettingsWindowFace &m_settings;
    QLabel *m_statusPanel = nullptr;
};
