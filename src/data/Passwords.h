#pragma once

#include <QString>

// Operator passwords are stored as Argon2id strings (salted, one-way); a stored password can be
// checked but never read back.
//
// Two checks exist: the password change compares the old password exactly (blanks count), the login
// ignores blanks at both ends of the typed and of the stored password. A hash cannot be trimmed
// afterwards, so a password with blanks at either end is stored as two Argon2id strings joined by
// '|': first of the exact text, then of the trimmed text. A password without such blanks (its
// trimmed text is itself) is stored as one Argon2id string, which serves both checks; that is also
// the form the set-up program writes for the super user's empty password. Both forms fit
// OperList.F_PassWord (255 characters).

// The stored form of a password, exactly as typed (blanks kept). Empty on failure (out of memory):
// callers must not store an empty result, which would mean "no password".
QString SavePass(const QString& plain);
// True when typed is exactly the password stored. A stored form that is not a hash never matches,
// except the empty text, which stands for "no password" and matches an empty typed password.
bool VerifyPass(const QString& typed, const QString& stored);
// The login's check: true when typed and the stored password are equal after removing the blanks
// at both ends of each.
bool VerifyLoginPass(const QString& typed, const QString& stored);
