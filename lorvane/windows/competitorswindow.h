#pragma once

#include "query/analysis.h"

#include <QWidget>
#include <memory>

namespace Ui {
class CompetitorsWindow;
}
class QTableWidget;
class Article;

// "Анализ конкурентов": the sizes of the pages of the top results, their use
// of the word list's words, the words and phrases they use that the list
// lacks, and their titles and descriptions, from the last "Скачать".
class CompetitorsWindow : public QWidget {
    Q_OBJECT
public:
    CompetitorsWindow(QWidget *owner, Article &article);
    ~CompetitorsWindow() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Shows the words table anew, for the word list and the text size as they are now.
    void refresh();
    void showPages();
    void showSizesChart(const SizeSummary &summary);
    void showLabels();
    void showWordUse(const QStringList &wordList, qint64 size);
    void showTerms(const QStringList &wordList, qint64 size);
    // The terms checked in the terms table, in its order.
    QStringList checkedTerms() const;
    // "Добавить в слова": the checked terms join the word list.
    void addTerms();
    void takeSize();
    void saveCsv();
    // The selected rows of a table, a line each, cells separated by tabs.
    void copyRows(const QTableWidget *table);

    std::unique_ptr<Ui::CompetitorsWindow> ui;
    Article &m_article;
};

// A table's heading and rows as CSV lines: ";" between cells, a cell that
// holds ";", a quote or a line break in quotes (its quotes doubled).
QStringList csvLines(const QTableWidget *table);
