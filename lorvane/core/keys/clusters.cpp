#include "keys/clusters.h"

#include "shortestlists.h"

#include "text/csv.h"
#include "text/textlist.h"
#include "text/wholenumber.h"
#include "text/words.h"

#include <QSet>
#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

namespace {

const QString csvHeading = QStringLiteral("группа;ключ;частотность");

// A key's addresses by number, sorted: the first ten of its results count.
using Addresses = std::vector<int>;
constexpr qsizetype mostAddresses = 10;

int sharedCount(const Addresses &a, const Addresses &b)
{
    int shared = 0;
    for (auto i = a.begin(), j = b.begin(); i != a.end() && j != b.end();) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            ++shared;
            ++i;
            ++j;
        }
    }
    return shared;
}

// Keys meet groups through lists from each address to the groups that have
// it (soft: by their first key; hard: by any key, each group once). A group
// that shares N of a key's addresses stands in N of the key's lists, so in
// at least one of any |A| − N + 1 of them: only the shortest are read. A
// popular address's long list is passed over, so a key's cost is what it
// could share, not what everyone shares with it.
class Clustering {
public:
    Clustering(const QHash<QString, QStringList> &urlsOf, int shared) : m_urlsOf(urlsOf), m_shared(shared) {}

    // A key against the first key of each group: it joins the one it shares
    // the most with, the earlier on a tie.
    void addSoft(const ClusterKey &key)
    {
        const Addresses addresses = numbered(key);
        int best = -1, bestShared = 0;
        for (const int group : candidates(addresses)) {
            const int shared = sharedCount(addresses, m_groups[size_t(group)].first);
            if (shared >= m_shared && (shared > bestShared || (shared == bestShared && group < best))) {
                best = group;
                bestShared = shared;
            }
        }
        if (best >= 0) {
            join(best, key);
            return;
        }
        const int group = startGroup(key, addresses);
        for (const int address : addresses)
            m_groupsOf[size_t(address)].push_back(group);
    }

    // A key against every key of each group: it joins the first group all of
    // whose keys it shares N addresses with. A group knows the addresses all
    // its keys have (enough when the key shares N of them) and its keys'
    // distinct address sets.
    void addHard(const ClusterKey &key)
    {
        const Addresses addresses = numbered(key);
        std::vector<int> groups = candidates(addresses);
        std::sort(groups.begin(), groups.end());
        const auto chosen = std::find_if(groups.begin(), groups.end(),
                                         [&](int group) { return fitsEveryKey(m_groups[size_t(group)], addresses); });
        if (chosen == groups.end()) {
            const int started = startGroup(key, addresses);
            for (const int address : addresses)
                m_groupsOf[size_t(address)].push_back(started);
            return;
        }
        join(*chosen, key);
        Group &group = m_groups[size_t(*chosen)];
        if (addresses == group.first)
            return;
        group.sets.insert(addresses);
        for (const int address : addresses) {
            // The first key's addresses were listed when the group started.
            if (!std::binary_search(group.first.begin(), group.first.end(), address)
                && group.listed.insert(address).second)
                m_groupsOf[size_t(address)].push_back(*chosen);
        }
        Addresses common;
        std::set_intersection(group.common.begin(), group.common.end(), addresses.begin(), addresses.end(),
                              std::back_inserter(common));
        group.common = std::move(common);
    }

    QList<Cluster> clusters() const { return m_clusters; }

private:
    struct Group {
        Addresses first;          // of the group's first key
        Addresses common;         // that every key of the group has
        std::set<Addresses> sets; // the keys' address sets but the first's, each once
        std::set<int> listed;     // beyond the first key's, the addresses whose lists hold the group
    };

    bool fitsEveryKey(const Group &group, const Addresses &addresses) const
    {
        if (sharedCount(group.common, addresses) >= m_shared)
            return true;
        const auto fits = [&](const Addresses &set) { return sharedCount(set, addresses) >= m_shared; };
        return fits(group.first) && std::all_of(group.sets.begin(), group.sets.end(), fits);
    }

    // The groups in the shortest |A| − N + 1 lists of the key's addresses, each once.
    std::vector<int> candidates(const Addresses &addresses)
    {
        std::vector<const std::vector<int> *> lists;
        for (const int address : addresses)
            lists.push_back(&m_groupsOf[size_t(address)]);
        return groupsOfShortestLists(std::move(lists), qsizetype(addresses.size()) - m_shared + 1, m_seen);
    }

    // A key's first ten addresses, each once, by number.
    Addresses numbered(const ClusterKey &key)
    {
        Addresses numbers;
        for (const QString &url : m_urlsOf.value(key.key)) {
            if (qsizetype(numbers.size()) == mostAddresses)
                break;
            auto found = m_numbers.constFind(url);
            if (found == m_numbers.constEnd()) {
                found = m_numbers.insert(url, int(m_numbers.size()));
                m_groupsOf.emplace_back();
            }
            numbers.push_back(*found);
        }
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        return numbers;
    }

    int startGroup(const ClusterKey &key, const Addresses &addresses)
    {
        m_clusters.append({key.key, {}, 0});
        m_groups.push_back({addresses, addresses, {}, {}});
        m_seen.push_back(false);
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
    std::vector<Group> m_groups;
    QHash<QString, int> m_numbers;            // address -> its number
    std::vector<std::vector<int>> m_groupsOf; // address number -> groups
    std::vector<bool> m_seen;                 // groups met by the key being placed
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

QList<ClusterKey> parseKeyLines(const QStringList &lines, QStringList *problems)
{
    QList<ClusterKey> keys;
    QSet<QString> seen;
    const auto tell = [&](qsizetype index, const QString &what) {
        if (problems)
            problems->append(QStringLiteral("строка %1: «%2» — %3").arg(index + 1).arg(lines[index].trimmed(), what));
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype separator = line.lastIndexOf(u';');
        const QString key = (separator < 0 ? line : line.left(separator)).trimmed();
        const QString frequencyText = separator < 0 ? QString() : line.mid(separator + 1).trimmed();
        const std::optional<qint64> frequency = frequencyText.isEmpty() ? 0 : parseCount(frequencyText);
        if (key.isEmpty()) {
            tell(i, QStringLiteral("нет ключа, строка пропущена"));
            continue;
        }
        if (const QString control = controlCharacterIn(key); !control.isEmpty()) {
            tell(i, QStringLiteral("в ключе управляющий знак %1, строка пропущена").arg(control));
            continue;
        }
        if (!frequency) {
            tell(i, QStringLiteral("после «;» не частотность, строка пропущена"));
            continue;
        }
        if (seen.contains(key))
            continue;
        seen.insert(key);
        keys.append({key, *frequency});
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
        const ClusterKey key{cells[1].trimmed(), cells.size() > 2 ? parseCount(cells[2]).value_or(0) : 0};
        if (clusters.isEmpty() || clusters.last().name != cells[0].trimmed())
            clusters.append({cells[0].trimmed(), {}, 0});
        clusters.last().keys.append(key);
        clusters.last().totalFrequency += key.frequency;
    }
    return clusters;
}
