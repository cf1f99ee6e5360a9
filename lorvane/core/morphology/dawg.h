#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

// A read-only DAWG (directed acyclic word graph) in the binary layout of the
// dawgdic library, as the Python DAWG package saves it: the dictionary (a
// 32-bit unit count, then the units, little-endian) followed by the guide
// (a 32-bit count, then two bytes a unit: first child label, next sibling
// label), which lists the keys below a node. Keys are byte strings.
//
// The bytes are used where they lie (a memory-mapped file); every step is
// checked against the sizes, so a truncated or corrupted file gives wrong
// answers or none, never a read outside the bytes, and a listing of keys
// takes no more steps than the file has units: a guide whose links go round
// in a circle ends the walk as a corrupted file.
class Dawg {
public:
    Dawg() = default;
    // Takes the DAWG at the start of `data`; false when the sizes do not fit the bytes.
    bool load(QByteArrayView data);

    static constexpr quint32 root = 0;
    // Follows the key's bytes from `index`; false when the DAWG has no such path.
    bool follow(QByteArrayView key, quint32 &index) const;
    bool follow(char label, quint32 &index) const;
    // Whether a key ends at the node, and the value stored there.
    bool hasValue(quint32 index) const;
    qint32 value(quint32 index) const;
    // Calls `visit` with each key that completes the path to `index`, in
    // the guide's order (byte order). Stops when `visit` returns false.
    // Returns false when the walk found the file corrupted (a link that
    // leads nowhere, or more steps than the file has units).
    [[nodiscard]] bool complete(quint32 index, const std::function<bool(QByteArrayView suffix)> &visit) const;
    // Every key of the DAWG, as complete() lists them but with no bound on
    // the steps: the whole of a large dictionary takes more steps than it
    // has units. For tools that read a dictionary they trust.
    [[nodiscard]] bool listAll(const std::function<bool(QByteArrayView key)> &visit) const;

private:
    bool walk(quint32 index, const std::function<bool(QByteArrayView suffix)> &visit, quint64 maxSteps) const;
    quint32 unit(quint32 index) const;
    uchar guideChild(quint32 index) const;
    uchar guideSibling(quint32 index) const;

    const uchar *m_units = nullptr;
    quint32 m_unitCount = 0;
    const uchar *m_guide = nullptr;
    quint32 m_guideCount = 0;
};
