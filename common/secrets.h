#pragma once
// Stored passwords (login IDs, the maintenance-staff password, the mail pack's
// server passwords, the shop's e-mail password) are kept protected: encrypted
// with libsodium's secretbox under the installation's key file, which only its
// owner can read. A value stored as clear text by an older installation reads
// unchanged and is written protected at its next save.
#include <QString>

namespace secrets {

// Name of the key file in the settings folder.
inline constexpr const char *KeyFileName = "TAVKEY.QXS";
// Name of the file in the settings folder that keeps protected forms too long
// for their field; the field itself then stays blank.
inline constexpr const char *OverflowFileName = "TAVSEC.QXS";

// Creates a new random key file (mode 0600). False when it exists or cannot be written.
bool createKeyFile(const QString &path);

// True when the stored text is in the protected form.
bool isProtected(const QString &stored);
// Protected form of a password under the key file; empty input gives "".
// Empty result and ok=false when the key cannot be read.
QString protect(const QString &clear, const QString &keyFile, bool *ok = nullptr);
// The password of a stored text: protected forms are decrypted, anything else
// (clear text of an older installation) is returned unchanged. A protected form
// that does not decrypt gives "" and ok=false.
QString unprotect(const QString &stored, const QString &keyFile, bool *ok = nullptr);

// What to store in a field of width bytes for a password: its protected form when
// it fits; otherwise the protected form goes to the overflow file of the settings
// folder under the name, and the field is blank. A blank password clears the name.
QString fieldValue(const QString &name, const QString &clear, int width,
                   const QString &settingsFolder, bool *ok = nullptr);
// The password behind a field: a blank field is looked up in the overflow file.
QString clearValue(const QString &name, const QString &field, const QString &settingsFolder);

// ---- The key outside the installation (backups) -------------------------
// A backup never carries the key itself: it carries the key sealed under a
// pass phrase (the master login code), so that a restore onto another
// installation can take the key over while the backup medium alone reveals
// no password.
inline constexpr const char *SealedKeyFileName = "TAVKEY.RCV";

// The bytes of a key file; empty when it cannot be read or has the wrong size.
QByteArray readKeyFile(const QString &path);
// Writes a key file through a temporary name (mode 0600).
bool writeKeyFile(const QString &path, const QByteArray &key);
// A text that tells keys apart without revealing them.
QString keyFingerprint(const QByteArray &key);
// The sealed form (one line of text); empty on failure.
QByteArray sealKey(const QByteArray &key, const QString &passPhrase);
// The fingerprint a sealed form was made for; empty when it is no sealed form.
QString sealedFingerprint(const QByteArray &sealed);
// The key, or empty when the pass phrase is wrong or the text is damaged.
QByteArray unsealKey(const QByteArray &sealed, const QString &passPhrase);

} // namespace secrets
