#include "engine/qt/PlatformSingletons.h"

#include "engine/qt/QTFSManager.h"
#include "engine/qt/QTLogProducter.h"

void initPlatformSingletons()
{
    // The logger first: the file-system manager's streams fetch it when they are made.
    static_cast<void>(QTLogProducter::install());
    static_cast<void>(QTFSManager::install());
}
