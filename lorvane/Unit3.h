#pragma once

#include "ui_Unit3.h"

#include <QTimer>
#include <QWidget>
#include <functional>

// The keyword import window: the keyword grid, its query and threshold.
class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(QWidget *owner);

    Ui::TForm3 ui;
    GridModel &grid() { return ui.StringGrid1->grid(); }

    void Button1Click();
    void Button4Click();
    void Button3Click();
    void Button2Click();
    void StringGrid1SelectCell(int column, int row);
    void StringGrid1DblClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTimer m_soundStop; // ends the pick sound a second after it started
};

// The key and frequency columns of the table that ImportSource names.
std::pair<int, int> keyAndFrequencyColumns(int importSource, bool broadFrequency);

// Keys of rows 1 and below whose frequency is above the threshold and that
// are not among the existing lines (exact, case-sensitive), each once, in
// order. Appends to `added` as it goes, so a bad number stops the pass
// with the keys found before it kept.
void pickKeys(const GridModel &grid, int keyColumn, int frequencyColumn, const std::function<QString()> &threshold,
              const QStringList &existing, QStringList &added);

// The selected cell's text as a plan line: quotes removed, first letter upper-cased.
QString planLineFromCell(const QString &cell);
