#include "inifile.h"

#include "error.h"
#include "textfile.h"

#include <QFileInfo>

namespace {

constexpr qsizetype maxValueLength = 2047;

struct Lines {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Ansi;
};

Lines load(const QString &path)
{
    Lines result;
    if (!QFileInfo(path).isFile())
        return result;
    try {
        const TextFile file = readTextFile(path);
        result.lines = file.lines;
        result.encoding = file.encoding;
    } catch (const Error &) {
        // An unreadable profile reads as empty, as the Windows calls do.
    }
    return result;
}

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

QString IniFile::readString(const QString &section, const QString &key) const
{
    const Lines file = load(m_path);
    const auto [first, end] = findSection(file.lines, section);
    for (qsizetype i = first; first >= 0 && i < end; ++i) {
        const QString &line = file.lines[i];
        const QString name = keyName(line);
        if (!name.isNull() && sameName(name, key))
            return unquote(line.mid(line.indexOf(u'=') + 1).trimmed()).left(maxValueLength);
    }
    return QString();
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value) const
{
    Lines file = load(m_path);
    const QString newLine = key + u'=' + value;
    const auto [first, end] = findSection(file.lines, section);
    if (first < 0) {
        file.lines << u'[' + section + u']' << newLine;
    } else {
        qsizetype insertAt = first;
        bool replaced = false;
        for (qsizetype i = first; i < end && !replaced; ++i) {
            const QString name = keyName(file.lines[i]);
            if (!name.isNull() && sameName(name, key)) {
                file.lines[i] = name + u'=' + value;
                replaced = true;
            } else if (!file.lines[i].trimmed().isEmpty()) {
                insertAt = i + 1;
            }
        }
        if (!replaced)
            file.lines.insert(insertAt, newLine);
    }
    try {
        writeTextFile(m_path, file.lines, file.encoding);
    } catch (const Error &) {
        throw Error(QStringLiteral("Unable to write to ") + fullPath(m_path));
    }
}
