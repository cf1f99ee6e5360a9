#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// How a text file is stored. Without a byte-order mark a file is read and
// written in the 8-bit code page Windows-1251.
enum class TextEncoding { Ansi, Utf8Bom, Utf16LE, Utf16BE };

// Bytes of a text read as UTF-8 that fit no UTF-8 sequence: each became "�".
struct BadBytes {
    int count = 0;
    int firstLine = 0; // counted from 1
};

struct TextFile {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Ansi;
    BadBytes bad; // of a user's file read as UTF-8
};

// Splits text at CR LF, lone CR or lone LF; a break at the very end makes no
// further line, an empty line elsewhere is an empty entry.
QStringList splitLines(const QString &text);

// Decodes bytes by their byte-order mark (UTF-8, UTF-16 LE/BE), else Windows-1251.
QString decodeText(const QByteArray &bytes, TextEncoding *encoding = nullptr);
// Decodes a text a user saved anywhere: a byte-order mark decides; else
// UTF-16 without a mark is UTF-16 (it has NUL bytes, and 0x00 or 0x04 as
// the high byte of nine units in ten or more; `encoding` then says which,
// written back with a mark); else text that is UTF-8 is UTF-8 (as Linux writes it; `encoding` then says
// Utf8Bom, the encoding it is written back in); else Windows-1251. Text is
// UTF-8 when it is valid UTF-8, or when its valid sequences of two bytes or
// more are at least ten times as many as its bytes that fit no sequence (a
// stray byte in a UTF-8 file): those become "�" and `bad` says how many and
// where. A Windows-1251 text of Russian words forms almost no valid sequence.
QString decodeUserText(const QByteArray &bytes, TextEncoding *encoding = nullptr, BadBytes *bad = nullptr);
// A Cyrillic code page other than Windows-1251 (KOI8-R, IBM866, ISO-8859-5)
// that reads these bytes as Russian far better than Windows-1251 does; empty
// when none does, or when the text is too short to tell.
QString otherCyrillicCodePage(const QByteArray &bytes);
// A whole file read so. Fails as readTextFile() does, and when the file is in
// another Cyrillic code page: read as Windows-1251 it would be garbage.
TextFile readUserTextFile(const QString &path);
// What a user is told of a file read with bad bytes: "Файл «…» прочитан как
// UTF-8, но 1 байт в нём не читается и заменён знаком «�», первый — в строке 3".
QString badBytesNote(const QString &path, const BadBytes &bad);
// Encodes text in the given encoding, with its byte-order mark.
QByteArray encodeText(const QString &text, TextEncoding encoding);
// UTF-8 text; a leading byte-order mark is no part of it.
QString decodeUtf8(QByteArrayView bytes);
// The 8-bit code page Windows-1251, which stands for the system's. Characters
// it lacks are written as "?".
QString decodeAnsi(QByteArrayView bytes);
QByteArray encodeAnsi(QStringView text);
// The same, or nothing when the text holds a character the code page lacks.
std::optional<QByteArray> encodeAnsiExactly(QStringView text);
// The character set named by "charset=..." in a Content-Type value or a
// <meta> tag, in lower case; empty when none is named.
QByteArray declaredCharset(const QByteArray &text);
// Bytes decoded by a named character set; nothing when the name is unknown.
std::optional<QString> decodeCharset(const QByteArray &bytes, const QByteArray &charset);
// Strict UTF-8 check, for callers that fall back to another code page.
bool isValidUtf8(const QByteArray &bytes);

// Every line followed by CR LF.
QString joinLinesCrLf(const QStringList &lines);

// Reads a whole file. Fails with "Cannot open file "<full path>". <system text>".
QByteArray readFileBytes(const QString &path);
TextFile readTextFile(const QString &path);

// Who may read a file the program writes: as the file it replaces (a new
// file as the umask says), or its owner only (a file that holds keys).
enum class FileAccess { AsBefore, OwnerOnly };

// Replaces a file whole and atomically (written beside it, then renamed over
// it). A symbolic link is followed, and its target replaced in its own
// folder; a device, FIFO or socket is written through, never replaced. A
// file without any write permission is refused; no setuid or setgid bit is
// carried over.
// Fails with "Cannot create file "<full path>". <system text>".
void writeFileBytes(const QString &path, const QByteArray &bytes, FileAccess access = FileAccess::AsBefore);

// Files that belong together, each written beside its target (as
// writeFileBytes() does) and then put in place, the last staged first, so a
// failure while writing any of them leaves every target as it was, and the
// first staged (the file the others describe) comes last. What is not put
// in place is removed when the object goes.
class StagedFiles {
public:
    StagedFiles() = default;
    StagedFiles(const StagedFiles &) = delete;
    StagedFiles &operator=(const StagedFiles &) = delete;
    ~StagedFiles();
    // Fails as writeFileBytes() does; the targets are not touched yet.
    void stage(const QString &path, const QByteArray &bytes, FileAccess access = FileAccess::AsBefore);
    // Renames each over its target, the last staged first.
    void commit();

private:
    struct Staged {
        QString path;
        QByteArray target;    // the file replaced (a link's target)
        QByteArray temporary; // beside it; empty once in place, or for a file written through
        QByteArray bytes;     // of a file written through
    };
    QList<Staged> m_files;
};

// Room a folder must have before a paid request whose result goes there.
constexpr qint64 roomBeforePaying = 4 * 1024 * 1024;
// Fails, before anything is paid for, when a file cannot be made in the
// folder (a file made and removed again) or the folder's disk has less
// than `room` bytes free: "Cannot create file "<folder>/…". <reason>", or
// "На диске с папкой «…» свободно меньше 4 МиБ".
void checkFolderWritable(const QString &folder, qint64 room = roomBeforePaying);
void writeTextFile(const QString &path, const QStringList &lines, TextEncoding encoding);

// The full path as messages show it.
QString fullPath(const QString &path);
