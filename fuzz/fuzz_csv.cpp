// The two CSV loaders and the grid routines over any file.
#include "funcProgram.h"
#include "fuzzinput.h"
#include "gridmodel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzFile(fuzzBytes(data, size), "keys.csv");
    GridModel grid;
    LoadCsvToGrid(grid, path, u';', QStringLiteral("\""));
    if (grid.rowCountTotal() < 300)
        SortGridDesc(grid, 1);
    GridModel downloaded;
    LoadUtf8CsvToGrid(downloaded, path, u',');
    if (downloaded.rowCountTotal() < 1 || downloaded.colCount() < 1)
        __builtin_trap();
    ClearShownCells(downloaded);
    return 0;
}
