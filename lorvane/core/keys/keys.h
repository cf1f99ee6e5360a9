#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class GridModel;

// Which source filled the import grid.
enum class KeywordSource { CsvFile = 0, Bukvarix = 1, Wordstat = 2 };

// The Bukvarix keyword table request: base + "/v1/keywords/?q=" + the encoded
// query + "&api_key=" + key + "&num=250&format=csv".
QString bukvarixAddress(const QString &base, const QString &query, const QString &key);
// The Wordstat script's request: base + "/soft/wordstat.php?words=" + the
// encoded query + "&region=225&dostup=free&token=" + token.
QString wordstatAddress(const QString &base, const QString &query, const QString &token);

// The key and frequency columns of a table from that source.
std::pair<int, int> keyAndFrequencyColumns(KeywordSource source, bool broadFrequency);

// Keys of rows 1 and below whose frequency is above the threshold and that
// are not among the existing lines (exact, case-sensitive), each once, in
// order. Appends to `added` as it goes, so a bad number (which fails with
// "'…' is not a valid integer value") stops the pass with the keys found
// before it kept. The threshold is read anew for every row.
void pickKeys(const GridModel &grid, int keyColumn, int frequencyColumn, const std::function<QString()> &threshold,
              const QStringList &existing, QStringList &added);

// The keys of rows 1 and below with their frequencies (a frequency that is
// no whole number counts as 0), each once, in order; with `above`, only those
// whose frequency is above it, as the pick takes them.
QList<std::pair<QString, int>> gridKeys(const GridModel &grid, int keyColumn, int frequencyColumn,
                                        std::optional<int> above = std::nullopt);

// The selected cell's text as a plan line: quotes removed, first letter upper-cased.
QString planLineFromCell(const QString &cell);
