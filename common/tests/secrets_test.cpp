/*
 * Checks that passwords are stored only in protected form and come back as they were, for single
 * values first and then for record fields. Both tests create a key file before protecting
 * anything. A field too narrow for the protected form stays empty and its value goes to the
 * overflow file under the field's name, where clearValue finds it again.
 */
#include "common/secrets.h"
#include "common/testsupport/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Secrets, ProtectsAndReadsBack)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    const QString key = folder + secrets::KeyFileName;
    ASSERT_TRUE(secrets::createKeyFile(key));
    EXPECT_FALSE(secrets::createKeyFile(key)); // never replaces a key in use
    EXPECT_EQ(QFile::permissions(key) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    const QString prot = secrets::protect(QString::fromUtf8("pass漢字"), key);
    EXPECT_TRUE(secrets::isProtected(prot));
    EXPECT_FALSE(prot.contains("pass"));
    EXPECT_EQ(secrets::unprotect(prot, key), QString::fromUtf8("pass漢字"));
    EXPECT_EQ(secrets::unprotect("oldclear", key), "oldclear"); // older installations
    EXPECT_EQ(secrets::protect("", key), "");

    bool ok = true;
    QString tampered = prot;
    // Picks a letter that differs from the present one, so the text is sure to change.
    tampered[tampered.size() - 2] = tampered.at(tampered.size() - 2) == 'A' ? 'B' : 'A';
    // A changed text gives an empty result and sets ok to false; without ok a caller could not
    // tell it from an empty password.
    EXPECT_EQ(secrets::unprotect(tampered, key, &ok), "");
    EXPECT_FALSE(ok);
}

TEST(Secrets, NarrowFieldsKeepTheirFormInTheOverflowFile)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    ASSERT_TRUE(secrets::createKeyFile(folder + secrets::KeyFileName));

    QString field = secrets::fieldValue("SYS.MAINT", "12345678", 8, folder);
    EXPECT_EQ(field, "");
    EXPECT_FALSE(tavtest::readAll(folder + secrets::OverflowFileName).contains("12345678"));
    EXPECT_EQ(secrets::clearValue("SYS.MAINT", field, folder), "12345678");

    QString wide = secrets::fieldValue("MG.POP3", "pw", 64, folder);
    EXPECT_TRUE(secrets::isProtected(wide));
    EXPECT_EQ(secrets::clearValue("MG.POP3", wide, folder), "pw");

    // A clear value already in the field (older installation) is taken as it is.
    EXPECT_EQ(secrets::clearValue("SYS.MAINT", "abc", folder), "abc");
    // Clearing the password removes the stored form.
    EXPECT_EQ(secrets::fieldValue("SYS.MAINT", "", 8, folder), "");
    // An empty field sends clearValue to the overflow file, so a leftover entry would bring the
    // old password back here.
    EXPECT_EQ(secrets::clearValue("SYS.MAINT", "", folder), "");
}
