#pragma once

#include <QWidget>

class Article;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
struct Theme;

// "Темы заголовков": the headings of the headings window grouped into themes
// and questions (see groupHeadings()), each unfolding to its headings with
// their sites. "В план" appends the checked themes' labels to the plan; a
// double click on a heading appends that heading. A line the plan already
// holds is not added again.
class ThemesWindow : public QWidget {
    Q_OBJECT
public:
    ThemesWindow(QWidget *owner, Article &article);

    // Groups the headings list as it stands now.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fill(QTreeWidget *tree, const QList<Theme> &themes);
    // Shares the window's height between the themes and the questions by their rows.
    void shareHeight();
    void addCheckedToPlan();
    void addHeadingToPlan(QTreeWidgetItem *item);
    // Appends the lines the plan does not hold yet (letter case aside), in order.
    void appendToPlan(const QStringList &lines);

    QTreeWidget *m_themes = nullptr;
    QTreeWidget *m_questions = nullptr;
    QSplitter *m_panes = nullptr;
    Article &m_article;
};
