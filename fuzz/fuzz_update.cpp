// The updater's version file and file list, with the name check.
#include "fuzzinput.h"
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
    return 0;
}
