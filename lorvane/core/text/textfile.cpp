#include "text/textfile.h"

#include "error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Windows-1251, bytes 0x80 to 0xFF. The one byte the code page leaves
// undefined (0x98) maps to U+0098, as the system's conversion does, so that
// any byte sequence survives a read and a write unchanged.
constexpr char16_t ansiHighHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

const QHash<char16_t, char> &ansiEncodeTable()
{
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int i = 0; i < 128; ++i)
            t.insert(ansiHighHalf[i], char(0x80 + i));
        return t;
    }();
    return table;
}

QString cannotOpen(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot open file \"%1\". %2").arg(fullPath(path), reason);
}

QString cannotCreate(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(fullPath(path), reason);
}

bool hasNoWritePermission(const QString &path)
{
    const QFileInfo info(path);
    // The mode bits, not access(): root may write anything, yet a read-only file stays read-only.
    const auto writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return info.isFile() && !(info.permissions() & writeBits);
}

} // namespace

QString fullPath(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString joinLinesCrLf(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

namespace {

// The length of the valid UTF-8 sequence of two bytes or more at p; 0 when none begins there.
int multibyteAt(const unsigned char *p, const unsigned char *end)
{
    const unsigned char lead = *p;
    int more;
    char32_t code;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (end - p - 1 < more)
        return 0;
    for (int i = 1; i <= more; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    const bool overlong = (more == 2 && code < 0x800) || (more == 3 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return more + 1;
}

// How UTF-8-like bytes are: their valid sequences of two bytes or more, their
// bytes that fit no sequence, and where the first of those stands.
struct Utf8Scan {
    qsizetype multibyte = 0;
    qsizetype bad = 0;
    qsizetype firstBad = -1;
};

Utf8Scan scanUtf8(const QByteArray &bytes, bool stopAtBad)
{
    Utf8Scan scan;
    const auto *start = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = start + bytes.size();
    for (const unsigned char *p = start; p < end;) {
        if (*p < 0x80) {
            ++p;
        } else if (const int length = multibyteAt(p, end)) {
            ++scan.multibyte;
            p += length;
        } else {
            if (scan.bad++ == 0)
                scan.firstBad = p - start;
            if (stopAtBad)
                break;
            ++p;
        }
    }
    return scan;
}

} // namespace

bool isValidUtf8(const QByteArray &bytes)
{
    return scanUtf8(bytes, true).bad == 0;
}

namespace {

// Byte-order marks at the start, however many, are no part of the text. Qt's decoders
// drop a second one on their own but keep a third, so without this a file rewritten
// with one mark would read differently from the file it came from.
QString withoutLeadingMarks(QString text)
{
    qsizetype marks = 0;
    while (marks < text.size() && text[marks] == QChar(0xFEFF))
        ++marks;
    return marks == 0 ? text : text.remove(0, marks);
}

} // namespace

QString decodeText(const QByteArray &bytes, TextEncoding *encoding)
{
    TextEncoding found = TextEncoding::Ansi;
    qsizetype bomSize = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        found = TextEncoding::Utf8Bom;
        bomSize = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        found = TextEncoding::Utf16LE;
        bomSize = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        found = TextEncoding::Utf16BE;
        bomSize = 2;
    }
    if (encoding)
        *encoding = found;
    const QByteArrayView body = QByteArrayView(bytes).sliced(bomSize);
    switch (found) {
    case TextEncoding::Utf8Bom:
        return withoutLeadingMarks(QString::fromUtf8(body));
    case TextEncoding::Utf16LE:
        return withoutLeadingMarks(QStringDecoder(QStringDecoder::Utf16LE).decode(body));
    case TextEncoding::Utf16BE:
        return withoutLeadingMarks(QStringDecoder(QStringDecoder::Utf16BE).decode(body));
    case TextEncoding::Ansi:
        break;
    }
    return decodeAnsi(body);
}

QString decodeUtf8(QByteArrayView bytes)
{
    return withoutLeadingMarks(QString::fromUtf8(bytes));
}

QString decodeAnsi(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = QChar(b < 0x80 ? char16_t(b) : ansiHighHalf[b - 0x80]);
    }
    return text;
}

QByteArray declaredCharset(const QByteArray &text)
{
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_.:\\-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charset.match(QString::fromLatin1(text));
    return match.hasMatch() ? match.captured(1).toLatin1().toLower() : QByteArray();
}

std::optional<QString> decodeCharset(const QByteArray &bytes, const QByteArray &charset)
{
    if (charset == "windows-1251" || charset == "cp1251")
        return decodeAnsi(bytes); // our table, which keeps every byte
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        return std::nullopt;
    return QString(decoder.decode(bytes));
}

QByteArray encodeAnsi(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (const QChar c : text)
        *out++ = c.unicode() < 0x80 ? char(c.unicode()) : ansiEncodeTable().value(c.unicode(), '?');
    return bytes;
}

std::optional<QByteArray> encodeAnsiExactly(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code < 0x80) {
            *out++ = char(code);
            continue;
        }
        if (code >= 0x0410 && code <= 0x044F) { // А..я, the most of any Russian text
            *out++ = char(0xC0 + (code - 0x0410));
            continue;
        }
        const auto found = ansiEncodeTable().constFind(c.unicode());
        if (found == ansiEncodeTable().constEnd())
            return std::nullopt;
        *out++ = *found;
    }
    return bytes;
}

QByteArray encodeText(const QString &text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf16LE:
        return QByteArray("\xFF\xFE") + QByteArray(QStringEncoder(QStringEncoder::Utf16LE).encode(text));
    case TextEncoding::Utf16BE:
        return QByteArray("\xFE\xFF") + QByteArray(QStringEncoder(QStringEncoder::Utf16BE).encode(text));
    case TextEncoding::Ansi:
        break;
    }
    return encodeAnsi(text);
}

QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    if (QFileInfo(path).isDir())
        throw Error(cannotOpen(path, systemErrorText(EISDIR)));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(cannotOpen(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError)
        throw Error(cannotOpen(path, file.errorString()));
    return bytes;
}

TextFile readTextFile(const QString &path)
{
    TextFile result;
    result.lines = splitLines(decodeText(readFileBytes(path), &result.encoding));
    return result;
}

namespace {

// UTF-16 without a byte-order mark, as some Windows programs save a list: a
// text of 8-bit encodings holds no NUL byte, while UTF-16 of Latin and
// Cyrillic letters has 0x00 or 0x04 as the high byte of nearly every unit.
std::optional<TextEncoding> markLessUtf16(const QByteArray &bytes)
{
    if (bytes.size() < 2 || bytes.size() % 2 != 0 || !bytes.contains('\0'))
        return std::nullopt;
    for (const auto &[high, encoding] : {std::pair{1, TextEncoding::Utf16LE}, std::pair{0, TextEncoding::Utf16BE}}) {
        qsizetype fitting = 0;
        for (qsizetype i = high; i < bytes.size(); i += 2)
            fitting += bytes[i] == '\0' || bytes[i] == '\x04' ? 1 : 0;
        if (fitting * 10 >= bytes.size() / 2 * 9)
            return encoding;
    }
    return std::nullopt;
}

} // namespace

QString decodeUserText(const QByteArray &bytes, TextEncoding *encoding, BadBytes *bad)
{
    TextEncoding found = TextEncoding::Ansi;
    QString text = decodeText(bytes, &found);
    if (const std::optional<TextEncoding> utf16 = found == TextEncoding::Ansi ? markLessUtf16(bytes) : std::nullopt) {
        found = *utf16;
        text = QStringDecoder(found == TextEncoding::Utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE)
                   .decode(bytes);
    } else if (found == TextEncoding::Ansi) {
        const Utf8Scan scan = scanUtf8(bytes, false);
        if (scan.bad == 0 || (scan.multibyte > 0 && scan.multibyte >= 10 * scan.bad)) {
            text = withoutLeadingMarks(QString::fromUtf8(bytes));
            found = TextEncoding::Utf8Bom;
            if (bad && scan.bad > 0)
                *bad = {int(std::min<qsizetype>(scan.bad, INT_MAX)), int(bytes.left(scan.firstBad).count('\n')) + 1};
        }
    }
    if (encoding)
        *encoding = found;
    return text;
}

namespace {

// How Russian a text reads, per byte above 0x7F: the mean natural logarithm
// of its letters' frequency in Russian text (о 11 %, е 8.5 %, … ъ 0.04 %), a
// character that is no Russian letter counting as one in ten thousand. Read
// in its own code page a Russian text scores about -3; read in another,
// its letters are shuffled and it scores well below.
double russianScore(const QString &text, qsizetype highBytes)
{
    static const QString letters = QStringLiteral("оеаинтсрвлкмдпуяыьгзбчйхжшюцщэфъё");
    static const double percent[] = {10.97, 8.45, 8.01, 7.35, 6.70, 6.26, 5.47, 4.73, 4.54, 4.40, 3.49,
                                     3.21,  2.98, 2.81, 2.62, 2.01, 1.90, 1.74, 1.70, 1.65, 1.59, 1.44,
                                     1.21,  0.97, 0.94, 0.73, 0.64, 0.48, 0.36, 0.32, 0.26, 0.04, 0.04};
    double sum = 0;
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            continue;
        const qsizetype letter = letters.indexOf(c.toLower());
        sum += std::log((letter < 0 ? 0.01 : percent[letter]) / 100);
    }
    return sum / double(highBytes);
}

} // namespace

QString otherCyrillicCodePage(const QByteArray &bytes)
{
    const qsizetype highBytes = std::count_if(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
    // Fewer letters than a few words hold cannot tell the code pages apart.
    if (highBytes < 24)
        return QString();
    const double asAnsi = russianScore(decodeAnsi(bytes), highBytes);
    for (const char *name : {"KOI8-R", "IBM866", "ISO-8859-5"}) {
        const std::optional<QString> text = decodeCharset(bytes, QByteArray(name).toLower());
        if (text && russianScore(*text, highBytes) > asAnsi + 0.4)
            return QString::fromLatin1(name);
    }
    return QString();
}

TextFile readUserTextFile(const QString &path)
{
    TextFile result;
    const QByteArray bytes = readFileBytes(path);
    result.lines = splitLines(decodeUserText(bytes, &result.encoding, &result.bad));
    if (result.encoding == TextEncoding::Ansi) {
        if (const QString codePage = otherCyrillicCodePage(bytes); !codePage.isEmpty()) {
            throw Error(QStringLiteral("Файл «%1» не в UTF-8, UTF-16 и не в Windows-1251 (похоже, в %2): "
                                       "сохраните его в UTF-8 и запустите снова")
                            .arg(QDir::toNativeSeparators(path), codePage));
        }
    }
    return result;
}

QString badBytesNote(const QString &path, const BadBytes &bad)
{
    const QString bytes = bad.count % 10 == 1 && bad.count % 100 != 11 ? QStringLiteral("%1 байт не читается и заменён")
                          : bad.count % 10 >= 2 && bad.count % 10 <= 4 && (bad.count % 100 < 12 || bad.count % 100 > 14)
                              ? QStringLiteral("%1 байта не читаются и заменены")
                              : QStringLiteral("%1 байтов не читаются и заменены");
    return QStringLiteral("Файл «%1» прочитан как UTF-8, но %2 знаком «�»; первый — в строке %3")
        .arg(fullPath(path), bytes.arg(bad.count))
        .arg(bad.firstLine);
}

void checkFolderWritable(const QString &folder, qint64 room)
{
    QByteArray probe = QFile::encodeName(fullPath(folder)) + "/.lorvane-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        throw Error(cannotCreate(fullPath(folder) + QStringLiteral("/…"), systemErrorText(errno)));
    ::close(fd);
    ::unlink(probe.constData());
    const QStorageInfo disk(folder);
    if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < room)
        throw Error(QStringLiteral("На диске с папкой «%1» свободно меньше %2 МиБ")
                        .arg(QDir::toNativeSeparators(fullPath(folder)))
                        .arg(room / (1024 * 1024)));
}

namespace {

// Writes every byte to an open descriptor; false with errno set when one cannot be.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= size_t(written);
    }
    return true;
}

// The file a path names: a symbolic link's target (followed to its end,
// relative links from their own folder), else the path itself.
QByteArray namedFile(const QByteArray &path)
{
    QByteArray file = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link = {};
        if (::lstat(file.constData(), &link) != 0 || !S_ISLNK(link.st_mode))
            return file;
        QByteArray target(qsizetype(link.st_size > 0 ? link.st_size : PATH_MAX), '\0');
        const ssize_t size = ::readlink(file.constData(), target.data(), size_t(target.size()));
        if (size < 0)
            return file;
        target.truncate(size);
        file = target.startsWith('/') ? target : file.left(file.lastIndexOf('/') + 1) + target;
    }
    return file;
}

// A device, FIFO or socket is written through, never replaced: what reads it gets the bytes.
void writeThrough(const QString &path, const QByteArray &file, const QByteArray &bytes)
{
    const int fd = ::open(file.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw Error(cannotCreate(path, systemErrorText(errno)));
    const bool written = writeAll(fd, bytes);
    const int error = errno;
    if (::close(fd) != 0 && written)
        throw Error(cannotCreate(path, systemErrorText(errno)));
    if (!written)
        throw Error(cannotCreate(path, systemErrorText(error)));
}

} // namespace

StagedFiles::~StagedFiles()
{
    for (const Staged &file : std::as_const(m_files)) {
        if (!file.temporary.isEmpty())
            ::unlink(file.temporary.constData());
    }
}

void StagedFiles::stage(const QString &path, const QByteArray &bytes, FileAccess access)
{
    if (hasNoWritePermission(path))
        throw Error(cannotCreate(path, systemErrorText(EACCES)));
    const QByteArray named = QFile::encodeName(fullPath(path));
    struct stat existing = {};
    const bool exists = ::stat(named.constData(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
        m_files.append({path, named, QByteArray(), bytes}); // written through when put in place
        return;
    }
    // A symbolic link stays a link: its target is the file replaced, in the target's own folder.
    const QByteArray target = namedFile(named);
    // Written beside the target, to be renamed over it only when every byte
    // is on disk, so a failure (a full disk among them) leaves the old file
    // whole. A short name of its own in the same folder: any target name the
    // file system takes, up to its longest, can be written.
    QByteArray temporary = target.left(target.lastIndexOf('/') + 1) + ".lorvane-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw Error(cannotCreate(path, systemErrorText(errno)));
    const auto fail = [&](int error, bool open) {
        if (open)
            ::close(fd);
        ::unlink(temporary.constData());
        throw Error(cannotCreate(path, systemErrorText(error)));
    };
    mode_t mode;
    if (access == FileAccess::OwnerOnly) {
        mode = 0600;
    } else if (exists) {
        mode = existing.st_mode & 0777; // a replaced file keeps its permission bits, never a setuid one
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0)
        fail(errno, true);
    if (!writeAll(fd, bytes))
        fail(errno, true);
    if (::fsync(fd) != 0)
        fail(errno, true);
    if (::close(fd) != 0)
        fail(errno, false);
    m_files.append({path, target, temporary, QByteArray()});
}

void StagedFiles::commit()
{
    for (auto it = m_files.rbegin(); it != m_files.rend(); ++it) {
        Staged &file = *it;
        if (file.temporary.isEmpty()) {
            writeThrough(file.path, file.target, file.bytes);
            continue;
        }
        if (::rename(file.temporary.constData(), file.target.constData()) != 0)
            throw Error(cannotCreate(file.path, systemErrorText(errno)));
        file.temporary.clear();
    }
    m_files.clear();
}

void writeFileBytes(const QString &path, const QByteArray &bytes, FileAccess access)
{
    StagedFiles file;
    file.stage(path, bytes, access);
    file.commit();
}

void writeTextFile(const QString &path, const QStringList &lines, TextEncoding encoding)
{
    writeFileBytes(path, encodeText(joinLinesCrLf(lines), encoding));
}
