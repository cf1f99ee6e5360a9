#pragma once

#include <QString>
#include <QStringList>

// The CSV files the program writes for spreadsheets ("Сохранить CSV"): cells
// separated by ";", UTF-8 with a byte-order mark.

// A cell as written: a cell that a spreadsheet would run as a formula
// (starting with "=", "+", "-" or "@") gets an apostrophe before it; a cell
// that holds ";", a quote or a line break goes in quotes, its quotes doubled.
QString csvCell(QString text);
// The cells of such a line as they were before writing.
QStringList csvCells(const QString &line);
