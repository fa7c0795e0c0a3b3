/*
 * Turns passwords into Argon2id strings with libsodium and checks typed text against them, the
 * stored prefix choosing between hash check and plain comparison.
 */
#include "platform/os/password_hash.h"

#include <sodium.h>

#include <stdexcept>

namespace os {
namespace {

void init()
{
    // sodium_init() returns 1 when already initialised, so only a negative result is failure.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

QString HashPassword(const QString &password)
{
    if (password.isEmpty())
        return QString();
    init();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

bool VerifyPassword(const QString &typed, const QString &stored)
{
    // An empty `stored`, HashPassword's result for no password, lands here and matches only empty
    // input.
    if (!IsPasswordHash(stored))
        return typed == stored;
    init();
    const QByteArray hash = stored.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    // Salt and cost are read from the hash itself, so changing the limits in HashPassword keeps
    // old hashes verifiable.
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

}  // namespace os
