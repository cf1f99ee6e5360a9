#pragma once

// An index from each key part (an address, a lemma) to the groups that have
// it finds the groups an item may match without comparing it with every
// group: when a match needs N of the item's A parts, a matching group stands
// in at least one of any A − N + 1 of their lists, so reading the shortest
// A − N + 1 lists is enough, and a part that every group has costs nothing.

#include <QtGlobal>

#include <algorithm>
#include <vector>

// The groups of the `read` shortest of the lists, each once, in the order
// read. `seen` holds a flag per group, all false before and after.
inline std::vector<int> groupsOfShortestLists(std::vector<const std::vector<int> *> lists, qsizetype read,
                                              std::vector<bool> &seen)
{
    read = std::clamp<qsizetype>(read, 0, qsizetype(lists.size()));
    std::partial_sort(lists.begin(), lists.begin() + read, lists.end(),
                      [](const auto *a, const auto *b) { return a->size() < b->size(); });
    std::vector<int> groups;
    for (qsizetype i = 0; i < read; ++i) {
        for (const int group : *lists[size_t(i)]) {
            if (!seen[size_t(group)]) {
                seen[size_t(group)] = true;
                groups.push_back(group);
            }
        }
    }
    for (const int group : groups)
        seen[size_t(group)] = false;
    return groups;
}
