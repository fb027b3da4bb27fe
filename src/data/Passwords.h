#pragma once

#include <QString>

// Operator passwords are stored as Argon2id strings (salted, one-way); a stored password can be
// checked but never read back.

// The stored form of a password, exactly as typed (blanks kept). Empty on failure (out of memory).
QString SavePass(const QString& plain);
// True when typed is the password stored. A stored form that is not a hash never matches, except
// the empty text, which stands for "no password" and matches an empty typed password.
bool VerifyPass(const QString& typed, const QString& stored);
