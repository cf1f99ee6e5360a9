// The split of the import query into words.
#include "fuzzinput.h"
#include "query/harvest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString query = QString::fromUtf8(fuzzBytes(data, size));
    const QStringList items = splitQuery(query);
    if (items.size() > query.size() + 1)
        __builtin_trap();
    return 0;
}
