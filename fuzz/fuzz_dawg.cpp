// A DAWG over any bytes: loading, following keys and listing completions
// stay within the bytes and end by themselves, however the links go (the
// run's time-out catches a walk that does not).
#include "fuzzinput.h"
#include "morphology/dawg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    Dawg dawg;
    if (!dawg.load(bytes))
        return 0;
    for (const char *key : {"", "\xEE\xEA\xED\xEE", "a", "\x01"}) {
        quint32 index = Dawg::root;
        if (!dawg.follow(QByteArrayView(key), index))
            continue;
        if (dawg.hasValue(index))
            (void)dawg.value(index);
        (void)dawg.complete(index, [](QByteArrayView suffix) {
            if (suffix.size() > 4096)
                __builtin_trap(); // deeper than any walk may go
            return true;
        });
    }
    return 0;
}
