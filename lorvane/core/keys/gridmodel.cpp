#include "keys/gridmodel.h"

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent)
{
}

QString GridModel::cell(int column, int row) const
{
    if (row < 0 || row >= m_cells.size() || column < 0 || column >= m_cells[row].size())
        return QString();
    return m_cells[row][column];
}

void GridModel::setCell(int column, int row, const QString &text)
{
    if (row < 0 || column < 0)
        return;
    if (row >= m_cells.size())
        m_cells.resize(row + 1);
    QList<QString> &cells = m_cells[row];
    if (column >= cells.size())
        cells.resize(column + 1);
    cells[column] = text;
    if (m_batchDepth > 0)
        return;
    if (row == 0 && m_headingFixed) {
        Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
    } else {
        const QModelIndex at = index(row - (m_headingFixed ? 1 : 0), column);
        if (at.isValid())
            Q_EMIT dataChanged(at, at);
    }
}

void GridModel::setColCount(int count)
{
    if (m_batchDepth > 0)
        m_colCount = qMax(1, count);
    else
        applyShape({qMax(1, count), m_rowCount, m_headingFixed});
}

void GridModel::setRowCount(int count)
{
    count = qMax(1, count);
    const bool headingFixed = m_headingFixed && count != 1;
    if (m_batchDepth > 0) {
        m_rowCount = count;
        m_headingFixed = headingFixed;
    } else {
        applyShape({m_colCount, count, headingFixed});
    }
}

void GridModel::applyShape(const Shape &shape)
{
    if (shape.headingFixed != m_headingFixed) {
        beginResetModel();
        m_colCount = shape.colCount;
        m_rowCount = shape.rowCount;
        m_headingFixed = shape.headingFixed;
        endResetModel();
        return;
    }
    const int heading = m_headingFixed ? 1 : 0;
    const int oldRows = m_rowCount - heading, newRows = shape.rowCount - heading;
    if (newRows > oldRows) {
        beginInsertRows(QModelIndex(), oldRows, newRows - 1);
        m_rowCount = shape.rowCount;
        endInsertRows();
    } else if (newRows < oldRows) {
        beginRemoveRows(QModelIndex(), newRows, oldRows - 1);
        m_rowCount = shape.rowCount;
        endRemoveRows();
    }
    if (shape.colCount > m_colCount) {
        beginInsertColumns(QModelIndex(), m_colCount, shape.colCount - 1);
        m_colCount = shape.colCount;
        endInsertColumns();
    } else if (shape.colCount < m_colCount) {
        beginRemoveColumns(QModelIndex(), shape.colCount, m_colCount - 1);
        m_colCount = shape.colCount;
        endRemoveColumns();
    }
}

void GridModel::announceAllChanged()
{
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, m_colCount - 1);
}

void GridModel::exchangeRows(int a, int b)
{
    const int needed = qMax(a, b) + 1;
    if (needed > m_cells.size())
        m_cells.resize(needed);
    for (QList<QString> *row : {&m_cells[a], &m_cells[b]}) {
        if (row->size() < m_colCount)
            row->resize(m_colCount);
    }
    for (int c = 0; c < m_colCount; ++c)
        m_cells[a][c].swap(m_cells[b][c]);
    if (m_batchDepth == 0)
        announceAllChanged();
}

GridModel::Batch::Batch(GridModel &model) : m_model(model)
{
    if (m_model.m_batchDepth++ == 0)
        m_model.m_shapeBeforeBatch = {m_model.m_colCount, m_model.m_rowCount, m_model.m_headingFixed};
}

GridModel::Batch::~Batch()
{
    if (--m_model.m_batchDepth > 0)
        return;
    const Shape target{m_model.m_colCount, m_model.m_rowCount, m_model.m_headingFixed};
    const Shape before = m_model.m_shapeBeforeBatch;
    m_model.m_colCount = before.colCount;
    m_model.m_rowCount = before.rowCount;
    m_model.m_headingFixed = before.headingFixed;
    m_model.applyShape(target);
    m_model.announceAllChanged();
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount - (m_headingFixed ? 1 : 0);
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_colCount;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return QVariant();
    return cell(index.column(), gridRow(index.row()));
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && m_headingFixed)
        return cell(section, 0);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return QVariant();
}
