// The search answer: url extraction through the XML document and the hlword texts.
#include "error.h"
#include "fuzzinput.h"
#include "query/harvest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray answer = fuzzBytes(data, size);
    try {
        (void)extractUrls(serialisedAnswer(answer));
    } catch (const Error &) {
        // not well-formed: the command ends with the parser's message
    }
    (void)elementTexts(answer, QStringLiteral("hlword"));
    return 0;
}
