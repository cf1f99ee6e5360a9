// The text-file decoder: byte-order marks, encodings, line ends, and the way back.
#include "fuzzinput.h"
#include "text/textfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    TextEncoding encoding;
    const QString text = decodeText(bytes, &encoding);
    const QStringList lines = splitLines(text);
    const QByteArray written = encodeText(joinLinesCrLf(lines), encoding);
    // The 8-bit code page maps every byte both ways: written back, the file reads as the same lines.
    if (encoding == TextEncoding::Ansi && splitLines(decodeText(written)) != lines)
        __builtin_trap();
    (void)isValidUtf8(bytes);
    return 0;
}
