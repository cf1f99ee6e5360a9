#include "morphology/dawg.h"

#include <QVarLengthArray>
#include <QtEndian>
#include <limits>

namespace {

// Bits of a dictionary unit, as dawgdic packs them.
constexpr quint32 leafBit = 1u << 31;
constexpr quint32 hasLeafBit = 1u << 8;
constexpr quint32 extensionBit = 1u << 9;
// No key of these dictionaries is longer; a walk deeper than this is a broken file.
constexpr int maxKeyLength = 512;

quint32 offsetOf(quint32 unit)
{
    return (unit >> 10) << ((unit & extensionBit) >> 6);
}

quint32 labelOf(quint32 unit)
{
    return unit & (leafBit | 0xFF);
}

// A 32-bit count at `at`, and whether the bytes hold that many units of `unitSize` after it.
bool readCount(QByteArrayView data, qsizetype at, qsizetype unitSize, quint32 &count)
{
    if (data.size() - at < 4)
        return false;
    count = qFromLittleEndian<quint32>(data.data() + at);
    return qint64(count) * unitSize <= data.size() - at - 4;
}

} // namespace

bool Dawg::load(QByteArrayView data)
{
    quint32 units = 0, guide = 0;
    if (!readCount(data, 0, 4, units) || units == 0)
        return false;
    const qsizetype guideAt = 4 + qsizetype(units) * 4;
    if (!readCount(data, guideAt, 2, guide))
        return false;
    m_units = reinterpret_cast<const uchar *>(data.data()) + 4;
    m_unitCount = units;
    m_guide = reinterpret_cast<const uchar *>(data.data()) + guideAt + 4;
    m_guideCount = guide;
    return true;
}

quint32 Dawg::unit(quint32 index) const
{
    return index < m_unitCount ? qFromLittleEndian<quint32>(m_units + 4 * index) : 0;
}

bool Dawg::follow(char label, quint32 &index) const
{
    if (index >= m_unitCount)
        return false;
    const quint32 next = index ^ offsetOf(unit(index)) ^ uchar(label);
    if (next >= m_unitCount || labelOf(unit(next)) != uchar(label))
        return false;
    index = next;
    return true;
}

bool Dawg::follow(QByteArrayView key, quint32 &index) const
{
    for (const char byte : key) {
        if (!follow(byte, index))
            return false;
    }
    return true;
}

bool Dawg::hasValue(quint32 index) const
{
    return index < m_unitCount && (unit(index) & hasLeafBit);
}

qint32 Dawg::value(quint32 index) const
{
    return qint32(unit(index ^ offsetOf(unit(index))) & ~leafBit);
}

uchar Dawg::guideChild(quint32 index) const
{
    return index < m_guideCount ? m_guide[2 * index] : 0;
}

uchar Dawg::guideSibling(quint32 index) const
{
    return index < m_guideCount ? m_guide[2 * index + 1] : 0;
}

bool Dawg::complete(quint32 index, const std::function<bool(QByteArrayView suffix)> &visit) const
{
    // The keys below a node of a sound file take fewer steps than there are units.
    return walk(index, visit, m_unitCount);
}

bool Dawg::listAll(const std::function<bool(QByteArrayView key)> &visit) const
{
    return walk(root, visit, std::numeric_limits<quint64>::max());
}

bool Dawg::walk(quint32 start, const std::function<bool(QByteArrayView suffix)> &visit, quint64 maxSteps) const
{
    // A depth-first walk along the guide: down by first children until a
    // key ends, then on to the next sibling, going back up as needed. The
    // guide lists siblings in byte order, so a sibling whose label is not
    // greater than its own is a link back: a corrupted file.
    QVarLengthArray<char, 64> key; // most keys fit without a heap allocation
    QVarLengthArray<quint32, 64> path{start};
    quint64 steps = 0;
    const auto step = [&](uchar label, quint32 &index) {
        if (++steps > maxSteps || !follow(char(label), index) || path.size() > maxKeyLength)
            return false;
        key.append(char(label));
        path.append(index);
        return true;
    };
    const auto down = [&](quint32 index) {
        while (!hasValue(index)) {
            const uchar label = guideChild(index);
            if (label == 0 || !step(label, index))
                return false;
        }
        return true;
    };
    if (!down(start))
        return false;
    if (!visit(QByteArrayView(key.data(), key.size())))
        return true;
    for (;;) {
        quint32 index = path.last();
        if (const uchar child = guideChild(index); child != 0) {
            if (!step(child, index))
                return false;
        } else {
            // Up until a node has a next sibling.
            for (;;) {
                if (path.size() <= 1)
                    return true;
                const uchar sibling = guideSibling(path.last());
                const uchar label = uchar(key.back());
                path.removeLast();
                key.removeLast();
                if (sibling != 0 && sibling <= label)
                    return false;
                if (sibling != 0) {
                    index = path.last();
                    if (!step(sibling, index))
                        return false;
                    break;
                }
            }
        }
        if (!down(path.last()))
            return false;
        if (!visit(QByteArrayView(key.data(), key.size())))
            return true;
    }
}
