#pragma once

#include "localfiles.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <compare>
#include <optional>

// What the updater reads from the update server, apart from the window.

// The version file: line 1 the published version, the rest release notes.
struct VersionFile {
    QString version;  // line 1
    QByteArray notes; // the file without line 1: its byte-order mark, then each further line with CR LF
};

// Splits a version file read as bytes; a UTF-8 or UTF-16 byte-order mark
// decides the encoding, lines end at CR LF, LF or CR. Nothing when the file
// has no line at all.
std::optional<VersionFile> splitVersionFile(const QByteArray &bytes);

// A release number: whole numbers parted by "," or "." ("3,1", "3.1", "3,10").
// Compared part by part, a missing part as 0: "3,10" is newer than "3,9", and
// "3" is "3,0". The locale plays no part, so every machine reads it alike.
class Version {
public:
    Version() = default;
    explicit Version(QList<qint64> parts) : m_parts(std::move(parts)) {}
    // Shown as a Russian user writes it: the parts parted by ",".
    QString text() const;
    friend std::strong_ordering operator<=>(const Version &a, const Version &b);
    friend bool operator==(const Version &a, const Version &b) { return (a <=> b) == 0; }

private:
    QList<qint64> m_parts;
};

// The version a text writes, spaces around it ignored; nothing when it is no such number.
std::optional<Version> parseVersion(const QString &text);
// The same; fails with UpdateFailure naming the text when it is no version.
Version versionNumber(const QString &text);

// The release notes as the window shows them: decoded as UTF-8, without a
// leading byte-order mark, as lines.
QStringList notesLines(const QByteArray &notes);

// The names of the file list, one a line, taken as written.
QStringList fileListNames(const QByteArray &list);
// The same; fails with UpdateFailure when a name is listed twice, which
// would only fetch and write the same file again.
QStringList uniqueFileListNames(const QByteArray &list);

// Whether a listed name stays inside the updater's folder: not absolute, no ".." step.
bool isSafeName(const QString &name);
