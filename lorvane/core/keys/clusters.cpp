#include "keys/clusters.h"

#include "text/csv.h"
#include "text/textlist.h"
#include "text/wholenumber.h"

#include <QSet>
#include <algorithm>
#include <vector>

namespace {

const QString csvHeading = QStringLiteral("группа;ключ;частотность");

// Counts per index, for one key at a time: only the entries it touched are
// read and reset, so a key costs what it shares, not the number of keys.
class Tally {
public:
    void add(int index)
    {
        if (size_t(index) >= m_counts.size())
            m_counts.resize(size_t(index) + 1, 0);
        if (m_counts[size_t(index)]++ == 0)
            m_touched.push_back(index);
    }
    int count(int index) const { return m_counts[size_t(index)]; }
    const std::vector<int> &touched() const { return m_touched; }
    void reset()
    {
        for (const int index : m_touched)
            m_counts[size_t(index)] = 0;
        m_touched.clear();
    }

private:
    std::vector<int> m_counts;
    std::vector<int> m_touched;
};

class Clustering {
public:
    Clustering(const QHash<QString, QStringList> &urlsOf, int shared) : m_urlsOf(urlsOf), m_shared(shared) {}

    // A key against the first key of each group, by the addresses of those first keys.
    void addSoft(const ClusterKey &key)
    {
        const QStringList addresses = urls(key);
        for (const QString &url : addresses)
            for (const int group : m_leadersOf.value(url))
                m_sharedWith.add(group);
        int best = -1;
        for (const int group : m_sharedWith.touched()) {
            const int shared = m_sharedWith.count(group);
            if (shared < m_shared)
                continue;
            const int bestShared = best < 0 ? 0 : m_sharedWith.count(best);
            if (best < 0 || shared > bestShared || (shared == bestShared && group < best))
                best = group;
        }
        m_sharedWith.reset();
        if (best >= 0) {
            join(best, key);
            return;
        }
        const int group = startGroup(key);
        for (const QString &url : addresses)
            m_leadersOf[url].append(group);
    }

    // A key against every key of each group, by the addresses of all keys placed so far.
    void addHard(const ClusterKey &key)
    {
        const QStringList addresses = urls(key);
        for (const QString &url : addresses)
            for (const int placed : m_keysOf.value(url))
                m_sharedWith.add(placed);
        for (const int placed : m_sharedWith.touched()) {
            if (m_sharedWith.count(placed) >= m_shared)
                m_closeMembers.add(m_groupOf[placed]);
        }
        int first = -1;
        for (const int group : m_closeMembers.touched()) {
            if (m_closeMembers.count(group) == m_clusters[group].keys.size() && (first < 0 || group < first))
                first = group;
        }
        m_sharedWith.reset();
        m_closeMembers.reset();
        const int placed = int(m_groupOf.size());
        m_groupOf.append(first >= 0 ? first : int(m_clusters.size()));
        if (first >= 0)
            join(first, key);
        else
            startGroup(key);
        for (const QString &url : addresses)
            m_keysOf[url].append(placed);
    }

    QList<Cluster> clusters() const { return m_clusters; }

private:
    // A key's addresses, each once.
    QStringList urls(const ClusterKey &key) const
    {
        QStringList distinct = m_urlsOf.value(key.key);
        distinct.removeDuplicates();
        return distinct;
    }

    int startGroup(const ClusterKey &key)
    {
        m_clusters.append({key.key, {}, 0});
        join(int(m_clusters.size() - 1), key);
        return int(m_clusters.size() - 1);
    }

    void join(int group, const ClusterKey &key)
    {
        m_clusters[group].keys.append(key);
        m_clusters[group].totalFrequency += key.frequency;
    }

    const QHash<QString, QStringList> &m_urlsOf;
    const int m_shared;
    QList<Cluster> m_clusters;
    QHash<QString, QList<int>> m_leadersOf; // address -> groups whose first key has it
    QHash<QString, QList<int>> m_keysOf;    // address -> placed keys that have it
    QList<int> m_groupOf;                   // placed key -> its group
    Tally m_sharedWith;                     // addresses the key shares, by group or placed key
    Tally m_closeMembers;                   // keys of a group that share enough
};

} // namespace

QList<Cluster> clusterKeys(QList<ClusterKey> keys, const QHash<QString, QStringList> &urlsOf, ClusterMethod method,
                           int shared)
{
    keys.removeIf([&](const ClusterKey &key) { return !urlsOf.contains(key.key); });
    std::stable_sort(keys.begin(), keys.end(), [](const ClusterKey &a, const ClusterKey &b) {
        if (a.frequency != b.frequency)
            return a.frequency > b.frequency;
        return TextList::compare(a.key, b.key) < 0;
    });
    Clustering clustering(urlsOf, std::clamp(shared, fewestShared, mostShared));
    for (const ClusterKey &key : keys) {
        if (method == ClusterMethod::Soft)
            clustering.addSoft(key);
        else
            clustering.addHard(key);
    }
    return clustering.clusters();
}

QStringList keyTexts(const QList<ClusterKey> &keys)
{
    QStringList texts;
    texts.reserve(keys.size());
    for (const ClusterKey &key : keys)
        texts << key.key;
    return texts;
}

QStringList clusterCsvLines(const QList<Cluster> &clusters)
{
    QStringList lines{csvHeading};
    for (const Cluster &cluster : clusters) {
        for (const ClusterKey &key : cluster.keys)
            lines << csvCell(cluster.name) + u';' + csvCell(key.key) + u';' + QString::number(key.frequency);
    }
    return lines;
}

QList<ClusterKey> parseKeyLines(const QStringList &lines)
{
    QList<ClusterKey> keys;
    QSet<QString> seen;
    for (const QString &line : lines) {
        const qsizetype separator = line.lastIndexOf(u';');
        const QString key = (separator < 0 ? line : line.left(separator)).trimmed();
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        keys.append({key, separator < 0 ? 0 : strToIntDef(line.mid(separator + 1).trimmed(), 0)});
    }
    return keys;
}

QList<Cluster> readClusterCsv(const QStringList &lines)
{
    if (lines.isEmpty() || lines.first().trimmed() != csvHeading)
        return {};
    QList<Cluster> clusters;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList cells = csvCells(lines[i]);
        if (cells.size() < 2 || cells[0].trimmed().isEmpty() || cells[1].trimmed().isEmpty())
            continue;
        const ClusterKey key{cells[1].trimmed(), cells.size() > 2 ? strToIntDef(cells[2].trimmed(), 0) : 0};
        if (clusters.isEmpty() || clusters.last().name != cells[0].trimmed())
            clusters.append({cells[0].trimmed(), {}, 0});
        clusters.last().keys.append(key);
        clusters.last().totalFrequency += key.frequency;
    }
    return clusters;
}
