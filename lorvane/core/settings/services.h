#pragma once

#include "error.h"
#include "text/inifile.h"

#include <QString>

// What every request is made with: the extra certificate authorities to
// trust and the limit on the whole exchange.
struct NetworkSettings {
    QString caFile;        // PEM file, absolute; empty: the system's authorities only
    int timeoutMs = 60000; // [network] timeout_s, 60 s when unset or not a whole number
    int retryMs = 2000;    // [network] retry_s: the first wait before a request that met a quota is tried again
};

// A service whose address or key is empty in services.ini: the windows offer
// to open "Службы" on that key.
class ServiceNotSet : public Error {
public:
    ServiceNotSet(const QString &section, const QString &key);
    const QString section;
    const QString key;
};

// The addresses and keys of the outside services: services.ini in the
// program folder, as it stood when it was read.
class ServiceSettings {
public:
    ServiceSettings() = default;
    // `programDir` places a relative ca_file.
    ServiceSettings(const IniText &ini, const QString &programDir) : m_ini(ini), m_programDir(programDir) {}

    QString value(const QString &section, const QString &key) const;
    // The same; an empty value fails with a message naming the key.
    QString require(const QString &section, const QString &key) const;
    NetworkSettings network() const;
    // A time in seconds, a decimal allowed ("1.5", "1,5"), in milliseconds;
    // `defaultMs` when empty, not a number, not above 0 or over a day.
    int milliseconds(const QString &section, const QString &key, int defaultMs) const;

private:
    IniText m_ini;
    QString m_programDir;
};

// services.ini of the program folder, read now: a change takes effect at the
// next command.
ServiceSettings serviceSettings();

// The host part of an address, for status texts and messages.
QString hostOf(const QString &address);
