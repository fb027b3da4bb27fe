/*
 * Hashes and checks operator passwords with libsodium's Argon2id string functions at its
 * interactive limits. SavePass stores one hash, or two joined by '|' when trimming changes the
 * text. VerifyPass checks the first part and VerifyLoginPass the last, so each finds its own hash
 * in either form.
 */
#include "Passwords.h"

#include <QStringList>

#include <sodium.h>

namespace {

const QChar kSeparator = QLatin1Char('|'); // never part of an Argon2id string

bool sodiumReady()
{
    // sodium_init runs once, on the first call; a failure is kept, and every later hash or check
    // then fails.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

QString hashOne(const QString& plain)
{
    const QByteArray pw = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool verifyOne(const QString& typed, const QString& hash)
{
    if (!sodiumReady())
        return false;
    const QByteArray h = hash.toLatin1();
    const QByteArray pw = typed.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), quint64(pw.size())) == 0;
}

} // namespace

QString SavePass(const QString& plain)
{
    if (!sodiumReady())
        return QString();
    const QString exact = hashOne(plain);
    const QString trimmed = plain.trimmed();
    // A failed exact hash passes out as the empty failure, and a password without edge blanks
    // needs only one hash.
    if (exact.isEmpty() || trimmed == plain)
        return exact;
    const QString second = hashOne(trimmed);
    if (second.isEmpty())
        return QString();
    return exact + kSeparator + second;
}

bool VerifyPass(const QString& typed, const QString& stored)
{
    if (stored.isEmpty())
        return typed.isEmpty();
    // section(…, 0, 0) takes the text before the first '|', or the whole string when there is no
    // separator.
    return verifyOne(typed, stored.section(kSeparator, 0, 0));
}

bool VerifyLoginPass(const QString& typed, const QString& stored)
{
    if (stored.isEmpty())
        return typed.trimmed().isEmpty();
    // The last part is the hash of the trimmed password (the only part when there were no blanks).
    return verifyOne(typed.trimmed(), stored.section(kSeparator, -1, -1));
}
