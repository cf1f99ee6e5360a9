#pragma once

#include "localfiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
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

// A decimal number with the locale's decimal separator; fails otherwise.
double versionNumber(const QString &text);

// The release notes as the window shows them: decoded as UTF-8, without a
// leading byte-order mark, as lines.
QStringList notesLines(const QByteArray &notes);

// The names of the file list, one a line, taken as written.
QStringList fileListNames(const QByteArray &list);

// Whether a listed name stays inside the updater's folder: not absolute, no ".." step.
bool isSafeName(const QString &name);
