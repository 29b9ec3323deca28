#ifndef READCORE_ENGINE_FORMATS_CLIENT_CLIENTSERVICE_H
#define READCORE_ENGINE_FORMATS_CLIENT_CLIENTSERVICE_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/foundation/css/StyleContainers.h"
#include "engine/foundation/text/PageAddress.h"

class LocalService;
class Times;
struct ReadAreaConfig;

// The reader as the engine sees it: cache locations, layout settings, fonts, the two pagination callbacks and
// factories for the other services. The reader side implements it, one per open book; the engine keeps a
// pointer without owning it, and the object outlives the engine objects of its book.
// Thread-safety: called from the parse task's thread and from both pagination threads; each operation says
// where it runs. Texts are UTF-8.
class ClientService
{
public:
    ClientService() = default;
    virtual ~ClientService() = default;
    ClientService(const ClientService&) = delete;
    ClientService& operator=(const ClientService&) = delete;

    // Loads each font file of `fontFaces` (CSS family -> font path inside the book archive) that
    // `registeredFonts` lacks into the platform, and records there the family name the platform registered it
    // under. Called once the book's style sheets are parsed, on either pagination thread; the caller holds the
    // book model's font mutex, which guards both maps, for the whole call.
    virtual void loadBookFonts(FontFaceMap& fontFaces, std::map<std::string, std::string>& registeredFonts) = 0;

    // The pages around the target page exist; the reader may prepare and show `page`. At most once per parse, on
    // the parse's own thread, where the forward direction runs (beside the backward thread), while pagination
    // goes on, possibly in the middle of a content file: what the book model shows then of that file (its first
    // pages, complete paragraphs and the readable part of its block file) is complete. Must return at once.
    virtual void finishPart(const PageAddress& page) = 0;

    // The whole parse succeeded and its pages are numbered (`code` is always 0). On the parse's own thread.
    virtual void finishParse(int32_t code) = 0;

    // The book's cache folder, ending with a path delimiter; block cache files and TXT chapter files are written
    // directly below it.
    virtual std::string getCachePath() = 0;

    // Full path of the book's paragraph cache file.
    virtual std::string getParagraphCachePath() = 0;

    // A new platform service, owned by the caller; the engine makes one per pagination direction.
    virtual std::unique_ptr<LocalService> createLocalService() = 0;
    // True when the reader's settings the last createLocalService() measured with (its fonts) have changed since:
    // the local services measure in what the reader no longer lays out in, and the parse makes them again. Asked at
    // the start of every parse, on the parse's own thread, before a pagination thread starts. By default false.
    virtual bool localServicesOutdated() { return false; }

    // The reader's layout settings, never null. The record belongs to the reader side and stays valid while the
    // book is open; it does not change while a parse runs. The engine reads its values at the start of a parse.
    virtual const ReadAreaConfig* getReadAreaConfig() = 0;

    // The file name of `path` without folder and extension.
    virtual std::string getFileBaseName(const std::string& path) = 0;

    // True before the backward pagination thread starts, false after it has been joined.
    virtual void setThreadsRunning(bool running) = 0;

    // A new clock, owned by the caller.
    virtual std::unique_ptr<Times> createTimes() = 0;
};

#endif // READCORE_ENGINE_FORMATS_CLIENT_CLIENTSERVICE_H
