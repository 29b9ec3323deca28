#ifndef READCORE_PLATFORM_SERVER_SERVERENDPOINTS_H
#define READCORE_PLATFORM_SERVER_SERVERENDPOINTS_H

class LumivelServer;

// Registers every endpoint the stand-in server offers. Each family of requests (accounts, books, categories,
// notes, ...) adds one function `add<Family>Endpoints(LumivelServer&)` in a source file of its own and calls it
// from here; inside it, one addApiEndpoint or addPlainEndpoint call per path.
void addServerEndpoints(LumivelServer& server);

#endif // READCORE_PLATFORM_SERVER_SERVERENDPOINTS_H
