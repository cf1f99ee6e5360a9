// The INI reader and writer over any file.
#include "fuzzinput.h"
#include "inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const IniFile ini(fuzzFile(fuzzBytes(data, size), "Setting.ini"));
    for (const char *key : {"xml", "xmlproxy", "versiya", "galka"})
        (void)ini.readString(QStringLiteral("Url"), QString::fromLatin1(key));
    ini.writeString(QStringLiteral("Url"), QStringLiteral("galka"), QStringLiteral("true"));
    if (ini.readString(QStringLiteral("url"), QStringLiteral("GALKA")) != QStringLiteral("true"))
        __builtin_trap(); // a written key must read back
    return 0;
}
