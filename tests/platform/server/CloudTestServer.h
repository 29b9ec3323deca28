#ifndef READCORE_TESTS_PLATFORM_SERVER_CLOUDTESTSERVER_H
#define READCORE_TESTS_PLATFORM_SERVER_CLOUDTESTSERVER_H

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/server/LumivelServer.h"
#include "platform/server/ServerConfig.h"
#include "platform/server/ServerEndpoints.h"
#include "tests/support/TestFiles.h"

// The tests' throw-away signing salt and storage account: made up for the tests, valid nowhere else.
inline constexpr const char* kCloudTestSalt = "cloud-test-salt-Vq3Zr8Lm1Xw6Pk0Ny5Hs2";
inline constexpr const char* kTestBucket = "lumivel-test-bucket";
inline constexpr const char* kTestAccessKey = "TestAccess-4fK9qW2xLm7Zp1Vr8Nc3Bh6Jy0Dt5G";
inline constexpr const char* kTestSecretKey = "TestSecret_8Hq3Wv6Zr1Lp9Xm4Kc7Nb2Jd5Yt0F";

// lumivel-server in-process on 127.0.0.1 port 0 with every endpoint, the test salt and storage account, its state
// in memory, the stored objects in a temporary folder, and the recording of requests on.
class CloudTestServer
{
public:
    // `adjust` may change the configuration before the server starts.
    explicit CloudTestServer(const std::function<void(ServerConfig&)>& adjust = {})
        : m_server(makeConfig(m_objects.path(), adjust))
    {
        addServerEndpoints(m_server);
        std::string error;
        if (!m_server.start(0, &error)) {
            ADD_FAILURE() << "cannot start the stand-in server: " << error;
        }
    }

    LumivelServer& server() { return m_server; }
    std::string baseUrl() const { return m_server.baseUrl(); }
    // The folder of the stored objects.
    const TempFolder& objects() const { return m_objects; }
    // The bytes of a stored object; empty when there is none.
    std::string objectBytes(const std::string& key) const { return readWholeFile(m_objects.filePath(key)); }

private:
    static ServerConfig makeConfig(const std::string& objects, const std::function<void(ServerConfig&)>& adjust)
    {
        ServerConfig config;
        config.signSalt = kCloudTestSalt;
        config.storageBucket = kTestBucket;
        config.storageAccessKey = kTestAccessKey;
        config.storageSecretKey = kTestSecretKey;
        config.filesRoot = objects;
        config.recordRequests = true;
        if (adjust) {
            adjust(config);
        }
        return config;
    }

    TempFolder m_objects;
    LumivelServer m_server;
};

#endif // READCORE_TESTS_PLATFORM_SERVER_CLOUDTESTSERVER_H
