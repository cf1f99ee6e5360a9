// The heading extractor of the built-in harvest over any page.
#include "fuzzinput.h"
#include "harvest.h"
#include "pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray page = fuzzBytes(data, size);
    const QStringList headings = htmlHeadings(page, QByteArrayLiteral("text/html"));
    (void)headingsDocument({headings});
    return 0;
}
