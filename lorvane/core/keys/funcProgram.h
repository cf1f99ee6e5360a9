#pragma once

#include <QByteArray>
#include <QString>

class GridModel;

// Reads a CSV file in the 8-bit code page into the grid: line n into row n,
// field k into column k; every occurrence of strip is removed from each field
// but the last of a line. No quoting rules. Column count: the last line's
// field count; row count: the line count. Fails with "Cannot open file ...".
void LoadCsvToGrid(GridModel &grid, const QString &fileName, QChar separator, const QString &strip);

// The same for a downloaded table whose fields are UTF-8: every field but the
// last of a line is read as UTF-8 without double quotes and "+"; the last
// field is the 8-bit reading of its bytes, as it was.
void LoadUtf8CsvToGrid(GridModel &grid, const QString &fileName, QChar separator);

// The two loaders over the bytes of such a file.
void loadCsv(GridModel &grid, const QByteArray &csv, QChar separator, const QString &strip);
void loadUtf8Csv(GridModel &grid, const QByteArray &csv, QChar separator);

// Orders rows 1 and below by the whole number in the column, largest first,
// with the grid's own double exchange pass (and so its order of equal rows).
void SortGridDesc(GridModel &grid, int column);

// Empties every shown cell; hidden cells keep their text.
void ClearShownCells(GridModel &grid);
