#include "text/inifile.h"

#include "error.h"

#include <QFileInfo>

namespace {

constexpr qsizetype maxValueLength = 2047;

// The section name of a header line "[name]", or a null string.
QString sectionName(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return QString();
    const qsizetype close = t.indexOf(u']');
    return close < 0 ? QString() : t.mid(1, close - 1).trimmed();
}

// The key of a "key=value" line, or a null string for any other line.
QString keyName(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0 || line.trimmed().startsWith(u';'))
        return QString();
    return line.left(eq).trimmed();
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Range [first, end) of the lines after the section's header; first = -1 when absent.
std::pair<qsizetype, qsizetype> findSection(const QStringList &lines, const QString &section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = sectionName(lines[i]);
        if (name.isNull() || !sameName(name, section))
            continue;
        qsizetype end = i + 1;
        while (end < lines.size() && sectionName(lines[end]).isNull())
            ++end;
        return {i + 1, end};
    }
    return {-1, -1};
}

QString unquote(QString value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

} // namespace

IniText IniText::fromBytes(const QByteArray &bytes)
{
    IniText ini;
    ini.m_lines = splitLines(decodeText(bytes, &ini.m_encoding));
    return ini;
}

QByteArray IniText::toBytes() const
{
    return encodeText(joinLinesCrLf(m_lines), m_encoding);
}

QString IniText::readString(const QString &section, const QString &key) const
{
    return value(section, key).value_or(QString());
}

std::optional<QString> IniText::value(const QString &section, const QString &key) const
{
    const auto [first, end] = findSection(m_lines, section);
    for (qsizetype i = first; first >= 0 && i < end; ++i) {
        const QString &line = m_lines[i];
        const QString name = keyName(line);
        if (!name.isNull() && sameName(name, key))
            return unquote(line.mid(line.indexOf(u'=') + 1).trimmed()).left(maxValueLength);
    }
    return std::nullopt;
}

void IniText::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString newLine = key + u'=' + value;
    const auto [first, end] = findSection(m_lines, section);
    if (first < 0) {
        m_lines << u'[' + section + u']' << newLine;
        return;
    }
    qsizetype insertAt = first;
    for (qsizetype i = first; i < end; ++i) {
        const QString name = keyName(m_lines[i]);
        if (!name.isNull() && sameName(name, key)) {
            m_lines[i] = name + u'=' + value;
            return;
        }
        if (!m_lines[i].trimmed().isEmpty())
            insertAt = i + 1;
    }
    m_lines.insert(insertAt, newLine);
}

IniText IniFile::read() const
{
    if (!QFileInfo(m_path).isFile())
        return IniText();
    try {
        return IniText::fromBytes(readFileBytes(m_path));
    } catch (const Error &) {
        return IniText(); // an unreadable profile reads as empty, as the Windows calls do
    }
}

QString IniFile::readString(const QString &section, const QString &key) const
{
    return read().readString(section, key);
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value) const
{
    IniText ini = read();
    ini.writeString(section, key, value);
    try {
        writeFileBytes(m_path, ini.toBytes());
    } catch (const Error &) {
        throw Error(QStringLiteral("Unable to write to ") + fullPath(m_path));
    }
}
