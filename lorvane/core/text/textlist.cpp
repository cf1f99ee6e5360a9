/*
 * Keeps text entries either as they came or sorted by the Russian collation, with duplicates kept
 * or dropped. A sorted list holds a collation key beside each entry and finds places by binary
 * search over the keys; an unsorted one is scanned from the front with equal(). Adding, removing
 * and clearing must change entries and keys together, because a position found in the keys is used
 * as an index into the entries.
 */
#include "text/textlist.h"

#include <QCollator>
#include <QLocale>

namespace {

const QCollator &collator()
{
    static const QCollator instance = [] {
        QCollator c(QLocale(QLocale::Russian, QLocale::Russia));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return instance;
}

} // namespace

TextList::TextList(Order order, Duplicates duplicates) : m_order(order), m_duplicates(duplicates)
{
}

TextList TextList::sortedUnique()
{
    return TextList(Order::Sorted, Duplicates::Ignore);
}

TextList TextList::sortedUnique(const QStringList &entries)
{
    TextList list = sortedUnique();
    list.addAll(entries);
    return list;
}

int TextList::compare(const QString &a, const QString &b)
{
    return collator().compare(a, b);
}

qsizetype TextList::lowerBound(const QCollatorSortKey &key) const
{
    qsizetype low = 0, high = m_keys.size();
    // Keys before low are less than the wanted one, keys from high on are not. The answer is
    // size() when every key is less.
    while (low < high) {
        const qsizetype mid = (low + high) / 2;
        if (m_keys[mid].compare(key) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

bool TextList::add(const QString &entry)
{
    // An unsorted list has no keys, so its duplicate check may walk every entry.
    if (m_order == Order::Unsorted) {
        if (m_duplicates == Duplicates::Ignore && contains(entry))
            return false;
        m_entries.append(entry);
        return true;
    }
    QCollatorSortKey key = collator().sortKey(entry);
    qsizetype pos = lowerBound(key);
    const bool equalFound = pos < size() && m_keys[pos].compare(key) == 0;
    if (equalFound && m_duplicates == Duplicates::Ignore)
        return false;
    while (pos < size() && m_keys[pos].compare(key) == 0)
        ++pos; // equal entries keep the order they were added in
    m_entries.insert(pos, entry);
    m_keys.insert(m_keys.begin() + pos, std::move(key));
    return true;
}

void TextList::addAll(const QStringList &entries)
{
    for (const QString &entry : entries)
        add(entry);
}

void TextList::removeAt(qsizetype index)
{
    m_entries.removeAt(index);
    if (m_order == Order::Sorted)
        m_keys.erase(m_keys.begin() + index);
}

void TextList::clear()
{
    m_entries.clear();
    m_keys.clear();
}

qsizetype TextList::indexOf(const QString &text) const
{
    if (m_order == Order::Sorted) {
        const QCollatorSortKey key = collator().sortKey(text);
        const qsizetype pos = lowerBound(key);
        // lowerBound() may answer size(), so the range is tested before the key there is read.
        return pos < size() && m_keys[pos].compare(key) == 0 ? pos : -1;
    }
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (equal(m_entries[i], text))
            return i;
    }
    return -1;
}
