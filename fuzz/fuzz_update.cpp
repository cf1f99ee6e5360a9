// The updater's version file, file list with the name check, INI reading,
// and the signed manifest and its signature file.
#include "fuzzinput.h"
#include "localfiles.h"
#include "manifest.h"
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
    try {
        for (const SignedFile &file : parseManifest(bytes).files) {
            if (!isSafeName(file.name) || file.size < 0 || file.sha256.size() != 64)
                __builtin_trap(); // a manifest read with an entry it must refuse
        }
    } catch (const UpdateFailure &) {
        // not a manifest: the update is refused with the line named
    }
    try {
        checkSignature(bytes, bytes, QByteArray(32, 'k'));
        __builtin_trap(); // no input is signed by this key
    } catch (const UpdateFailure &) {
    }
    return 0;
}
