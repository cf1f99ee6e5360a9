// The updater's version file, file list with the name check, and INI reading.
#include "fuzzinput.h"
#include "localfiles.h"
#include "versionfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    if (const std::optional<VersionFile> file = splitVersionFile(bytes)) {
        try {
            (void)versionNumber(file->version);
        } catch (const UpdateFailure &) {
            // not a number: the start ends with an error box
        }
    }
    for (const QString &name : fileListNames(bytes)) {
        if (isSafeName(name) && (name.startsWith(u'/') || name.split(u'/').contains(QStringLiteral(".."))))
            __builtin_trap(); // a name that leaves the folder passed the check
    }
    for (const char *key : {"versiya", "server", "timeout_s"}) {
        if (iniValue(bytes, QStringLiteral("Url"), QString::fromLatin1(key)).size() > 2047)
            __builtin_trap();
    }
    (void)notesLines(bytes);
    return 0;
}
