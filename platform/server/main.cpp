// lumivel-server: the local stand-in of the product's web services.
//
//   lumivel-server --config FILE [--port N] [--data DIR] [--app-settings FILE] [--sms-outbox FILE]
//
// --config        INI file holding server/signSalt (required), the storage account the server is the upload
//                 host for (storage/bucket, storage/accessKey, storage/secretKey; without them uploads are
//                 refused) and the translation API's credentials (translate/appId, 17 digits, and
//                 translate/secret, 20 letters and digits; without them every translation is refused), and
//                 optionally the workers, timeouts, idle times, limits and password cost that ServerConfig::load
//                 lists. Keep it private to the user.
// --port          port on 127.0.0.1; 0 (the default) picks a free one. The chosen port is printed.
// --data          folder of the server's state (made private to its owner, 0700): the database "server.db"
//                 (0600), the downloadable "files/" and the text-message outbox "sms-outbox.txt" below it;
//                 without it the state lives in memory, no files are offered and verification codes go nowhere
//                 (unless --sms-outbox names a file).
// --app-settings  the app's INI settings file: the server writes the API base address and the signing salt into
//                 its "app" group, the upload host (itself) with the storage account, and the translation API
//                 (itself) with its credentials, so that the app started next talks to this server.
// --sms-outbox    the file that receives the verification codes, the stand-in of text messages (one line per
//                 code: time, country code, phone, code); readable by its owner only.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QDir>
#include <sys/stat.h>

#include "platform/server/LumivelServer.h"
#include "platform/server/ServerConfig.h"
#include "platform/server/ServerEndpoints.h"

namespace {

int usage(const char* message)
{
    std::fprintf(stderr, "lumivel-server: %s\n", message);
    std::fprintf(stderr,
                 "usage: lumivel-server --config FILE [--port N] [--data DIR] [--app-settings FILE] "
                 "[--sms-outbox FILE]\n");
    return 2;
}

bool parsePort(const std::string& text, int* port)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 65535) {
        return false;
    }
    *port = static_cast<int>(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string configPath;
    std::string dataDir;
    std::string appSettingsPath;
    std::string outboxPath;
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            return usage(("missing value after " + option).c_str());
        }
        const std::string value = argv[++i];
        if (option == "--config") {
            configPath = value;
        } else if (option == "--port") {
            if (!parsePort(value, &port)) {
                return usage("--port needs a number from 0 to 65535");
            }
        } else if (option == "--data") {
            dataDir = value;
        } else if (option == "--app-settings") {
            appSettingsPath = value;
        } else if (option == "--sms-outbox") {
            outboxPath = value;
        } else {
            return usage(("unknown option " + option).c_str());
        }
    }
    if (configPath.empty()) {
        return usage("--config is required");
    }

    ServerConfig config;
    std::string error;
    if (!ServerConfig::load(configPath, &config, &error)) {
        std::fprintf(stderr, "lumivel-server: %s\n", error.c_str());
        return 1;
    }
    if (!dataDir.empty()) {
        const QString files = QDir(QString::fromStdString(dataDir)).filePath(QStringLiteral("files"));
        if (!QDir().mkpath(files)) {
            std::fprintf(stderr, "lumivel-server: cannot create %s\n", files.toLocal8Bit().constData());
            return 1;
        }
        // The folder holds the database (sessions, live codes) and the outbox: its owner's only.
        if (::chmod(dataDir.c_str(), 0700) != 0) {
            std::fprintf(stderr, "lumivel-server: cannot make %s private\n", dataDir.c_str());
            return 1;
        }
        config.databasePath = QDir(QString::fromStdString(dataDir)).filePath(QStringLiteral("server.db")).toStdString();
        config.filesRoot = files.toStdString();
        config.smsOutboxPath
            = QDir(QString::fromStdString(dataDir)).filePath(QStringLiteral("sms-outbox.txt")).toStdString();
    }
    if (!outboxPath.empty()) {
        config.smsOutboxPath = outboxPath;
    }

    // Block the stop signals before any thread starts, so that only the sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    LumivelServer server(config);
    addServerEndpoints(server);
    if (!server.start(port, &error)) {
        std::fprintf(stderr, "lumivel-server: %s\n", error.c_str());
        return 1;
    }
    if (!appSettingsPath.empty() && !config.writeAppSettings(appSettingsPath, server.baseUrl(), &error)) {
        std::fprintf(stderr, "lumivel-server: %s\n", error.c_str());
        return 1;
    }
    std::printf("lumivel-server listening on %s port %d\n", server.baseUrl().c_str(), server.port());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}
