#ifndef READCORE_ENGINE_QT_PLATFORMSINGLETONS_H
#define READCORE_ENGINE_QT_PLATFORMSINGLETONS_H

// Installs the engine's two process-wide objects of the Qt side: the log producer QTLogProducter (with its
// QTLog) and the file-system manager QTFSManager. Run once from main(), before the main window and before any
// engine object exists; calling it again changes nothing. Neither object is ever replaced or destroyed.
// Thread-safety: safe to call from any thread, though main() is the only caller.
void initPlatformSingletons();

#endif // READCORE_ENGINE_QT_PLATFORMSINGLETONS_H
