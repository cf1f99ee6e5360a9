#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <sys/types.h>

// The updater's own reading and writing of local files.

// A failure with the message the user sees.
struct UpdateFailure : std::runtime_error {
    explicit UpdateFailure(const QString &message) : std::runtime_error(message.toStdString()), text(message) {}
    QString text;
};

// The lines of a text: CR LF, LF or CR end a line; a final break makes no
// further line.
QStringList textLines(const QString &text);

// One value of INI text by the profile rules: names without regard to case,
// the text after the first "=", trimmed, without one pair of quotes, at most
// 2047 characters; empty when absent. The bytes are Windows-1251, or UTF-16
// LE after its byte-order mark.
QString iniValue(const QByteArray &ini, const QString &section, const QString &key);
// The same from a file; a missing or unreadable file has no values.
QString readIniValue(const QString &path, const QString &section, const QString &key);
// Sets one value in an INI file, its other lines as they were (each ended
// with CR LF), in the encoding it has: in place of the key's line, else at
// the end of the section, else in a new section at the end. A missing file
// is made. Fails as writeWhole() does.
void writeIniValue(const QString &path, const QString &section, const QString &key, const QString &value);

// "Не удалось записать файл <path>: <why>", the system's words for an errno.
QString writeFailure(const QString &path, const QString &why);
QString writeFailure(const QString &path, int error);

// The permission bits a file written in place of `path` gets: those of the
// file there, else `newMode` less the umask; never setuid, setgid or sticky.
mode_t replacementMode(const QString &path, mode_t newMode);
// Fails with "Не удалось записать файл …" when a symbolic link, folder or
// device stands at `path`: the updater writes regular files only.
void requireRegularOrAbsent(const QString &path);

// Fails unless the file is absent or has a write permission bit: a
// read-only file is never replaced (root could write it anyway).
void requireWritable(const QString &path);

// Writes a file beside its target and renames it over the target only when
// every byte is on disk, so a failed write (a full disk too) never leaves a
// broken program file. A replaced file keeps its permission bits; a new one
// gets `newMode` (less the umask); never a setuid, setgid or sticky bit. A
// symbolic link, folder or device in the file's place is not written through.
// Fails with "Не удалось записать файл …".
void writeWhole(const QString &path, const QByteArray &bytes, mode_t newMode = 0666);
