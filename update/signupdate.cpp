// sign-update: the publisher's keys and signatures for the updater.
//   sign-update keygen SECRET_FILE
//   sign-update sign SECRET_FILE RELEASE_DIR [--days N]
//   sign-update verify PUBLIC_KEY RELEASE_DIR
#include "localfiles.h"
#include "manifest.h"
#include "signature.h"
#include "versionfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int defaultDays = 90;

void print(FILE *stream, const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stream);
}

int usage()
{
    print(stderr, QStringLiteral("Использование:\n"
                                 "  sign-update keygen SECRET_FILE\n"
                                 "  sign-update sign SECRET_FILE RELEASE_DIR [--days N]\n"
                                 "  sign-update verify PUBLIC_KEY RELEASE_DIR"));
    return 2;
}

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateFailure(
            QStringLiteral("Не удалось прочитать %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return file.readAll();
}

QDate todayUtc()
{
    return QDateTime::currentDateTimeUtc().date();
}

// What the release folder publishes beside the files.
struct Release {
    QString version;    // line 1 of versiya.txt
    QStringList listed; // the names of filelist.txt
    QStringList notes;  // the rest of versiya.txt
};

Release readRelease(const QDir &folder)
{
    const std::optional<VersionFile> version =
        splitVersionFile(readWhole(folder.filePath(QStringLiteral("versiya.txt"))));
    if (!version || version->version.trimmed().isEmpty())
        throw UpdateFailure(QStringLiteral("В versiya.txt нет версии в первой строке"));
    versionNumber(version->version); // the updater compares it as a number
    return {version->version.trimmed(), uniqueFileListNames(readWhole(folder.filePath(QStringLiteral("filelist.txt")))),
            notesLines(version->notes)};
}

// The secret key file: the 64-byte key in base64, readable by its owner only.
void keygen(const QString &secretPath)
{
    const KeyPair pair = makeKeyPair();
    const QByteArray path = QFile::encodeName(secretPath);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        throw UpdateFailure(QStringLiteral("Не удалось создать %1: %2 (готовый ключ не перезаписывается)")
                                .arg(secretPath, QString::fromLocal8Bit(std::strerror(errno))));
    }
    const QByteArray text = pair.secretKey.toBase64() + '\n';
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written) {
        ::unlink(path.constData());
        throw UpdateFailure(QStringLiteral("Не удалось записать %1").arg(secretPath));
    }
    print(stdout, QString::fromLatin1(pair.publicKey.toBase64()));
    print(stderr, QStringLiteral("Секретный ключ: %1 (храните его вне сервера обновлений). Открытый ключ выше: "
                                 "cmake -DLORVANE_UPDATE_KEY=%2 …")
                      .arg(secretPath, QString::fromLatin1(pair.publicKey.toBase64())));
}

void sign(const QString &secretPath, const QDir &folder, int days)
{
    const std::optional<QByteArray> secret = fromBase64Exactly(readWhole(secretPath).trimmed(), secretKeyBytes);
    if (!secret)
        throw UpdateFailure(QStringLiteral("%1 — не секретный ключ sign-update keygen").arg(secretPath));
    const Release release = readRelease(folder);
    // The release notes are signed too: the updater with a key shows no others.
    Manifest manifest{release.version, todayUtc().addDays(days), {}, release.notes};
    for (const QString &name : release.listed) {
        if (!isSafeName(name))
            throw UpdateFailure(QStringLiteral("Имя в filelist.txt ведёт за пределы папки: %1").arg(name));
        const QByteArray bytes = readWhole(folder.filePath(name));
        manifest.files << SignedFile{name, bytes.size(), sha256Hex(bytes)};
    }
    const QByteArray text = manifestText(manifest);
    // The public key is the secret key's second half.
    writeWhole(folder.filePath(manifestName), text);
    writeWhole(folder.filePath(signatureName),
               signatureText(secret->right(publicKeyBytes), signDetached(text, *secret)));
    print(stdout, QStringLiteral("%1 и %2 записаны: версия %3, файлов %4, годен до %5")
                      .arg(manifestName, signatureName, manifest.version)
                      .arg(manifest.files.size())
                      .arg(manifest.expires.toString(Qt::ISODate)));
}

void verify(const QString &publicKeyText, const QDir &folder)
{
    const std::optional<QByteArray> key = fromBase64Exactly(publicKeyText.trimmed().toLatin1(), publicKeyBytes);
    if (!key)
        throw UpdateFailure(QStringLiteral("«%1» — не открытый ключ sign-update keygen").arg(publicKeyText));
    const QByteArray manifestBytes = readWhole(folder.filePath(manifestName));
    checkSignature(manifestBytes, readWhole(folder.filePath(signatureName)), *key);
    const Manifest manifest = parseManifest(manifestBytes);
    const Release release = readRelease(folder);
    checkRelease(manifest, release.version, release.listed, todayUtc());
    for (const SignedFile &file : manifest.files)
        checkFile(file, readWhole(folder.filePath(file.name)));
    print(stdout, QStringLiteral("Годится: версия %1, файлов %2, подпись годна до %3")
                      .arg(manifest.version)
                      .arg(manifest.files.size())
                      .arg(manifest.expires.toString(Qt::ISODate)));
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    try {
        if (args.size() == 2 && args[0] == u"keygen") {
            keygen(args[1]);
        } else if ((args.size() == 3 || (args.size() == 5 && args[3] == u"--days")) && args[0] == u"sign") {
            bool ok = true;
            const int days = args.size() == 5 ? args[4].toInt(&ok) : defaultDays;
            if (!ok || days < 1)
                return usage();
            sign(args[1], QDir(args[2]), days);
        } else if (args.size() == 3 && args[0] == u"verify") {
            verify(args[1], QDir(args[2]));
        } else {
            return usage();
        }
    } catch (const UpdateFailure &failure) {
        print(stderr, failure.text);
        return 1;
    }
    return 0;
}
