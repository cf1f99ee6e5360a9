#pragma once

#include <QCollatorSortKey>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// A list of text entries, one entry a line. Entries are equal when they are
// equal ignoring letter case under the Russian locale; the same comparison
// orders a sorted list. Look-ups match whole entries, without trimming.
class TextList {
public:
    enum class Order { Unsorted, Sorted };
    enum class Duplicates { Keep, Ignore };

    explicit TextList(Order order = Order::Unsorted, Duplicates duplicates = Duplicates::Keep);
    static TextList sortedUnique();
    static TextList sortedUnique(const QStringList &entries);

    // Adds an entry (in order for a sorted list). Returns false when a
    // duplicate was ignored; the entry added first stays.
    bool add(const QString &entry);
    void addAll(const QStringList &entries);
    void removeAt(qsizetype index);
    void clear();

    // Index of the first entry equal to the text, or -1.
    qsizetype indexOf(const QString &text) const;
    bool contains(const QString &text) const { return indexOf(text) >= 0; }

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QString &at(qsizetype index) const { return m_entries.at(index); }
    const QStringList &entries() const { return m_entries; }
    bool isSorted() const { return m_order == Order::Sorted; }

    // The program's single text comparison: <0, 0, >0.
    static int compare(const QString &a, const QString &b);
    static bool equal(const QString &a, const QString &b) { return compare(a, b) == 0; }

private:
    // First position whose entry is not less than the key (sorted lists).
    qsizetype lowerBound(const QCollatorSortKey &key) const;

    Order m_order;
    Duplicates m_duplicates;
    QStringList m_entries;
    std::vector<QCollatorSortKey> m_keys; // sorted lists only, parallel to m_entries
};
