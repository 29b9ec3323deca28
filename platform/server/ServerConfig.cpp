/*
 * Reads the server's settings from an INI file into a ServerConfig, and writes the app's matching
 * settings into the app's INI file, both through QSettings. load first makes sure the file is
 * readable and holds a non-empty signing salt. It then copies the text settings and walks
 * kNumberSettings, so that one loop validates every whole-number limit and stores it through a
 * pointer to its member. writeAppSettings goes the other way: from a loaded config and a base
 * address it fills the "app" group, syncs the file and makes it readable by its owner only.
 */
#include "platform/server/ServerConfig.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>

namespace {

// The whole-number settings a configuration file may give, each with the smallest value it takes.
struct NumberSetting
{
    // The full INI key, with group and name joined by "/", as QSettings reads it.
    const char* key;
    // The int member of ServerConfig that the value goes into; load writes through it with ->*, so
    // one loop serves every row.
    int ServerConfig::*field;
    // Inclusive lower bound: a value below it makes load fail rather than being clamped.
    int least;
};

// Every row here has least 1, so zero and negative values are refused for all of them; a new
// whole-number setting needs only a row here.
const NumberSetting kNumberSettings[] = {
    {"server/workerThreads", &ServerConfig::workerThreads, 1},
    {"server/requestMilliseconds", &ServerConfig::requestMilliseconds, 1},
    {"server/headMilliseconds", &ServerConfig::headMilliseconds, 1},
    {"server/maxConnections", &ServerConfig::maxConnections, 1},
    {"server/readTimeoutSeconds", &ServerConfig::readTimeoutSeconds, 1},
    {"server/writeTimeoutSeconds", &ServerConfig::writeTimeoutSeconds, 1},
    {"storage/uploadIdleSeconds", &ServerConfig::uploadIdleSeconds, 1},
    {"storage/uploadPoolKiB", &ServerConfig::uploadPoolKiB, 1},
    {"storage/uploadShareKiB", &ServerConfig::uploadShareKiB, 1},
    {"account/sessionIdleSeconds", &ServerConfig::sessionIdleSeconds, 1},
    {"account/requestWindowSeconds", &ServerConfig::requestWindowSeconds, 1},
    {"account/loginFailuresPerAccount", &ServerConfig::loginFailuresPerAccount, 1},
    {"account/loginFailuresPerAddress", &ServerConfig::loginFailuresPerAddress, 1},
    {"account/loginFailureWindowSeconds", &ServerConfig::loginFailureWindowSeconds, 1},
    {"account/codeFailuresPerHour", &ServerConfig::codeFailuresPerHour, 1},
    {"account/passwordIterations", &ServerConfig::passwordIterations, 1},
    {"feedback/perAddressPerHour", &ServerConfig::feedbackPerAddressPerHour, 1},
};

} // namespace

bool ServerConfig::load(const std::string& path, ServerConfig* config, std::string* error)
{
    const QString file = QString::fromStdString(path);
    // Checked up front so that a missing or unreadable file gets its own message instead of being
    // reported as a file without a salt.
    if (!QFileInfo(file).isReadable()) {
        if (error != nullptr) {
            *error = "cannot read configuration file " + path;
        }
        return false;
    }
    QSettings settings(file, QSettings::IniFormat);
    const QString salt = settings.value(QStringLiteral("server/signSalt")).toString();
    // A file QSettings cannot parse shows up here as a status other than NoError; an empty or
    // absent salt is refused as well.
    if (settings.status() != QSettings::NoError || salt.isEmpty()) {
        if (error != nullptr) {
            *error = "configuration file " + path + " holds no server/signSalt";
        }
        return false;
    }
    // From here on *config changes as load goes, so a later failure in the number loop returns
    // false with these fields already assigned.
    config->signSalt = salt.toStdString();
    bool isNumber = false;
    // An absent key or a value that is not a whole number leaves the current version code as it
    // is, without an error.
    const int newest = settings.value(QStringLiteral("upgrade/newestVersionCode")).toString().toInt(&isNumber);
    if (isNumber) {
        config->newestVersionCode = newest;
    }
    // Tested with contains() rather than for an empty value, so a key that is present but empty
    // clears the description.
    if (settings.contains(QStringLiteral("upgrade/description"))) {
        config->newestVersionDescription
            = settings.value(QStringLiteral("upgrade/description")).toString().toStdString();
    }
    // Unlike the pairs below, these three are overwritten even when absent: a missing key reads as
    // an empty string.
    config->storageBucket = settings.value(QStringLiteral("storage/bucket")).toString().toStdString();
    config->storageAccessKey = settings.value(QStringLiteral("storage/accessKey")).toString().toStdString();
    config->storageSecretKey = settings.value(QStringLiteral("storage/secretKey")).toString().toStdString();
    const QString noteAppId = settings.value(QStringLiteral("note/appId")).toString();
    const QString noteAppKey = settings.value(QStringLiteral("note/appKey")).toString();
    // Taken only as a pair: if either value is empty, both fields keep their previous values, so a
    // half-given pair never mixes with the defaults.
    if (!noteAppId.isEmpty() && !noteAppKey.isEmpty()) {
        config->noteAppId = noteAppId.toStdString();
        config->noteAppKey = noteAppKey.toStdString();
    }
    const QString translateAppId = settings.value(QStringLiteral("translate/appId")).toString();
    const QString translateSecret = settings.value(QStringLiteral("translate/secret")).toString();
    // Same pair rule as the note credentials: without both values the translation fields stay as
    // they were.
    if (!translateAppId.isEmpty() && !translateSecret.isEmpty()) {
        config->translateAppId = translateAppId.toStdString();
        config->translateSecret = translateSecret.toStdString();
    }
    // A limit or cost given wrongly is an error rather than silently the default: the file's owner meant another.
    for (const NumberSetting& setting : kNumberSettings) {
        const QString key = QString::fromLatin1(setting.key);
        // An absent key keeps the field's current value; only a key that is present is validated.
        if (!settings.contains(key)) {
            continue;
        }
        bool isNumber = false;
        // Example: " 8 " trims to "8" and is stored as 8, while "0", "-3", "8x" or a number beyond
        // int's range fail the check below.
        const int value = settings.value(key).toString().trimmed().toInt(&isNumber);
        if (!isNumber || value < setting.least) {
            if (error != nullptr) {
                *error = "configuration file " + path + ": " + setting.key + " must be a whole number of at least "
                    + std::to_string(setting.least);
            }
            return false;
        }
        // Writes into the member named by the row, e.g. workerThreads for "server/workerThreads".
        config->*setting.field = value;
    }
    return true;
}

bool ServerConfig::writeAppSettings(const std::string& path, const std::string& baseUrl, std::string* error) const
{
    // QSettings loads the existing file, so keys outside the "app" group, and keys in it that are
    // not set below, keep their values.
    QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("app"));
    settings.setValue(QStringLiteral("ApiBaseUrl"), QString::fromStdString(baseUrl));
    settings.setValue(QStringLiteral("ApiSignSalt"), QString::fromStdString(signSalt));
    // The server also plays the note service, with the application credentials it accepts.
    settings.setValue(QStringLiteral("NoteBaseUrl"), QString::fromStdString(baseUrl));
    settings.setValue(QStringLiteral("NoteAppId"), QString::fromStdString(noteAppId));
    settings.setValue(QStringLiteral("NoteAppKey"), QString::fromStdString(noteAppKey));
    // Upload keys are written only when both halves of the storage key are set; otherwise any
    // Upload keys already in the file stay untouched.
    if (!storageAccessKey.empty() && !storageSecretKey.empty()) {
        // The server itself is the upload host of the storage account.
        settings.setValue(QStringLiteral("UploadHost"), QString::fromStdString(baseUrl));
        settings.setValue(QStringLiteral("UploadBucket"), QString::fromStdString(storageBucket));
        settings.setValue(QStringLiteral("UploadAccessKey"), QString::fromStdString(storageAccessKey));
        settings.setValue(QStringLiteral("UploadSecretKey"), QString::fromStdString(storageSecretKey));
    }
    std::string base = baseUrl;
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    // Book files are offered under "/files/"; the store page is the server's own web site.
    settings.setValue(QStringLiteral("ResourceBaseUrl"), QString::fromStdString(base + "/files/"));
    settings.setValue(QStringLiteral("BookStoreUrl"), QString::fromStdString(base + "/"));
    settings.setValue(QStringLiteral("WeChatOpenHost"), QString::fromStdString(base));
    settings.setValue(QStringLiteral("WeChatAppId"), QString::fromStdString(weChatAppId));
    settings.setValue(QStringLiteral("WeChatRedirectUrl"), QString::fromStdString(base + "/wxLoginCallback"));
    // The server plays the translation API too; its credentials belong to the deployment and may be missing.
    settings.setValue(QStringLiteral("TranslateBaseUrl"), QString::fromStdString(base));
    if (!translateAppId.empty() && !translateSecret.empty()) {
        settings.setValue(QStringLiteral("TranslateAppId"), QString::fromStdString(translateAppId));
        settings.setValue(QStringLiteral("TranslateSecret"), QString::fromStdString(translateSecret));
    }
    settings.endGroup();
    // Writes to disk now, so that the file exists for the permission change and status() reflects
    // the write.
    settings.sync();
    // The file now holds the salt (and maybe the storage keys and the translation secret): readable by its owner
    // only.
    QFile::setPermissions(QString::fromStdString(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Checked after sync, when a file that could not be written reports an error status.
    if (settings.status() != QSettings::NoError) {
        if (error != nullptr) {
            *error = "cannot write app settings file " + path;
        }
        return false;
    }
    return true;
}
