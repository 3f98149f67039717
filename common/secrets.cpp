/*
 * Encrypts passwords under the installation's key file and keeps the result either in the caller's
 * field or, when too long, in an overflow file under a name; fieldValue and clearValue are the
 * matching pair for storing and reading. The second half moves the key itself: sealKey encrypts it
 * under a key derived from a pass phrase, and unsealKey opens it again and checks it against its
 * fingerprint. The functions that use libsodium's encryption or hashing call initSodium first.
 */
#include "common/secrets.h"
#include "common/filelock.h"
#include "common/textfile.h"
#include "common/trim.h"

#include <QFile>
#include <QFileInfo>
#include <sodium.h>
#include <cstdio>
#include <unistd.h>

namespace secrets {
namespace {

const QString Prefix = QStringLiteral("{S1}");

bool initSodium()
{
    // Runs once per process. sodium_init gives 0 on success and 1 when the library was already set
    // up, so both count as ready.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

bool readKey(const QString &keyFile, unsigned char key[crypto_secretbox_KEYBYTES])
{
    QFile f(keyFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray b = f.readAll();
    // Exactly the key's size is accepted; even a trailing newline makes the file unusable.
    if (b.size() != crypto_secretbox_KEYBYTES)
        return false;
    memcpy(key, b.constData(), crypto_secretbox_KEYBYTES);
    // Wipes the read buffer; the caller's copy remains, and the caller has to wipe it after use.
    sodium_memzero(b.data(), b.size());
    return true;
}

// Whether all written to f is on the disk.
bool onDisk(QFile &f)
{
    // flush hands Qt's buffer to the system and fsync then forces it to the disk, so the order
    // matters.
    return f.flush() && ::fsync(f.handle()) == 0;
}

QString overflowPath(const QString &settingsFolder)
{
    return settingsFolder + QLatin1String(OverflowFileName);
}

} // namespace

bool createKeyFile(const QString &path)
{
    if (!initSodium() || QFile::exists(path))
        return false;
    unsigned char key[crypto_secretbox_KEYBYTES];
    crypto_secretbox_keygen(key);
    QFile f(path);
    // NewOnly refuses a file that appeared since the check above. An existing key must not be
    // overwritten, as whatever was protected under it could no longer be decrypted.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    bool ok = f.write(reinterpret_cast<const char *>(key), sizeof key) == qint64(sizeof key);
    sodium_memzero(key, sizeof key);
    ok = ok && onDisk(f);
    f.close();
    // Without the key every stored password is lost: a key not whole on the
    // disk is no key.
    if (!ok || textfile::syncFolderOf(path) != 0) {
        QFile::remove(path);
        return false;
    }
    return true;
}

bool isProtected(const QString &stored)
{
    return stored.startsWith(Prefix);
}

QString protect(const QString &clear, const QString &keyFile, bool *ok)
{
    // Set before the early return, so that an empty password counts as success and is stored as
    // empty text.
    if (ok) *ok = true;
    if (clear.isEmpty())
        return QString();
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!initSodium() || !readKey(keyFile, key)) {
        if (ok) *ok = false;
        return QString();
    }
    QByteArray plain = clear.toUtf8();
    // Layout: 24-byte nonce, 16-byte authentication tag, then as many bytes as the password. An
    // 8-byte password gives 48 bytes, which are 64 base64 characters, or 68 with the prefix.
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    // A new nonce for each call, so the same password gives a different text each time; protected
    // forms cannot be compared to see whether passwords are equal.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(plain.constData()), plain.size(), nonce, key);
    sodium_memzero(key, sizeof key);
    sodium_memzero(plain.data(), plain.size());
    // The result is pure ASCII, so its character count is also its byte count in a CP932 field.
    return Prefix + QString::fromLatin1(out.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString unprotect(const QString &stored, const QString &keyFile, bool *ok)
{
    if (ok) *ok = true;
    if (!isProtected(stored))
        return stored;
    QByteArray box = QByteArray::fromBase64(stored.mid(Prefix.size()).toLatin1(),
                                            QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    unsigned char key[crypto_secretbox_KEYBYTES];
    const int overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // The size test keeps the subtractions below from going negative. A form cut short by a narrow
    // field fails here or at the tag check.
    if (!initSodium() || box.size() < overhead || !readKey(keyFile, key)) {
        if (ok) *ok = false;
        return QString();
    }
    QByteArray plain(box.size() - overhead, '\0');
    auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                        nonce + crypto_secretbox_NONCEBYTES,
                                        box.size() - crypto_secretbox_NONCEBYTES, nonce, key);
    sodium_memzero(key, sizeof key);
    // The tag check fails for a wrong key as well as for altered bytes, and the two cannot be told
    // apart.
    if (rc != 0) {
        if (ok) *ok = false;
        return QString();
    }
    QString result = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), plain.size());
    return result;
}

QString fieldValue(const QString &name, const QString &clear, int width, const QString &settingsFolder, bool *ok)
{
    const QString keyFile = settingsFolder + QLatin1String(KeyFileName);
    bool good = true;
    QString prot = protect(clear, keyFile, &good);
    if (ok) *ok = good;
    if (!good)
        return QString();

    const QString path = overflowPath(settingsFolder);
    FileLock lock(path);
    lock.lock();
    QStringList lines = textfile::readLines(path).value_or(QStringList());
    // The tab ends the name, so entries whose longer names merely begin with this one are left
    // alone.
    const QString tag = name + QLatin1Char('\t');
    // Old entries of this name are dropped first. The new form then replaces them, and a form that
    // now fits the field, or an empty password, leaves none behind.
    QStringList kept;
    for (const QString &l : lines)
        if (!l.startsWith(tag))
            kept << l;
    // An empty form fits any width. The 68-character form of an 8-byte password goes into a field
    // of 68 bytes but to the overflow file for one of 40.
    const bool fits = prot.toLatin1().size() <= width;
    if (!prot.isEmpty() && !fits)
        kept << tag + prot;
    // An overflow file that does not exist is not created when there is nothing to put in it.
    if (kept != lines || QFile::exists(path)) {
        if (!textfile::writeLines(path, kept) && !fits) {
            if (ok) *ok = false;
            return QString();
        }
    }
    return fits ? prot : QString();
}

QString clearValue(const QString &name, const QString &field, const QString &settingsFolder)
{
    const QString keyFile = settingsFolder + QLatin1String(KeyFileName);
    // Trimmed because fields are padded with blanks. A field with content wins, even when the
    // overflow file has an entry of that name.
    const QString f = SP_TrimAll(field);
    if (!f.isEmpty())
        return unprotect(f, keyFile);
    const QString tag = name + QLatin1Char('\t');
    const QStringList lines = textfile::readLines(overflowPath(settingsFolder)).value_or(QStringList());
    for (const QString &l : lines)
        if (l.startsWith(tag))
            return unprotect(l.mid(tag.size()), keyFile);
    // No entry gives the same empty text as a form that does not decrypt, so callers cannot tell
    // the two apart.
    return QString();
}

// ---- The key outside the installation -------------------------------------

namespace {

const QByteArray SealTag = QByteArrayLiteral("TAVRCV1");

// Pass phrases are compared without regard to case, as the login does.
bool passKey(const QString &passPhrase, const QByteArray &salt, unsigned char out[crypto_secretbox_KEYBYTES])
{
    // " abc" and "ABC" give the same key. Changing this normalisation would leave existing sealed
    // keys impossible to open with their pass phrase.
    const QByteArray p = passPhrase.trimmed().toUpper().toUtf8();
    // The salt travels in the sealed text but the cost limits and the algorithm do not, so they
    // must stay as they are for existing sealed keys to open.
    return crypto_pwhash(out, crypto_secretbox_KEYBYTES, p.constData(), p.size(),
                         reinterpret_cast<const unsigned char *>(salt.constData()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                         crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) == 0;
}

} // namespace

QByteArray readKeyFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    return b.size() == crypto_secretbox_KEYBYTES ? b : QByteArray();
}

bool writeKeyFile(const QString &path, const QByteArray &key)
{
    if (key.size() != crypto_secretbox_KEYBYTES)
        return false;
    const QString temp = path + QStringLiteral(".new");
    // A temporary file left by an interrupted run would make the NewOnly open below fail.
    QFile::remove(temp);
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const bool ok = f.write(key) == key.size() && onDisk(f);
    f.close();
    // The rename comes only after the new key is whole on the disk, so path holds either the old
    // key or the complete new one.
    if (!ok || ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temp);
        return false;
    }
    // False at this point does not mean the old key is still there: the rename is done, and only
    // its arrival on the disk is unconfirmed.
    return textfile::syncFolderOf(path) == 0;
}

QString keyFingerprint(const QByteArray &key)
{
    if (!initSodium() || key.isEmpty())
        return QString();
    // The context is the hash's key and must stay unchanged: unsealKey compares fingerprints
    // stored in sealed texts with newly computed ones. The 16-byte hash becomes 32 hex digits.
    static const unsigned char context[] = "TAV key fingerprint";
    unsigned char h[16];
    crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char *>(key.constData()), key.size(), context,
                       sizeof context - 1);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(h), sizeof h).toHex());
}

QByteArray sealKey(const QByteArray &key, const QString &passPhrase)
{
    // A pass phrase of blanks alone is refused, since passKey trims it to nothing.
    if (!initSodium() || key.size() != crypto_secretbox_KEYBYTES || passPhrase.trimmed().isEmpty())
        return {};
    QByteArray salt(crypto_pwhash_SALTBYTES, '\0');
    randombytes_buf(salt.data(), salt.size());
    unsigned char k[crypto_secretbox_KEYBYTES];
    if (!passKey(passPhrase, salt, k))
        return {};
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + key.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(key.constData()),
                          key.size(), nonce, k);
    sodium_memzero(k, sizeof k);
    // Neither hex nor base64 contains a blank, so splitting at blanks gives back exactly these
    // four parts.
    return SealTag + ' ' + keyFingerprint(key).toLatin1() + ' ' + salt.toBase64() + ' ' + box.toBase64();
}

QString sealedFingerprint(const QByteArray &sealed)
{
    const QList<QByteArray> parts = sealed.trimmed().split(' ');
    // Needs no pass phrase, so a caller can see which key a sealed text holds before asking for
    // one.
    return parts.size() == 4 && parts[0] == SealTag ? QString::fromLatin1(parts[1]) : QString();
}

QByteArray unsealKey(const QByteArray &sealed, const QString &passPhrase)
{
    const QList<QByteArray> parts = sealed.trimmed().split(' ');
    if (!initSodium() || parts.size() != 4 || parts[0] != SealTag)
        return {};
    const QByteArray salt = QByteArray::fromBase64(parts[2]);
    const QByteArray box = QByteArray::fromBase64(parts[3]);
    const int overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // The exact sizes are checked before passKey and the decryption read through bare pointers.
    // The box must be 24 + 16 + 32 = 72 bytes.
    if (salt.size() != crypto_pwhash_SALTBYTES || box.size() != overhead + crypto_secretbox_KEYBYTES)
        return {};
    unsigned char k[crypto_secretbox_KEYBYTES];
    if (!passKey(passPhrase, salt, k))
        return {};
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(key.data()),
                                              nonce + crypto_secretbox_NONCEBYTES,
                                              box.size() - crypto_secretbox_NONCEBYTES, nonce, k);
    sodium_memzero(k, sizeof k);
    // The fingerprint stands outside the encrypted box, so the tag check does not cover it; the
    // comparison catches a text whose fingerprint belongs to another key.
    if (rc != 0 || keyFingerprint(key).toLatin1() != parts[1])
        return {};
    return key;
}

} // namespace secrets
