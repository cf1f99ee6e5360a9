#pragma once

#include "text/textfile.h"

#include <QString>
#include <QStringList>
#include <optional>

// INI text by the Windows profile rules: section and key names match without
// regard to case; a value is the text after the first "=", trimmed, without
// one enclosing pair of matching quotes, at most 2047 characters; an absent
// key reads empty. Writing replaces the value in the key's existing line, or
// appends the key at the end of its section (the section at the end of the
// text when absent); every other line stays as it is.
class IniText {
public:
    IniText() = default;
    // The text of an INI file: Windows-1251, or UTF-16 LE after its byte-order mark.
    static IniText fromBytes(const QByteArray &bytes);
    QByteArray toBytes() const;

    QString readString(const QString &section, const QString &key) const;
    // The same; nothing when the key is absent.
    std::optional<QString> value(const QString &section, const QString &key) const;
    void writeString(const QString &section, const QString &key, const QString &value);

private:
    QStringList m_lines;
    TextEncoding m_encoding = TextEncoding::Ansi;
};

// An INI file, read afresh on every call so it always reflects what is on
// disk. A missing or unreadable file reads as empty.
class IniFile {
public:
    explicit IniFile(const QString &path) : m_path(path) {}

    QString path() const { return m_path; }
    IniText read() const;
    QString readString(const QString &section, const QString &key) const;
    // Fails with "Unable to write to <path>".
    void writeString(const QString &section, const QString &key, const QString &value) const;

private:
    QString m_path;
};
