#include "settings/services.h"

#include "error.h"
#include "settings/folders.h"
#include "text/wholenumber.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <limits>

ServiceNotSet::ServiceNotSet(const QString &section, const QString &key)
    : Error(QStringLiteral("Не задана настройка службы: [%1] %2 в файле services.ini").arg(section, key)),
      section(section), key(key)
{
}

QString ServiceSettings::value(const QString &section, const QString &key) const
{
    return m_ini.readString(section, key);
}

QString ServiceSettings::require(const QString &section, const QString &key) const
{
    const QString found = value(section, key);
    if (found.isEmpty())
        throw ServiceNotSet(section, key);
    return found;
}

NetworkSettings ServiceSettings::network() const
{
    NetworkSettings network;
    const QString caFile = value(QStringLiteral("network"), QStringLiteral("ca_file"));
    if (!caFile.isEmpty())
        network.caFile = QFileInfo(caFile).isAbsolute() ? caFile : m_programDir + u'/' + caFile;
    const int seconds = strToIntDef(value(QStringLiteral("network"), QStringLiteral("timeout_s")), 0);
    if (seconds > 0 && seconds <= std::numeric_limits<int>::max() / 1000)
        network.timeoutMs = seconds * 1000;
    network.retryMs = milliseconds(QStringLiteral("network"), QStringLiteral("retry_s"), network.retryMs);
    return network;
}

int ServiceSettings::milliseconds(const QString &section, const QString &key, int defaultMs) const
{
    bool ok = false;
    const double seconds = value(section, key).trimmed().replace(u',', u'.').toDouble(&ok);
    if (!ok || !(seconds > 0) || seconds > 24 * 3600)
        return defaultMs;
    return std::max(1, int(seconds * 1000 + 0.5));
}

ServiceSettings serviceSettings()
{
    return ServiceSettings(IniFile(folders().programFile(QStringLiteral("services.ini"))).read(), folders().programDir);
}

QString hostOf(const QString &address)
{
    return QUrl(address).host();
}
