/*
 * Tests ServerConfig::load, which reads a server INI file into a ServerConfig, and
 * writeAppSettings, which writes the app's INI settings from a loaded config. Each test writes
 * small INI texts into a TempFolder, loads them, and compares fields against the given values or
 * the defaults. A missing or empty signSalt fails the load, and so does a wrongly given
 * whole-number setting among those tested. A version code that does not parse is dropped instead.
 * The app-settings tests read the written file back through QSettings to check which keys appear
 * and that keys already in the file survive.
 */
#include "platform/server/ServerConfig.h"

#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace {

// The table pairs each file text with the expected result: the error text is filled exactly when
// the load fails, and the salt stays empty on failure. The last call passes no error pointer, so
// that argument may be left out.
TEST(ServerConfigTest, LoadTakesTheSaltAndRefusesFilesWithoutOne)
{
    TempFolder folder;
    const struct
    {
        const char* name;
        std::string contents;
        bool loads;
        std::string salt;
    } cases[] = {
        {"salt", "[server]\nsignSalt=abc-_XYZ09\n", true, "abc-_XYZ09"},
        {"no salt", "[server]\nother=1\n", false, ""},
        {"empty salt", "[server]\nsignSalt=\n", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own file name, so no case loads another case's file.
        const std::string path = folder.writeFile(std::string(c.name) + ".ini", c.contents);
        ServerConfig config;
        std::string error;
        EXPECT_EQ(ServerConfig::load(path, &config, &error), c.loads);
        EXPECT_EQ(config.signSalt, c.salt);
        EXPECT_EQ(error.empty(), c.loads);
    }
    ServerConfig config;
    EXPECT_FALSE(ServerConfig::load(folder.filePath("absent.ini"), &config));
}

// Without an [upgrade] section the code stays at the default 74 and the description is empty. A
// code that is not a number also leaves 74 but still loads, unlike the whole-number settings
// tested later.
TEST(ServerConfigTest, LoadTakesTheNewestVersionWhereTheFileHasOne)
{
    TempFolder folder;
    ServerConfig plain;
    ASSERT_TRUE(ServerConfig::load(folder.writeFile("plain.ini", "[server]\nsignSalt=s\n"), &plain));
    EXPECT_EQ(plain.newestVersionCode, 74);
    EXPECT_EQ(plain.newestVersionDescription, "");

    ServerConfig newer;
    ASSERT_TRUE(ServerConfig::load(
        folder.writeFile("newer.ini", "[server]\nsignSalt=s\n[upgrade]\nnewestVersionCode=80\ndescription=New look\n"),
        &newer));
    EXPECT_EQ(newer.newestVersionCode, 80);
    EXPECT_EQ(newer.newestVersionDescription, "New look");

    ServerConfig broken;
    ASSERT_TRUE(ServerConfig::load(
        folder.writeFile("broken.ini", "[server]\nsignSalt=s\n[upgrade]\nnewestVersionCode=x\n"), &broken));
    EXPECT_EQ(broken.newestVersionCode, 74);
}

// Storage keys are copied exactly as written, dashes and underscores included.
TEST(ServerConfigTest, LoadTakesTheStorageAccountWhenTheFileHasOne)
{
    TempFolder folder;
    const std::string path = folder.writeFile(
        "server.ini", "[server]\nsignSalt=s\n[storage]\nbucket=books\naccessKey=AK-1\nsecretKey=SK_2\n");
    ServerConfig config;
    ASSERT_TRUE(ServerConfig::load(path, &config));
    EXPECT_EQ(config.storageBucket, "books");
    EXPECT_EQ(config.storageAccessKey, "AK-1");
    EXPECT_EQ(config.storageSecretKey, "SK_2");

    // A file with only the salt leaves both storage keys empty.
    ServerConfig none;
    ASSERT_TRUE(ServerConfig::load(folder.writeFile("plain.ini", "[server]\nsignSalt=s\n"), &none));
    EXPECT_TRUE(none.storageAccessKey.empty());
    EXPECT_TRUE(none.storageSecretKey.empty());
    EXPECT_EQ(none.noteAppId, "415906") << "the note credentials keep their defaults";
}

// appId and appKey are given together here; the translate test below shows an id without its
// secret being dropped.
TEST(ServerConfigTest, LoadTakesTheNoteCredentialsWhenTheFileHasBoth)
{
    TempFolder folder;
    ServerConfig config;
    ASSERT_TRUE(ServerConfig::load(
        folder.writeFile("server.ini", "[server]\nsignSalt=s\n[note]\nappId=123456\nappKey=00ff\n"), &config));
    EXPECT_EQ(config.noteAppId, "123456");
    EXPECT_EQ(config.noteAppKey, "00ff");
}

// Every value differs from its default, so each expectation proves its key was read and not
// defaulted.
TEST(ServerConfigTest, LoadTakesTheConnectionUploadAndAccountSettings)
{
    TempFolder folder;
    ServerConfig config;
    ASSERT_TRUE(ServerConfig::load(folder.writeFile("server.ini",
                                                    "[server]\nsignSalt=s\nworkerThreads=12\nrequestMilliseconds=9000\n"
                                                    "readTimeoutSeconds=2\nwriteTimeoutSeconds=3\n"
                                                    "[storage]\nuploadIdleSeconds=60\nuploadShareKiB=2048\n"
                                                    "[account]\nsessionIdleSeconds=86400\nrequestWindowSeconds=120\n"
                                                    "loginFailuresPerAccount=3\nloginFailuresPerAddress=7\n"
                                                    "loginFailureWindowSeconds=600\ncodeFailuresPerHour=4\n"
                                                    "passwordIterations=900000\n"
                                                    "[feedback]\nperAddressPerHour=2\n"),
                                   &config));
    EXPECT_EQ(config.workerThreads, 12);
    EXPECT_EQ(config.requestMilliseconds, 9000);
    EXPECT_EQ(config.readTimeoutSeconds, 2);
    EXPECT_EQ(config.writeTimeoutSeconds, 3);
    EXPECT_EQ(config.uploadIdleSeconds, 60);
    EXPECT_EQ(config.uploadShareKiB, 2048);
    EXPECT_EQ(config.sessionIdleSeconds, 86400);
    EXPECT_EQ(config.requestWindowSeconds, 120);
    EXPECT_EQ(config.loginFailuresPerAccount, 3);
    EXPECT_EQ(config.loginFailuresPerAddress, 7);
    EXPECT_EQ(config.loginFailureWindowSeconds, 600);
    EXPECT_EQ(config.codeFailuresPerHour, 4);
    EXPECT_EQ(config.passwordIterations, 900000);
    EXPECT_EQ(config.feedbackPerAddressPerHour, 2);

    // Defaults seen here: 600000 password iterations and 64 worker threads.
    ServerConfig plain;
    ASSERT_TRUE(ServerConfig::load(folder.writeFile("plain.ini", "[server]\nsignSalt=s\n"), &plain));
    EXPECT_EQ(plain.passwordIterations, 600000) << "without the setting the default cost holds";
    EXPECT_EQ(plain.workerThreads, 64);

    // A setting given wrongly is not quietly replaced by its default.
    for (const char* wrong : {"[account]\npasswordIterations=lots\n", "[server]\nworkerThreads=0\n",
                              "[account]\nsessionIdleSeconds=-5\n"}) {
        // The three cases are text, zero and a negative number, and each must fail with the same
        // message. So workerThreads=0 counts as wrongly given and is not taken as "use the
        // default".
        SCOPED_TRACE(wrong);
        ServerConfig broken;
        std::string error;
        // Each wrong line follows a valid salt, so the salt is never the reason for the failure;
        // the same file name is rewritten on each pass.
        EXPECT_FALSE(ServerConfig::load(folder.writeFile("broken.ini", std::string("[server]\nsignSalt=s\n") + wrong),
                                        &broken, &error));
        EXPECT_NE(error.find("must be a whole number"), std::string::npos) << error;
    }
}

// The file already holds a theme key before writing, and it must still be there afterwards, so
// writeAppSettings merges into the file rather than replacing it.
TEST(ServerConfigTest, WriteAppSettingsKeepsTheAppsOtherKeys)
{
    TempFolder folder;
    const std::string path = folder.writeFile("config/AppConfig.ini", "[app]\nCurrentThemeName=night\n");
    ServerConfig config;
    config.signSalt = "s4lt";
    // The one base URL feeds the API URL, the login host, the note base URL and the redirect URL,
    // which is the base with /wxLoginCallback appended.
    ASSERT_TRUE(config.writeAppSettings(path, "http://127.0.0.1:8090"));

    QSettings app(QString::fromStdString(path), QSettings::IniFormat);
    EXPECT_EQ(app.value(QStringLiteral("app/CurrentThemeName")).toString(), QStringLiteral("night"));
    EXPECT_EQ(app.value(QStringLiteral("app/ApiBaseUrl")).toString(), QStringLiteral("http://127.0.0.1:8090"));
    EXPECT_EQ(app.value(QStringLiteral("app/ApiSignSalt")).toString(), QStringLiteral("s4lt"));
    // The WeChat login goes to this server's own stand-in pages.
    EXPECT_EQ(app.value(QStringLiteral("app/WeChatOpenHost")).toString(), QStringLiteral("http://127.0.0.1:8090"));
    // The app id is compared with the config's own field, so the test does not depend on its
    // default value.
    EXPECT_EQ(app.value(QStringLiteral("app/WeChatAppId")).toString(), QString::fromStdString(config.weChatAppId));
    EXPECT_EQ(app.value(QStringLiteral("app/WeChatRedirectUrl")).toString(),
              QStringLiteral("http://127.0.0.1:8090/wxLoginCallback"));

    EXPECT_FALSE(app.contains(QStringLiteral("app/UploadHost"))) << "no storage account, no upload host";
    EXPECT_EQ(app.value(QStringLiteral("app/NoteBaseUrl")).toString(), QStringLiteral("http://127.0.0.1:8090"));
    // With no [note] section in play, the note id and key written are the config's defaults.
    EXPECT_EQ(app.value(QStringLiteral("app/NoteAppId")).toString(), QStringLiteral("415906"));
    EXPECT_EQ(app.value(QStringLiteral("app/NoteAppKey")).toString(),
              QStringLiteral("c8e1f47a0d9b5263e7a4c01f9d8b3e56"));

    // After all three storage fields are set, a second write to the same path adds the upload
    // host, taken from the new base URL, and the account keys. A fresh QSettings reads the
    // rewritten file.
    config.storageBucket = "books";
    config.storageAccessKey = "AK-1";
    config.storageSecretKey = "SK_2";
    ASSERT_TRUE(config.writeAppSettings(path, "http://127.0.0.1:8091"));
    QSettings again(QString::fromStdString(path), QSettings::IniFormat);
    EXPECT_EQ(again.value(QStringLiteral("app/UploadHost")).toString(), QStringLiteral("http://127.0.0.1:8091"));
    EXPECT_EQ(again.value(QStringLiteral("app/UploadBucket")).toString(), QStringLiteral("books"));
    EXPECT_EQ(again.value(QStringLiteral("app/UploadAccessKey")).toString(), QStringLiteral("AK-1"));
    EXPECT_EQ(again.value(QStringLiteral("app/UploadSecretKey")).toString(), QStringLiteral("SK_2"));
}

TEST(ServerConfigTest, TheTranslationCredentialsGoFromTheServersFileToTheApp)
{
    TempFolder folder;
    ServerConfig config;
    ASSERT_TRUE(ServerConfig::load(folder.writeFile("server.ini",
                                                    "[server]\nsignSalt=s\n[translate]\nappId="
                                                    "12345678901234567\nsecret=ABCDEFGHIJ0123456789\n"),
                                   &config));
    EXPECT_EQ(config.translateAppId, "12345678901234567");
    EXPECT_EQ(config.translateSecret, "ABCDEFGHIJ0123456789");
    // Only appId is given, so load clears it; translate credentials need both appId and secret.
    ServerConfig half;
    ASSERT_TRUE(
        ServerConfig::load(folder.writeFile("half.ini", "[server]\nsignSalt=s\n[translate]\nappId=1\n"), &half));
    EXPECT_TRUE(half.translateAppId.empty()) << "an id without its secret is no credential";

    // No file is written at this path beforehand in this test, so writeAppSettings must create it.
    const std::string path = folder.filePath("config/AppConfig.ini");
    // The base URL ends in a slash, and TranslateBaseUrl is expected without it, so the trailing
    // slash is stripped. Without credentials only the URL is written.
    ASSERT_TRUE(half.writeAppSettings(path, "http://127.0.0.1:8090/"));
    QSettings without(QString::fromStdString(path), QSettings::IniFormat);
    EXPECT_EQ(without.value(QStringLiteral("app/TranslateBaseUrl")).toString(),
              QStringLiteral("http://127.0.0.1:8090"));
    EXPECT_FALSE(without.contains(QStringLiteral("app/TranslateAppId")));
    EXPECT_FALSE(without.contains(QStringLiteral("app/TranslateSecret")));

    // Writing the full credentials to the same path adds the id and secret next to the new base
    // URL.
    ASSERT_TRUE(config.writeAppSettings(path, "http://127.0.0.1:8091"));
    QSettings app(QString::fromStdString(path), QSettings::IniFormat);
    EXPECT_EQ(app.value(QStringLiteral("app/TranslateBaseUrl")).toString(), QStringLiteral("http://127.0.0.1:8091"));
    EXPECT_EQ(app.value(QStringLiteral("app/TranslateAppId")).toString(), QStringLiteral("12345678901234567"));
    EXPECT_EQ(app.value(QStringLiteral("app/TranslateSecret")).toString(), QStringLiteral("ABCDEFGHIJ0123456789"));
    // The group and other read bits are masked out and compared with the empty set. Once the
    // secret is written, only the owner may read the file.
    EXPECT_EQ(QFileInfo(QString::fromStdString(path)).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions())
        << "the file holds the secret";
}

} // namespace
