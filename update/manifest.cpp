#include "manifest.h"

#include "localfiles.h"
#include "signature.h"
#include "versionfile.h"

#include <QSet>
#include <algorithm>
#include <optional>

namespace {

const QByteArray firstLine = "Lorvane update 1";

[[noreturn]] void failAt(int line, const QString &what)
{
    throw UpdateFailure(QStringLiteral("%1, строка %2: %3").arg(manifestName).arg(line).arg(what));
}

// The text after "<word> " of a line that starts so; nothing when it does not.
std::optional<QByteArray> after(const QByteArray &line, const char *word)
{
    const QByteArray prefix = QByteArray(word) + ' ';
    if (!line.startsWith(prefix))
        return std::nullopt;
    return line.mid(prefix.size());
}

bool isLowerHex(const QByteArray &text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

SignedFile fileLine(const QByteArray &rest, int line)
{
    // <hash> <size> <name>: the name is the rest of the line, spaces and all.
    const qsizetype hashEnd = rest.indexOf(' ');
    const qsizetype sizeEnd = hashEnd < 0 ? -1 : rest.indexOf(' ', hashEnd + 1);
    if (sizeEnd < 0)
        failAt(line, QStringLiteral("нужно «file <SHA-256> <размер> <имя>»"));
    SignedFile file{QString::fromUtf8(rest.mid(sizeEnd + 1)), 0, rest.left(hashEnd)};
    if (file.sha256.size() != 64 || !isLowerHex(file.sha256))
        failAt(line, QStringLiteral("SHA-256 — 64 знака 0–9 и a–f"));
    const QByteArray size = rest.mid(hashEnd + 1, sizeEnd - hashEnd - 1);
    bool ok = false;
    file.size = size.toLongLong(&ok);
    if (!ok || file.size < 0 || !std::all_of(size.begin(), size.end(), [](char c) { return c >= '0' && c <= '9'; }))
        failAt(line, QStringLiteral("размер — целое число байт"));
    return file;
}

QString shortKey(const QByteArray &key)
{
    return QString::fromLatin1(key.toBase64().left(8)) + u'…';
}

} // namespace

QByteArray manifestText(const Manifest &manifest)
{
    QByteArray text = firstLine + '\n';
    text += "version " + manifest.version.toUtf8() + '\n';
    text += "expires " + manifest.expires.toString(Qt::ISODate).toLatin1() + '\n';
    for (const SignedFile &file : manifest.files)
        text += "file " + file.sha256 + ' ' + QByteArray::number(file.size) + ' ' + file.name.toUtf8() + '\n';
    for (const QString &note : manifest.notes)
        text += "note " + note.toUtf8() + '\n';
    return text;
}

Manifest parseManifest(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.last().isEmpty())
        lines.removeLast(); // the break after the last line
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    if (lines.value(0) != firstLine)
        failAt(1, QStringLiteral("нужно «%1»").arg(QString::fromLatin1(firstLine)));
    Manifest manifest;
    QSet<QString> names;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        if (const auto version = after(line, "version")) {
            if (!manifest.version.isEmpty())
                failAt(i + 1, QStringLiteral("вторая строка «version»"));
            manifest.version = QString::fromUtf8(version->trimmed());
            if (!parseVersion(manifest.version))
                failAt(i + 1, QStringLiteral("версия — числа через запятую или точку"));
        } else if (const auto expires = after(line, "expires")) {
            if (manifest.expires.isValid())
                failAt(i + 1, QStringLiteral("вторая строка «expires»"));
            manifest.expires = QDate::fromString(QString::fromLatin1(expires->trimmed()), Qt::ISODate);
            if (!manifest.expires.isValid())
                failAt(i + 1, QStringLiteral("дата — ГГГГ-ММ-ДД"));
        } else if (const auto file = after(line, "file")) {
            const SignedFile signed_ = fileLine(*file, i + 1);
            if (!isSafeName(signed_.name))
                failAt(i + 1, QStringLiteral("имя ведёт за пределы папки программы"));
            if (names.contains(signed_.name))
                failAt(i + 1, QStringLiteral("файл «%1» назван второй раз").arg(signed_.name));
            names.insert(signed_.name);
            manifest.files << signed_;
        } else if (const auto note = after(line, "note")) {
            manifest.notes << QString::fromUtf8(*note);
        } else if (line == "note") {
            manifest.notes << QString();
        } else {
            failAt(i + 1, QStringLiteral("строка не читается: нужна «version …», «expires …», «file …» или «note …»"));
        }
    }
    if (manifest.version.isEmpty())
        failAt(lines.size(), QStringLiteral("нет строки «version …»"));
    if (!manifest.expires.isValid())
        failAt(lines.size(), QStringLiteral("нет строки «expires ГГГГ-ММ-ДД»"));
    return manifest;
}

QByteArray signatureText(const QByteArray &publicKey, const QByteArray &signature)
{
    return "key " + publicKey.toBase64() + "\nsignature " + signature.toBase64() + '\n';
}

void checkSignature(const QByteArray &manifest, const QByteArray &signatureFile, const QByteArray &publisherKey)
{
    QList<QByteArray> lines = signatureFile.trimmed().split('\n');
    for (QByteArray &line : lines)
        line = line.trimmed();
    const auto key = lines.size() == 2 ? after(lines[0], "key") : std::nullopt;
    const auto signature = lines.size() == 2 ? after(lines[1], "signature") : std::nullopt;
    const auto keyBytes = key ? fromBase64Exactly(*key, publicKeyBytes) : std::nullopt;
    const auto signatureBytes_ = signature ? fromBase64Exactly(*signature, signatureBytes) : std::nullopt;
    if (!keyBytes || !signatureBytes_) {
        throw UpdateFailure(QStringLiteral("Подпись %1 не читается: нужны строки «key <ключ в base64>» и "
                                           "«signature <подпись в base64>»")
                                .arg(signatureName));
    }
    if (*keyBytes != publisherKey) {
        throw UpdateFailure(QStringLiteral("%1 подписан другим ключом (%2), а не ключом издателя (%3)")
                                .arg(manifestName, shortKey(*keyBytes), shortKey(publisherKey)));
    }
    if (!verifyDetached(manifest, *signatureBytes_, publisherKey)) {
        throw UpdateFailure(
            QStringLiteral("Подпись %1 неверна: файл изменён после подписи или подпись испорчена").arg(manifestName));
    }
}

void checkRelease(const Manifest &manifest, const QString &publishedVersion, const QStringList &listed, QDate today)
{
    if (manifest.version != publishedVersion.trimmed()) {
        throw UpdateFailure(QStringLiteral("Версия в %1 (%2) не совпадает с опубликованной в versiya.txt (%3)")
                                .arg(manifestName, manifest.version, publishedVersion.trimmed()));
    }
    if (today > manifest.expires) {
        throw UpdateFailure(QStringLiteral("Срок %1 истёк %2: обновление нужно подписать заново")
                                .arg(manifestName, manifest.expires.toString(Qt::ISODate)));
    }
    const QHash<QString, SignedFile> files = signedFiles(manifest);
    for (const QString &name : listed) {
        if (!files.contains(name))
            throw UpdateFailure(QStringLiteral("Файла «%1» из filelist.txt нет в %2").arg(name, manifestName));
    }
    const QSet<QString> listedNames(listed.begin(), listed.end());
    for (const SignedFile &file : manifest.files) {
        if (!listedNames.contains(file.name))
            throw UpdateFailure(
                QStringLiteral("В %1 есть файл «%2», которого нет в filelist.txt").arg(manifestName, file.name));
    }
}

void checkNewer(const Manifest &manifest, const Version &installed)
{
    if (!(versionNumber(manifest.version) > installed)) {
        throw UpdateFailure(
            QStringLiteral("Версия %1 в %2 не новее установленной (%3): старое обновление не устанавливается")
                .arg(manifest.version, manifestName, installed.text()));
    }
}

QHash<QString, SignedFile> signedFiles(const Manifest &manifest)
{
    QHash<QString, SignedFile> files;
    for (const SignedFile &file : manifest.files)
        files.insert(file.name, file);
    return files;
}

void checkFile(const SignedFile &file, qint64 size, const QByteArray &sha256)
{
    if (size != file.size) {
        throw UpdateFailure(QStringLiteral("Файл «%1» не тот, что подписан: %2 байт, а подписано %3")
                                .arg(file.name)
                                .arg(size)
                                .arg(file.size));
    }
    if (sha256 != file.sha256)
        throw UpdateFailure(QStringLiteral("Файл «%1» не тот, что подписан: SHA-256 не совпадает").arg(file.name));
}

void checkFile(const SignedFile &file, const QByteArray &bytes)
{
    checkFile(file, bytes.size(), sha256Hex(bytes));
}
