#pragma once

#include <QString>
#include <QStringList>

// An INI file read and written by the Windows profile rules: section and key
// names match without regard to case; a value is the text after the first
// "=", trimmed, without one enclosing pair of matching quotes, at most 2047
// characters; an absent key reads empty. Windows-1251 text, or UTF-16 LE
// when the file begins with that byte-order mark. The file is read afresh on
// every call, so it always reflects what is on disk.
class IniFile {
public:
    explicit IniFile(const QString &path) : m_path(path) {}

    QString path() const { return m_path; }
    QString readString(const QString &section, const QString &key) const;

    // Replaces the value in the key's existing line, or appends the key at the
    // end of its section (the section at the end of the file when absent);
    // every other line stays. Fails with "Unable to write to <path>".
    void writeString(const QString &section, const QString &key, const QString &value) const;

private:
    QString m_path;
};
