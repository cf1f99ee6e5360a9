#include "keys/funcProgram.h"

#include "keys/gridmodel.h"
#include "text/textfile.h"
#include "text/wholenumber.h"

#include <QStringDecoder>
#include <vector>

namespace {

// The lines of a CSV file: a line ends at LF or CR LF (a lone CR stays in the
// line); a break at the very end makes no further line.
template <typename Text>
QList<Text> csvLines(const Text &text)
{
    QList<Text> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0)
            end = text.size();
        else if (end > start && text[end - 1] == '\r')
            --end;
        lines << text.sliced(start, end - start);
        start = next;
    }
    return lines;
}

// The walk both loaders share: each line's fields up to the last separator go
// through field(), the rest of the line through last().
template <typename Text, typename Separator, typename Field, typename Last>
void loadLines(GridModel &grid, const QList<Text> &lines, Separator separator, Field field, Last last)
{
    GridModel::Batch batch(grid);
    int n = 0;
    for (const Text &line : lines) {
        ++n;
        int k = 0;
        qsizetype start = 0;
        for (qsizetype sep = line.indexOf(separator, start); sep >= 0; sep = line.indexOf(separator, start)) {
            grid.setCell(k++, n - 1, field(line.sliced(start, sep - start)));
            start = sep + 1;
        }
        grid.setCell(k++, n - 1, last(line.sliced(start)));
        grid.setColCount(k);
        grid.setRowCount(n + 1);
    }
    grid.setRowCount(grid.rowCountTotal() - 1);
}

} // namespace

void LoadCsvToGrid(GridModel &grid, const QString &fileName, QChar separator, const QString &strip)
{
    loadCsv(grid, readFileBytes(fileName), separator, strip);
}

void LoadUtf8CsvToGrid(GridModel &grid, const QString &fileName, QChar separator)
{
    loadUtf8Csv(grid, readFileBytes(fileName), separator);
}

void loadCsv(GridModel &grid, const QByteArray &csv, QChar separator, const QString &strip)
{
    const QString text = decodeAnsi(csv);
    loadLines(
        grid, csvLines(text), separator,
        [&strip](QString field) { return strip.isEmpty() ? field : field.remove(strip); },
        [](const QString &rest) { return rest; });
}

void loadUtf8Csv(GridModel &grid, const QByteArray &csv, QChar separator)
{
    // The sources' separators are ASCII: the same byte in UTF-8 and in the code page.
    loadLines(
        grid, csvLines(csv), char(separator.unicode()),
        [](const QByteArray &bytes) { return QString::fromUtf8(bytes).remove(u'"').remove(u'+'); },
        [](const QByteArray &rest) { return decodeAnsi(rest); });
}

void SortGridDesc(GridModel &grid, int column)
{
    GridModel::Batch batch(grid);
    const int rows = grid.rowCountTotal();
    grid.setRowCount(rows + 1);
    for (int c = 0; c < grid.colCount(); ++c)
        grid.setCell(c, rows, QString()); // the appended row starts empty
    // Each row's value is read once and travels with its row.
    std::vector<int> value(rows + 1);
    for (int r = 1; r <= rows; ++r)
        value[r] = strToIntDef(grid.cell(column, r), 0);
    for (int i = 1; i <= rows; ++i) {
        for (int j = 1; j <= rows; ++j) {
            if (value[i] > value[j]) {
                grid.exchangeRows(i, j);
                std::swap(value[i], value[j]);
            }
        }
    }
    grid.setRowCount(rows);
}

void ClearShownCells(GridModel &grid)
{
    GridModel::Batch batch(grid);
    for (int row = 0; row < grid.rowCountTotal(); ++row) {
        for (int column = 0; column < grid.colCount(); ++column)
            grid.setCell(column, row, QString());
    }
}
