#pragma once

#include <QAbstractTableModel>
#include <QList>

// The cells of a string grid, addressed by column and row from 0. The column
// and row counts decide which cells are shown; lowering a count hides cells
// without erasing them. Row 0 is a fixed heading row until the row count is
// set to 1, when it becomes an ordinary row for good.
//
// For the view, the heading row is the horizontal header (so it never
// scrolls and cannot be selected); the view's rows are the grid rows below it.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject *parent = nullptr);

    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString &text);
    int colCount() const { return m_colCount; }
    int rowCountTotal() const { return m_rowCount; }
    void setColCount(int count);
    void setRowCount(int count);
    bool headingRowFixed() const { return m_headingFixed; }
    // Exchanges two rows' cells in columns 0 to colCount() - 1.
    void exchangeRows(int a, int b);
    // The view's row for a grid row, and back.
    int gridRow(int viewRow) const { return viewRow + (m_headingFixed ? 1 : 0); }

    // Many changes in one go: the view is told once, at the end.
    class Batch {
    public:
        explicit Batch(GridModel &model);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        GridModel &m_model;
    };

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Shape {
        int colCount;
        int rowCount;
        bool headingFixed;
    };
    // Moves to a new shape, telling the view by inserted and removed rows and
    // columns, so that column widths survive.
    void applyShape(const Shape &shape);
    void announceAllChanged();

    QList<QList<QString>> m_cells; // [row][column]; grows on demand, never shrinks
    int m_colCount = 5;
    int m_rowCount = 5;
    bool m_headingFixed = true;
    int m_batchDepth = 0;
    Shape m_shapeBeforeBatch{};
};
