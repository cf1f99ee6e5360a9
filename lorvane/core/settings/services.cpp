#include "settings/services.h"

#include "error.h"
#include "settings/folders.h"
#include "text/wholenumber.h"

#include <QFileInfo>
#include <QUrl>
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
    return network;
}

ServiceSettings serviceSettings()
{
    return ServiceSettings(IniFile(folders().programFile(QStringLiteral("services.ini"))).read(), folders().programDir);
}

QString hostOf(const QString &address)
{
    return QUrl(address).host();
}
