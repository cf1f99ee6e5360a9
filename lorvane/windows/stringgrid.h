#pragma once

#include "keys/gridmodel.h"

#include <QTableView>

// The string grid: a table view over its own GridModel.
class StringGrid : public QTableView {
    Q_OBJECT
public:
    explicit StringGrid(QWidget *parent = nullptr);

    GridModel &grid() { return m_model; }
    const GridModel &grid() const { return m_model; }
    // The grid's line width in pixels.
    static constexpr int lineWidth = 1;

Q_SIGNALS:
    // The user selected a cell, by mouse or keyboard (a click on the selected
    // cell selects it again). Loads, focus and programmatic moves do not count.
    void cellSelected(int column, int row);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void syncHeading();
    void announce(const QModelIndex &index);

    bool m_userMoves = false; // a key press or drag is moving the current cell

    GridModel m_model;
};

// Sets the column's width to its widest text, in the grid's font, + the
// grid's line width + 3 pixels.
void FitColumnWidth(StringGrid *grid, int column);
