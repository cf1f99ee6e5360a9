#include "localfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

QString writeFailure(const QString &path, const QString &why)
{
    return QStringLiteral("Не удалось записать файл %1: %2").arg(QDir::toNativeSeparators(path), why);
}

QString writeFailure(const QString &path, int error)
{
    return writeFailure(path, QString::fromLocal8Bit(std::strerror(error)));
}

// Splits at CRLF, CR or LF. A break ends a line and does not start a new one: "a\r\nb\n" gives "a"
// and "b", "a\n\nb" keeps its empty middle line, and empty text gives no lines. writeIniValue
// relies on this to end the file with one break however often it is rewritten.
QStringList textLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines << text.mid(start, i - start);
        // Steps over the LF of a CRLF pair, which would otherwise count as an empty line.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

namespace {

bool isUtf16Ini(const QByteArray &ini)
{
    return ini.startsWith("\xFF\xFE");
}

QString iniText(const QByteArray &ini)
{
    return isUtf16Ini(ini) ? QStringDecoder(QStringDecoder::Utf16LE).decode(ini.mid(2))
                           : QStringDecoder("windows-1251").decode(ini);
}

// Whether an INI line opens the section, or else is the key's line.
bool opensSection(const QString &line, const QString &section)
{
    // The caller has already seen the "[" at position 0, and the line is trimmed.
    return line.mid(1, line.indexOf(u']') - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
}

bool isKeyLine(const QString &line, const QString &key)
{
    return line.contains(u'=') && !line.startsWith(u';')
           && line.section(u'=', 0, 0).trimmed().compare(key, Qt::CaseInsensitive) == 0;
}

} // namespace

QString iniValue(const QByteArray &ini, const QString &section, const QString &key)
{
    bool inSection = false;
    for (const QString &raw : textLines(iniText(ini))) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            inSection = opensSection(line, section);
        } else if (inSection && isKeyLine(line, key)) {
            QString value = line.section(u'=', 1).trimmed();
            if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            // Returns from the first match, the same line that writeIniValue would replace.
            return value.left(2047);
        }
    }
    return QString();
}

QString readIniValue(const QString &path, const QString &section, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return iniValue(file.readAll(), section, key);
}

// Sets one value and keeps the other lines as they are, except that all line breaks become CRLF. A
// missing file is treated as empty and so gets a section and its entry.
void writeIniValue(const QString &path, const QString &section, const QString &key, const QString &value)
{
    QFile file(path);
    const QByteArray ini = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();
    QStringList lines = textLines(iniText(ini));
    const QString entry = key + u'=' + value;
    qsizetype sectionEnd = -1; // where the section's last line ends, when it is there
    bool inSection = false;
    bool written = false;
    for (qsizetype i = 0; i < lines.size() && !written; ++i) {
        const QString line = lines[i].trimmed();
        if (line.startsWith(u'[')) {
            inSection = opensSection(line, section);
            // A header counts as part of its section, so a key can be added to a section that has
            // no lines yet.
            if (inSection)
                sectionEnd = i + 1;
        } else if (inSection && isKeyLine(line, key)) {
            // The whole line is replaced, including its indentation, its spelling of the key and
            // any quotes.
            lines[i] = entry;
            written = true;
        } else if (inSection && !line.isEmpty()) {
            // Blank lines do not move the end, so a new key goes above the gap before the next
            // section: with "[A]", "x=1", "", "[B]" the end is 2 and the entry lands right after
            // "x=1".
            sectionEnd = i + 1;
        }
    }
    if (!written && sectionEnd >= 0)
        lines.insert(sectionEnd, entry);
    else if (!written)
        lines << u'[' + section + u']' << entry;
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // The file keeps the encoding it had. The encoder adds no byte order mark by itself, so it is
    // put in front by hand; without it the next read would take the text for windows-1251.
    writeWhole(path, isUtf16Ini(ini) ? "\xFF\xFE" + QByteArray(QStringEncoder(QStringEncoder::Utf16LE).encode(text))
                                     : QByteArray(QStringEncoder("windows-1251").encode(text)));
}

void requireWritable(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile() && !(info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)))
        throw UpdateFailure(writeFailure(path, EACCES));
}

mode_t replacementMode(const QString &path, mode_t newMode)
{
    struct stat existing = {};
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // No setuid, setgid or sticky bit is carried over to a new file.
    return ::stat(QFile::encodeName(path).constData(), &existing) == 0 ? existing.st_mode & 0777
                                                                       : newMode & 0777 & ~mask;
}

void requireRegularOrAbsent(const QString &path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode))
        throw UpdateFailure(
            writeFailure(path, QStringLiteral("на его месте не обычный файл (ссылка, папка или устройство)")));
}

namespace {

// Writes the bytes to a new file beside `path`, every byte on disk, with the
// permission bits of the file it will replace (or `newMode` less the umask);
// its name, or the failure's errno.
std::variant<QByteArray, int> writeBeside(const QString &path, const QByteArray &bytes, mode_t newMode)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return errno;
    int error = 0;
    qsizetype done = ::fchmod(fd, replacementMode(path, newMode)) == 0 ? 0 : -1;
    while (done >= 0 && done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        done = written < 0 ? (errno == EINTR ? done : -1) : done + written;
    }
    if (done < 0 || ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        return error;
    }
    return temporary;
}

// The same for a file that may be replaced; fails with "Не удалось записать файл …".
QByteArray writeBesideOrFail(const QString &path, const QByteArray &bytes, mode_t newMode)
{
    requireRegularOrAbsent(path); // a link is never written through: it could lead anywhere
    requireWritable(path);
    const std::variant<QByteArray, int> written = writeBeside(path, bytes, newMode);
    if (const int *error = std::get_if<int>(&written))
        throw UpdateFailure(writeFailure(path, *error));
    return std::get<QByteArray>(written);
}

// Takes over the temporary file: it becomes the target or, if the rename fails, is deleted.
void putInPlace(const QByteArray &temporary, const QString &path)
{
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        throw UpdateFailure(writeFailure(path, error));
    }
}

} // namespace

void writeWhole(const QString &path, const QByteArray &bytes, mode_t newMode)
{
    putInPlace(writeBesideOrFail(path, bytes, newMode), path);
}
