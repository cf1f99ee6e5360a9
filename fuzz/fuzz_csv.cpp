// The two CSV loaders and the grid routines over any table.
#include "fuzzinput.h"
#include "keys/funcProgram.h"
#include "keys/gridmodel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray csv = fuzzBytes(data, size);
    GridModel grid;
    loadCsv(grid, csv, u';', QStringLiteral("\""));
    if (grid.rowCountTotal() < 300)
        SortGridDesc(grid, 1);
    GridModel downloaded;
    loadUtf8Csv(downloaded, csv, u',');
    if (downloaded.rowCountTotal() < 1 || downloaded.colCount() < 1)
        __builtin_trap();
    ClearShownCells(downloaded);
    return 0;
}
