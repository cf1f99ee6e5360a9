#include "services.h"

#include "error.h"
#include "folders.h"
#include "inifile.h"

#include <QUrl>

QString serviceSetting(const QString &section, const QString &key)
{
    return IniFile(folders().programFile(QStringLiteral("services.ini"))).readString(section, key);
}

QString requireServiceSetting(const QString &section, const QString &key)
{
    const QString value = serviceSetting(section, key);
    if (value.isEmpty())
        throw Error(QStringLiteral("Не задана настройка службы: [%1] %2 в файле services.ini").arg(section, key));
    return value;
}

QString hostOf(const QString &address)
{
    return QUrl(address).host();
}
