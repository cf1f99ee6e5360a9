#include "settings/programsettings.h"

#include "settings/folders.h"
#include "text/inifile.h"
#include "text/wholenumber.h"

#include <QFileInfo>

namespace {

const QString section = QStringLiteral("Url");

QString settingsPath()
{
    return folders().programFile(QStringLiteral("Setting.ini"));
}

QString boolText(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

std::optional<ProgramSettings> readProgramSettings()
{
    if (!QFileInfo(settingsPath()).isFile())
        return std::nullopt;
    const IniText ini = IniFile(settingsPath()).read();
    const auto text = [&](const char *key) { return ini.readString(section, QString::fromLatin1(key)); };
    const auto on = [&](const char *key) { return text(key) == u"true"; };
    ProgramSettings settings;
    settings.xml = text("xml");
    settings.xmlproxy = text("xmlproxy");
    settings.proxyxml = on("proxyxml");
    settings.wordstat = on("wordstat");
    settings.papka = on("papka");
    settings.galka = on("galka");
    // Absent in the file of an older copy: the analysis stays on.
    settings.konkurenty = ini.value(section, QStringLiteral("konkurenty")).value_or(QStringLiteral("true")) == u"true";
    settings.searchapi = on("searchapi");
    const int days = strToIntDef(text("klaster_dni"), 14);
    settings.klasterDni = days >= 0 ? days : 14;
    return settings;
}

void writeProgramSettings(const ProgramSettings &settings)
{
    const IniFile ini(settingsPath());
    ini.writeString(section, QStringLiteral("xml"), settings.xml);
    ini.writeString(section, QStringLiteral("xmlproxy"), settings.xmlproxy);
    ini.writeString(section, QStringLiteral("proxyxml"), boolText(settings.proxyxml.value_or(false)));
    ini.writeString(section, QStringLiteral("wordstat"), boolText(settings.wordstat));
    ini.writeString(section, QStringLiteral("papka"), boolText(settings.papka));
    ini.writeString(section, QStringLiteral("galka"), boolText(settings.galka));
    ini.writeString(section, QStringLiteral("konkurenty"), boolText(settings.konkurenty));
    ini.writeString(section, QStringLiteral("searchapi"), boolText(settings.searchapi));
}

void writeClusterDays(int days)
{
    // A file made for this key alone would read as settings switched off: it starts with the defaults.
    if (!QFileInfo(settingsPath()).isFile())
        writeProgramSettings(ProgramSettings());
    IniFile(settingsPath()).writeString(section, QStringLiteral("klaster_dni"), QString::number(days));
}
