// The INI reader and writer over any text.
#include "fuzzinput.h"
#include "text/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    IniText ini = IniText::fromBytes(fuzzBytes(data, size));
    for (const char *key : {"xml", "xmlproxy", "versiya", "galka"})
        (void)ini.readString(QStringLiteral("Url"), QString::fromLatin1(key));
    ini.writeString(QStringLiteral("Url"), QStringLiteral("galka"), QStringLiteral("true"));
    if (IniText::fromBytes(ini.toBytes()).readString(QStringLiteral("url"), QStringLiteral("GALKA")) != u"true")
        __builtin_trap(); // a written key must read back, through the bytes written
    return 0;
}
