/*
 * Tells cells picked by the user from cells made current by the program, and sizes columns to
 * their text. Drags and key presses raise m_userMoves while the base class handles them, and
 * currentChanged() announces a cell just while that flag is up. A left press is announced straight
 * from the mouse handler. The heading's visibility follows the model after each reset.
 */
#include "stringgrid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScopedValueRollback>

StringGrid::StringGrid(QWidget *parent) : QTableView(parent)
{
    setModel(&m_model);
    horizontalHeader()->setDefaultSectionSize(64);
    // Lets FitColumnWidth() go below the style's own minimum: a column with no text becomes 0 + 1
    // + 3 = 4 pixels wide.
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setFixedHeight(24);
    verticalHeader()->setDefaultSectionSize(24);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->hide(); // there is no fixed column
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &StringGrid::syncHeading);
    // The connection covers later resets; this call sets the heading for the model's initial
    // state.
    syncHeading();
}

void StringGrid::announce(const QModelIndex &index)
{
    // A press beside the cells gives an invalid index and stays silent. The view's row is
    // translated to the grid's own numbering first.
    if (index.isValid())
        Q_EMIT cellSelected(index.column(), m_model.gridRow(index.row()));
}

void StringGrid::mousePressEvent(QMouseEvent *event)
{
    QTableView::mousePressEvent(event);
    // Pressing the current cell again does not change it, so currentChanged() could not report it.
    // The flag is down here, which keeps a press on another cell from being announced twice.
    if (event->button() == Qt::LeftButton)
        announce(indexAt(event->position().toPoint()));
}

void StringGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QScopedValueRollback userMoves(m_userMoves, true);
    QTableView::mouseMoveEvent(event);
}

void StringGrid::keyPressEvent(QKeyEvent *event)
{
    const QScopedValueRollback userMoves(m_userMoves, true);
    QTableView::keyPressEvent(event);
}

void StringGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_userMoves)
        announce(current);
}

void StringGrid::syncHeading()
{
    horizontalHeader()->setVisible(m_model.headingRowFixed());
}

void FitColumnWidth(StringGrid *grid, int column)
{
    const QFontMetrics metrics(grid->font());
    int widest = 0;
    for (int row = 0; row < grid->grid().rowCountTotal(); ++row)
        widest = qMax(widest, metrics.horizontalAdvance(grid->grid().cell(column, row)));
    grid->horizontalHeader()->resizeSection(column, widest + StringGrid::lineWidth + 3);
}
