#include "platform/server/ServerEndpoints.h"

#include "platform/server/AccountEndpoints.h"
#include "platform/server/BookEndpoints.h"
#include "platform/server/CategoryEndpoints.h"
#include "platform/server/LumivelServer.h"
#include "platform/server/NoteEndpoints.h"
#include "platform/server/StorageEndpoints.h"
#include "platform/server/TranslateEndpoints.h"
#include "platform/server/UpgradeEndpoints.h"
#include "platform/server/WeChatEndpoints.h"

void addServerEndpoints(LumivelServer& server)
{
    // The envelope, signature and token checks and the "/files/" downloads are built into LumivelServer; the
    // request families register their paths here.
    addAccountEndpoints(server);
    addBookEndpoints(server);
    addNoteEndpoints(server);
    addCategoryEndpoints(server);
    addStorageEndpoints(server);
    addTranslateEndpoints(server);
    addUpgradeEndpoints(server);
    addWeChatEndpoints(server);
}
