#pragma once
// Passwords kept by the program (the start-up password, the unlock
// password) are stored as salted hashes, never in the clear.

#include <QString>

namespace os {

// A salted, slow hash of `password` (an Argon2id string of at most 127
// ASCII characters). Empty for an empty password: no password set.
QString HashPassword(const QString &password);

// True when `stored` is a hash made by HashPassword.
bool IsPasswordHash(const QString &stored);

// True when `typed` is the password `stored` stands for: the hash of it,
// or, for a value stored by an earlier release in the clear, the same text
// exactly (case and width as typed).
bool VerifyPassword(const QString &typed, const QString &stored);

}  // namespace os
