// A whole out.txt of the lemmatiser: one lemma from each line, sorted without duplicates.
#include "fuzzinput.h"
#include "kodirovka.h"
#include "textfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TextList lines = TextList::sortedUnique(splitLines(QString::fromUtf8(fuzzBytes(data, size))));
    TextList lemmas = TextList::sortedUnique();
    for (const QString &line : lines.entries()) {
        const QString lemma = ExtractLemma(line);
        if (lemma.contains(u'?') || lemma.size() > line.size())
            __builtin_trap();
        lemmas.add(lemma);
    }
    QStringList list = lemmas.entries();
    RemoveWords(lines.entries().mid(0, 8), list);
    return 0;
}
