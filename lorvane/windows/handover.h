#pragma once

#include <QString>

// The title of the updater's window; the main program finds the updater by it.
inline const QString updaterWindowTitle = QStringLiteral("Обновление программы Lorvane");

// Puts a freshly downloaded updater in place: when "update_new.exe" is a
// regular file in the working folder, asks the updater's window to close
// (waiting at most 5 s), deletes "update.exe" and renames "update_new.exe" to
// "update.exe" without replacing. Every result is ignored.
void updateHandOver(const QString &workDir);
