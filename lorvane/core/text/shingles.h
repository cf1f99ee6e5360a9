#pragma once

#include <QList>
#include <QStringList>

// Word shingles: five words in a row of a text, lower case, "ё" as "е",
// punctuation aside, each as a stable 64-bit hash (FNV-1a of the five words'
// UTF-8 joined by spaces), the same on every machine and run.
constexpr int shingleWords = 5;

// The hash of the shingle that begins at each word that has four after it,
// in order; the words as analyserWords() gives them.
QList<quint64> shingleHashes(const QStringList &words);

// The same, each once and sorted: what a page is looked up in.
QList<quint64> shingleSet(const QStringList &words);
