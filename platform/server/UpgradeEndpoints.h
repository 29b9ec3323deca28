#ifndef READCORE_PLATFORM_SERVER_UPGRADEENDPOINTS_H
#define READCORE_PLATFORM_SERVER_UPGRADEENDPOINTS_H

class LumivelServer;

// The upgrade check of the stand-in server: "/api/appupgrade/v1/check" takes the signed envelope without a token,
// {"commonData": {...}, "param": {"data": "<the app's version code in decimal>"}}, and compares that code with the
// newest version code the server knows (ServerConfig::newestVersionCode). The reply's "data" is
// {"hasNewVersion": newest > sent, "description": ServerConfig::newestVersionDescription when there is a newer
// version, else ""}. A "data" that is not a whole decimal number answers 903.
void addUpgradeEndpoints(LumivelServer& server);

#endif // READCORE_PLATFORM_SERVER_UPGRADEENDPOINTS_H
