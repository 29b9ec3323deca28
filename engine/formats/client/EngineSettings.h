#ifndef READCORE_ENGINE_FORMATS_CLIENT_ENGINESETTINGS_H
#define READCORE_ENGINE_FORMATS_CLIENT_ENGINESETTINGS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/text/TxtParseConfig.h"

// The engine's process-wide settings: the line-break punctuation lists, the TXT chapter words and the layout
// trace. The reader sets them before it parses a book; every parse takes the snapshot in force when it starts.
//
// Thread-safety: each snapshot is immutable. The setters build a new snapshot from the current one and swap it
// in under a process-wide mutex, so a parse that already holds a snapshot never sees a list change under it, and
// setters may run on any thread at any time. Snapshots are shared: hold the handle as long as it is used.
struct EngineSettings
{
    // Characters (one UTF-8 character each) that may not begin a line, and that may not end a line.
    std::vector<std::string> noLineStartChars;
    std::vector<std::string> noLineEndChars;
    // The words of TXT chapter titles.
    TxtParseConfig txtParseConfig;
    // The layout trace: lines of block traceBlockIndex, paragraphs [traceParagraphFrom, traceParagraphTo), are
    // logged; traceVerbose 1 adds a line per character. The trace is off while no block matches.
    int32_t traceBlockIndex = -1;
    int32_t traceParagraphFrom = -1;
    int32_t traceParagraphTo = -1;
    int32_t traceVerbose = 1;

    // The snapshot in force; never null.
    static std::shared_ptr<const EngineSettings> current();

    // Replace the two punctuation lists (noLineStart first).
    static void setLineBreakPunctuation(const std::vector<std::string>& noLineStart,
                                        const std::vector<std::string>& noLineEnd);
    // Replaces the TXT chapter words (the lists are replaced, not extended).
    static void setTxtParseConfig(const std::string& firstWord, const std::vector<std::string>& measureWords,
                                  const std::vector<std::string>& startsWithWords);
    // Replaces the trace settings.
    static void setDebugTrace(int32_t block, int32_t from, int32_t to, int32_t verbose);
};

#endif // READCORE_ENGINE_FORMATS_CLIENT_ENGINESETTINGS_H
