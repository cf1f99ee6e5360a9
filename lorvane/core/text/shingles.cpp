#include "text/shingles.h"

#include "text/words.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace {

constexpr quint64 fnvOffset = 14695981039346656037ULL;
constexpr quint64 fnvPrime = 1099511628211ULL;

quint64 fnv1a(quint64 hash, QByteArrayView bytes)
{
    for (const char byte : bytes) {
        hash ^= quint8(byte);
        hash *= fnvPrime;
    }
    return hash;
}

} // namespace

QList<quint64> shingleHashes(const QStringList &words)
{
    // Every word's spelling in one buffer: a page has tens of thousands of
    // words. A page's words of one spelling mostly share their string, so
    // each string is spelled once.
    QByteArray spelled;
    std::vector<qsizetype> ends; // where each word's bytes end
    ends.reserve(size_t(words.size()));
    QHash<const QChar *, QByteArray> spelledOf;
    for (const QString &word : words) {
        auto known = spelledOf.constFind(word.constData());
        if (known == spelledOf.constEnd())
            known = spelledOf.insert(word.constData(), lemmaSpelling(word).toUtf8());
        spelled += *known;
        ends.push_back(spelled.size());
    }
    const auto wordAt = [&](qsizetype i) {
        const qsizetype start = i > 0 ? ends[size_t(i - 1)] : 0;
        return QByteArrayView(spelled).sliced(start, ends[size_t(i)] - start);
    };
    QList<quint64> hashes;
    hashes.reserve(std::max<qsizetype>(0, words.size() - shingleWords + 1));
    for (qsizetype first = 0; first + shingleWords <= words.size(); ++first) {
        quint64 hash = fnv1a(fnvOffset, wordAt(first));
        for (qsizetype k = first + 1; k < first + shingleWords; ++k)
            hash = fnv1a(fnv1a(hash, " "), wordAt(k));
        hashes << hash;
    }
    return hashes;
}

QList<quint64> shingleSet(const QStringList &words)
{
    QList<quint64> hashes = shingleHashes(words);
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    return hashes;
}
