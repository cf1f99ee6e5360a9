#pragma once

// What the publisher signs beside versiya.txt and filelist.txt under /soft/,
// and the checks of a release against it (the updater's and the publisher's).
//
// manifest.txt, UTF-8, a line each (LF or CR LF):
//   Lorvane update 1
//   version 1,4
//   expires 2027-03-15
//   file <SHA-256 in hex> <size in bytes> <name as filelist.txt writes it>
//   ...
//   note <a line of the release notes, as versiya.txt writes it after line 1>
//   ...
// manifest.sig, the Ed25519 signature of manifest.txt's bytes:
//   key <the signer's public key in base64>
//   signature <the signature in base64>

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "versionfile.h"

inline const QString manifestName = QStringLiteral("manifest.txt");
inline const QString signatureName = QStringLiteral("manifest.sig");

struct SignedFile {
    QString name;
    qint64 size = 0;
    QByteArray sha256; // lower-case hex
};

struct Manifest {
    QString version; // as line 1 of versiya.txt writes it
    QDate expires;   // the last day it may be installed (UTC)
    QList<SignedFile> files;
    QStringList notes; // the release notes the updater with a key shows
};

// The most the updater reads of versiya.txt, filelist.txt, manifest.txt or
// manifest.sig: what is longer is no file of ours.
constexpr qint64 releaseTextLimit = 64 * 1024;

QByteArray manifestText(const Manifest &manifest);
// Fails with UpdateFailure naming the line that cannot be read.
Manifest parseManifest(const QByteArray &bytes);

QByteArray signatureText(const QByteArray &publicKey, const QByteArray &signature);

// Each check fails with UpdateFailure, its message naming what does not match.
// manifest.sig is signed by the publisher's key and its signature holds for these bytes.
void checkSignature(const QByteArray &manifest, const QByteArray &signatureFile, const QByteArray &publisherKey);
// The version is the published one (line 1 of versiya.txt), `today` is not
// past the expiry and the files are exactly those filelist.txt names.
void checkRelease(const Manifest &manifest, const QString &publishedVersion, const QStringList &listed, QDate today);
// The version is higher than the installed one.
void checkNewer(const Manifest &manifest, const Version &installed);
// The signed files by name.
QHash<QString, SignedFile> signedFiles(const Manifest &manifest);
// A downloaded file has the size and SHA-256 (hex) that are signed for it.
void checkFile(const SignedFile &file, qint64 size, const QByteArray &sha256);
void checkFile(const SignedFile &file, const QByteArray &bytes);
