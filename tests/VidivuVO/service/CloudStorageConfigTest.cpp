/*
 * Checks that the cloud storage account is read from the app's settings file on the first read,
 * reloaded from a settings service, and replaced by set(), with trailing slashes dropped from the
 * upload host.
 */
#include "VidivuVO/service/CloudStorageConfig.h"

#include <QSettings>
#include <gtest/gtest.h>

#include "qtreader/common/src/service/SettingService.h"
#include "tests/VidivuVO/AppTestHome.h"

namespace {

class CloudStorageConfigTest : public AppTestHome
{
};

// The first read of the process loads the run command's values from "AppConfig.ini"; later loads and sets replace
// them.
TEST_F(CloudStorageConfigTest, TheStorageAccountComesFromTheAppSettings)
{
    writeAppSettings({{"UploadBucket", "books"},
                      {"UploadAccessKey", "AK-1"},
                      {"UploadSecretKey", "SK_2"},
                      {"UploadHost", "http://127.0.0.1:8091/"}});
    CloudStorageSettings first = CloudStorageConfig::settings();
    EXPECT_EQ(first.bucket, "books");
    EXPECT_EQ(first.accessKey, "AK-1");
    EXPECT_EQ(first.secretKey, "SK_2");
    // The trailing slash written in the settings is not kept in the host.
    EXPECT_EQ(first.uploadHost, "http://127.0.0.1:8091");
    EXPECT_TRUE(first.isComplete());

    QSettings file(appConfigPath(), QSettings::IniFormat);
    SettingService settings(&file);
    settings.setGroup(QStringLiteral("app"));
    // Emptying the host and the secret key shows the fallbacks: a blank host becomes the local
    // default, and a missing secret key makes the account incomplete.
    settings.setValue(QStringLiteral("UploadHost"), QString());
    settings.setValue(QStringLiteral("UploadSecretKey"), QString());
    CloudStorageConfig::load(settings);
    const CloudStorageSettings reloaded = CloudStorageConfig::settings();
    EXPECT_EQ(reloaded.uploadHost, "http://127.0.0.1:8090") << "the local stand-in by default";
    EXPECT_FALSE(reloaded.isComplete());

    // Both trailing slashes are removed from a host passed to set().
    CloudStorageConfig::set({"b", "a", "s", "https://up.example.com//"});
    EXPECT_EQ(CloudStorageConfig::settings().uploadHost, "https://up.example.com");
}

} // namespace
