#pragma once

// The keyword import window, TForm3 ("Импорт из Буквариса или ..."): the
// keyword grid from Bukvarix, Wordstat or a CSV file, and picking keys from it.

#include "windows/faces.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class Article;
namespace Ui {
class TForm3;
}
class GridModel;

// The keyword import window: the keyword grid, its query and threshold.
class TForm3 : public QWidget, public ImportWindowFace {
    Q_OBJECT
public:
    TForm3(QWidget *owner, Article &article, const SettingsWindowFace &settings);
    ~TForm3() override;

    // The face the other windows see.
    QWidget *widget() override { return this; }
    QList<std::pair<QString, int>> keysForClusters() const override;
    QString keysForClustersSource() const override;

private:
    // A keyword table fetched from a web service, saved in the working folder and loaded.
    struct KeywordTable {
        QString (*address)(const QString &base, const QString &query, const QString &key);
        QString baseKey;   // services.ini [keywords]
        QString accessKey; // services.ini [keywords]
        QString fileName;
        QChar separator;
    };
    // The query goes to the headings window and into CurrentQuery; then the
    // table is fetched, saved and loaded, and afterLoad runs.
    void webImport(const KeywordTable &table, const std::function<void()> &afterLoad);
    GridModel &grid();
    // The Wordstat import through the Wordstat API of Yandex Search API: its
    // phrases and associations, saved as wordstat.csv and loaded; then afterLoad.
    void wordstatApiImport(const std::function<void()> &afterLoad);
    // "Очистить": every shown cell of the grid and the query field emptied.
    void clearTableAndQuery();
    void Button1Click();
    void Button4Click();
    void Button3Click();
    void Button2Click();
    void StringGrid1SelectCell(int column, int row);
    void StringGrid1DblClick();
    void stopPickSound();
    // "Кластеры": the grid's keys grouped by their search results.
    void Button5Click();

    std::unique_ptr<Ui::TForm3> ui;
    Article &m_article;
    const SettingsWindowFace &m_settings;
    QTimer m_soundStop;    // ends the pick sound a second after it started
    bool m_picked = false; // the pick was applied to the table now in the grid
};
