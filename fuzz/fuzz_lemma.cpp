// A whole out.txt of the lemmatiser: one lemma from each line, sorted without duplicates.
#include "fuzzinput.h"
#include "morphology/lemmatiser.h"
#include "text/textfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray answer = fuzzBytes(data, size);
    const TextList lemmas = lemmasOfAnswer(answer);
    qsizetype longest = 0;
    for (const QString &line : splitLines(decodeUtf8(answer)))
        longest = std::max(longest, line.size());
    for (const QString &lemma : lemmas.entries()) {
        if (lemma.contains(u'?') || lemma.size() > longest)
            __builtin_trap();
    }
    QStringList list = lemmas.entries();
    RemoveWords(lemmas.entries().mid(0, 8), list);
    return 0;
}
