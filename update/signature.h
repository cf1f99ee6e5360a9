#pragma once

// The publisher's signature of an update: Ed25519 and SHA-256 from libsodium.

#include <QByteArray>
#include <QString>
#include <optional>

constexpr qsizetype publicKeyBytes = 32;
constexpr qsizetype secretKeyBytes = 64;
constexpr qsizetype signatureBytes = 64;

struct KeyPair {
    QByteArray publicKey; // publicKeyBytes
    QByteArray secretKey; // secretKeyBytes
};

KeyPair makeKeyPair();
QByteArray signDetached(const QByteArray &message, const QByteArray &secretKey);
bool verifyDetached(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey);
// The SHA-256 of the bytes, in lower-case hex.
QByteArray sha256Hex(const QByteArray &bytes);

// Bytes written in base64 (standard alphabet, with padding), when they are
// exactly `size` bytes long; nothing otherwise.
std::optional<QByteArray> fromBase64Exactly(const QByteArray &text, qsizetype size);
