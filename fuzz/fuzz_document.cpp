// The documents a writer hands in, over any bytes: a .docx, an .odt or a
// .txt is read, or refused with an error; the brief's data, read or refused.
#include "brief/briefdata.h"
#include "error.h"
#include "fuzzinput.h"
#include "text/documents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    for (const char *name : {"text.docx", "text.odt", "text.txt"}) {
        try {
            (void)documentLines(bytes, QString::fromLatin1(name));
        } catch (const Error &) {
        }
    }
    try {
        (void)readBriefJson(bytes, QStringLiteral("brief.json"));
    } catch (const Error &) {
    }
    return 0;
}
