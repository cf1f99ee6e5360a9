// The morphological dictionary with one of its files damaged: the first
// byte picks the file, the second how (replaced by the rest, truncated, or
// bytes changed at the places the rest gives). Loading fails with an Error,
// or the analysis of a few words ends; nothing reads outside the files.
#include "error.h"
#include "fuzzinput.h"
#include "morphology/morphology.h"

#include <QFile>
#include <QtEndian>

namespace {

const QStringList names{QStringLiteral("meta.json"),
                        QStringLiteral("words.dawg"),
                        QStringLiteral("paradigms.array"),
                        QStringLiteral("suffixes.json"),
                        QStringLiteral("gramtab-opencorpora-int.json"),
                        QStringLiteral("p_t_given_w.intdawg"),
                        QStringLiteral("prediction-suffixes-0.dawg"),
                        QStringLiteral("prediction-suffixes-1.dawg"),
                        QStringLiteral("prediction-suffixes-2.dawg")};

const QHash<QString, QByteArray> &realFiles()
{
    static const QHash<QString, QByteArray> files = [] {
        QHash<QString, QByteArray> read;
        for (const QString &name : names) {
            QFile file(QStringLiteral(LORVANE_DICTIONARY_DIR "/") + name);
            if (!file.open(QIODevice::ReadOnly))
                qFatal("no dictionary file %s", qPrintable(file.fileName()));
            read.insert(name, file.readAll());
        }
        return read;
    }();
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    QHash<QString, QByteArray> files = realFiles();
    QByteArray &file = files[names[data[0] % names.size()]];
    const QByteArray rest = fuzzBytes(data + 2, size - 2);
    switch (data[1] % 3) {
    case 0:
        file = rest;
        break;
    case 1:
        file.truncate(rest.size() >= 4 ? qFromLittleEndian<quint32>(rest.constData()) % (file.size() + 1) : 0);
        break;
    default:
        for (qsizetype i = 0; i + 4 < rest.size(); i += 5) {
            const qsizetype at = qFromLittleEndian<quint32>(rest.constData() + i) % std::max<qsizetype>(file.size(), 1);
            if (at < file.size())
                file[at] = rest[i + 4];
        }
    }
    try {
        const Morphology morphology(files, QStringLiteral("/dictionary"));
        for (const char *word : {"окон", "стали", "фывапого", "интернет-магазина", "елка", "по-наивнейшему"})
            (void)morphology.answerLine(QString::fromUtf8(word));
    } catch (const Error &) {
        // a damaged dictionary is a clear error
    }
    return 0;
}
