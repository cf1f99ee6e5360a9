/*
 * Builds the request addresses of two keyword services and turns a filled import grid into keyword
 * lists. keyAndFrequencyColumns() gives the column pair that pickKeys() and gridKeys() take as
 * arguments. Both walk the grid from row 1, past the heading, and drop repeats through a hash set;
 * they differ in how they treat a bad number and a repeated key.
 */
#include "keys/keys.h"

#include "keys/gridmodel.h"
#include "text/wholenumber.h"
#include "web/kodirovka.h"

#include <QLocale>
#include <QSet>

QString bukvarixAddress(const QString &base, const QString &query, const QString &key)
{
    return base + QStringLiteral("/v1/keywords/?q=") + UrlEncode(query.toUtf8()) + QStringLiteral("&api_key=") + key
           + QStringLiteral("&num=250&format=csv");
}

QString wordstatAddress(const QString &base, const QString &query, const QString &token)
{
    return base + QStringLiteral("/soft/wordstat.php?words=") + UrlEncode(query.toUtf8())
           + QStringLiteral("&region=225&dostup=free&token=") + token;
}

std::pair<int, int> keyAndFrequencyColumns(KeywordSource source, bool broadFrequency)
{
    switch (source) {
    case KeywordSource::Bukvarix:
        return {0, broadFrequency ? 3 : 4};
    case KeywordSource::Wordstat:
        return {0, 1};
    case KeywordSource::CsvFile:
        break;
    }
    return {1, 2};
}

void pickKeys(const GridModel &grid, int keyColumn, int frequencyColumn, const std::function<QString()> &threshold,
              const QStringList &existing, QStringList &added)
{
    // The duplicate test is exact and case-sensitive: a hash set gives the
    // same answer as comparing with every line, without the quadratic cost.
    QSet<QString> present(existing.cbegin(), existing.cend());
    for (int row = 1; row < grid.rowCountTotal(); ++row) {
        const int frequency = strToInt(grid.cell(frequencyColumn, row));
        // Strictly above: with a threshold of 10, a frequency of 10 is passed over and 11 is
        // taken.
        if (frequency <= strToInt(threshold()))
            continue;
        const QString key = grid.cell(keyColumn, row);
        if (!present.contains(key)) {
            present.insert(key);
            added << key;
        }
    }
}

QList<std::pair<QString, int>> gridKeys(const GridModel &grid, int keyColumn, int frequencyColumn,
                                        std::optional<int> above)
{
    QList<std::pair<QString, int>> keys;
    QSet<QString> seen;
    for (int row = 1; row < grid.rowCountTotal(); ++row) {
        const QString key = grid.cell(keyColumn, row).trimmed();
        const int frequency = strToIntDef(grid.cell(frequencyColumn, row), 0);
        // Only a taken key is marked as seen, so with `above` 10 the rows "a" 5 and "a" 20 give
        // "a" 20; without `above` the first row wins and gives 5.
        if (key.isEmpty() || seen.contains(key) || (above && frequency <= *above))
            continue;
        seen.insert(key);
        keys.append({key, frequency});
    }
    return keys;
}

QString planLineFromCell(const QString &cell)
{
    // Quotes go first, so that the letter upper-cased is the one behind an opening quote.
    QString line = QString(cell).remove(u'"');
    if (!line.isEmpty())
        line.replace(0, 1, QLocale(QLocale::Russian).toUpper(line.left(1)));
    return line;
}
