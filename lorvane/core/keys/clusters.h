#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Keys grouped by their search results: two keys go into one article when
// the search engine answers them with the same pages.

struct ClusterKey {
    QString key;
    qint64 frequency = 0;
};

struct Cluster {
    QString name; // its first key
    QList<ClusterKey> keys;
    qint64 totalFrequency = 0;
};

enum class ClusterMethod {
    // A key that shares at least N addresses with the first key of one or
    // more groups joins the one it shares the most with (the earlier of a tie).
    Soft,
    // A key joins the first group, in the order the groups were made, with
    // every key of which it shares at least N addresses.
    Hard,
};

constexpr int fewestShared = 2;
constexpr int mostShared = 9;
constexpr int defaultShared = 4;

// Groups the keys that have results (`urlsOf`; addresses compared as the
// search service gave them), taken by frequency, highest first, ties in the
// keys' case-insensitive order, so the groups do not depend on the order in
// which the keys came. A key that shares too little with every group stands
// alone. An index from each address to the keys that have it does the work:
// no pair of keys is compared unless they share an address.
QList<Cluster> clusterKeys(QList<ClusterKey> keys, const QHash<QString, QStringList> &urlsOf, ClusterMethod method,
                           int shared);

// The keys' texts, in order.
QStringList keyTexts(const QList<ClusterKey> &keys);

// The CSV of the groups: "группа;ключ;частотность", a row per key, the
// groups in the order they were made and their keys in their order.
QStringList clusterCsvLines(const QList<Cluster> &clusters);

// Keys with an optional frequency, one a line: "купить окна;1500" (or
// "1 500"; none after ";" is 0). Empty lines and repeats are left out. A line
// whose frequency is no number, or that has no key, is left out and told in
// `problems`, once each: "строка 3: «окна; двери» — после «;» не частотность".
QList<ClusterKey> parseKeyLines(const QStringList &lines, QStringList *problems = nullptr);

// The groups of a clusters CSV, when the lines are one (its heading first);
// none otherwise.
QList<Cluster> readClusterCsv(const QStringList &lines);
