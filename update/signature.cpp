#include "signature.h"

#include <sodium.h>
#include <stdexcept>

namespace {

static_assert(publicKeyBytes == crypto_sign_PUBLICKEYBYTES && secretKeyBytes == crypto_sign_SECRETKEYBYTES
              && signatureBytes == crypto_sign_BYTES);

const unsigned char *bytesOf(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

unsigned char *bytesOf(QByteArray &bytes)
{
    return reinterpret_cast<unsigned char *>(bytes.data());
}

// libsodium is ready once sodium_init() has run (it may run again, harmlessly).
void ready()
{
    static const bool initialised = sodium_init() >= 0;
    if (!initialised)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

KeyPair makeKeyPair()
{
    ready();
    KeyPair pair{QByteArray(publicKeyBytes, Qt::Uninitialized), QByteArray(secretKeyBytes, Qt::Uninitialized)};
    crypto_sign_keypair(bytesOf(pair.publicKey), bytesOf(pair.secretKey));
    return pair;
}

QByteArray signDetached(const QByteArray &message, const QByteArray &secretKey)
{
    ready();
    if (secretKey.size() != secretKeyBytes)
        throw std::invalid_argument("an Ed25519 secret key is 64 bytes");
    QByteArray signature(signatureBytes, Qt::Uninitialized);
    crypto_sign_detached(bytesOf(signature), nullptr, bytesOf(message), size_t(message.size()), bytesOf(secretKey));
    return signature;
}

bool verifyDetached(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey)
{
    ready();
    return signature.size() == signatureBytes && publicKey.size() == publicKeyBytes
           && crypto_sign_verify_detached(bytesOf(signature), bytesOf(message), size_t(message.size()),
                                          bytesOf(publicKey))
                  == 0;
}

QByteArray sha256Hex(const QByteArray &bytes)
{
    ready();
    QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256(bytesOf(digest), bytesOf(bytes), size_t(bytes.size()));
    return digest.toHex();
}

std::optional<QByteArray> fromBase64Exactly(const QByteArray &text, qsizetype size)
{
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Only the canonical form: the same bytes written again give the same text.
    if (!decoded || decoded.decoded.size() != size || decoded.decoded.toBase64() != text)
        return std::nullopt;
    return decoded.decoded;
}
