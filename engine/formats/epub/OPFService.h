#ifndef READCORE_ENGINE_FORMATS_EPUB_OPFSERVICE_H
#define READCORE_ENGINE_FORMATS_EPUB_OPFSERVICE_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/formats/epub/OPFReader.h"

class AppLogger;
class BookModel;

// Reads an EPUB package document (OPF) into the book model: the manifest (id -> href, media type -> hrefs),
// the spine as the reading order of content files (the model's htmlFileNames and htmlFileIndexMap, entry names
// inside the archive), the NCX the spine names, the navigation document
// the manifest marks and the guide's contents page; then parses the style sheets of
// the manifest into the model's style file cache.
//
// Hrefs of the manifest are percent-decoded and resolved against the OPF's folder. Every spine item counts
// (linear="no" included); an item the manifest lacks is skipped, an item listed twice appears twice (the index
// map keeps its first index). A spine item that is no XHTML (an image, a foreign type) is read through its
// manifest fallback chain until an XHTML item comes. A spine item without XHTML content, or whose file the
// archive lacks, is left out (logged as a warning), so that the rest of the book can be read. Tags are lower-cased and
// matched bare or in the OPF namespace.
//
// Lifetime: made for one preparation of a book (init, handleCss, then the two results read). Log tag
// "BookParser". Thread-safety: runs on the thread that prepares the book, before pagination starts; the book
// model is borrowed and must outlive the service.
class OPFService : public OPFReader
{
public:
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kOpfUnreadable = 401;
    static constexpr int32_t kCssFailed = -1;
    // The most sheets read for "@import" rules beyond the manifest's.
    static constexpr std::size_t kMaxImportedSheets = 256;

    // `opfPath`: full member path of the OPF ("/b/a.epub?OEBPS/content.opf").
    OPFService(const std::string& opfPath, BookModel* bookModel);

    // Reads the OPF: 0, or 401 when it cannot be read (no stream, does not open, a prolog that is not UTF-8, an
    // exception). Malformed XML counts as read: the elements before the fault stand.
    int32_t init();
    // Parses every "text/css" item of the manifest, in manifest order, into the model's style file cache (keyed
    // by the sheet's resolved path; the first map of a path stays) and font-face map; the model owns the styles.
    // The sheets their "@import" rules name are read too, when not read already (at most kMaxImportedSheets more),
    // and each sheet's imports are kept in the model (getStyleFileImports()); those the manifest does not list are
    // named in getImportOnlyStyleFiles().
    // 0, or -1 when an exception ended it. A sheet that cannot be opened is passed over.
    int32_t handleCss();

    // The NCX's entry name from the spine's "toc"; empty when none.
    const std::string& getNcxEntryName() const { return ncxEntryName; }
    // The entry name of the first manifest item whose properties list "nav" (the EPUB 3 navigation document);
    // empty when none.
    const std::string& getNavEntryName() const { return navEntryName; }
    // The href of the guide reference of type "toc", exactly as written; empty when none.
    const std::string& getGuideTocHref() const { return guideTocHref; }
    // The entry names of the spine's documents that the archive lacks, in spine order (they are left out of
    // the model's content files).
    const std::vector<std::string>& getMissingSpineEntries() const { return missingSpineEntries; }
    // True when init() met the package element (bare or in the OPF namespace): a document read without one (no
    // XML at all, or another kind of document) is no package, though init() counts it as read.
    bool hasPackageElement() const { return packageElement; }

    // True when `tag` equals `name`, or is `name` in the OPF namespace by the declarations in force.
    bool isOpfTag(const std::string& name, const std::string& tag) const;

    void startElementHandler(const char* tag, const char** attributes) override;
    void endElementHandler(const char* tag) override;

private:
    enum State { kTop = 0, kManifest = 1, kSpine = 2, kGuide = 3, kTour = 4 };

    void handleStart(const std::string& tag, const char** attributes);
    // The entry name of `href` resolved against the OPF's folder; empty when it names no member.
    std::string entryNameOf(const std::string& href) const;
    // The manifest id of the content a spine item `idref` is read from: the item itself when the XHTML reader
    // can page it, else the first such item along its fallback chain; without one, the first SVG document
    // (image/svg+xml) along the chain, which is shown as a picture page. Empty for an unknown id (silently) and
    // for a chain without XHTML or SVG content (with a warning).
    std::string readableItem(const std::string& idref) const;

    AppLogger* const m_logger; // process-wide, not owned
    const std::string m_tag;
    BookModel* const m_bookModel; // borrowed
    std::vector<std::string>* const htmlFileNames;
    std::map<std::string, int32_t>* const htmlFileIndexMap;
    const std::string opfPath;
    const std::string filePrefix; // the OPF's folder, ending in "/" or "?"
    int32_t state = kTop;
    bool packageElement = false;
    std::map<std::string, std::string> idHrefMap;
    // Manifest id -> its media type and its fallback id (the first item of an id wins, as for idHrefMap).
    std::map<std::string, std::string> idMediaTypeMap;
    std::map<std::string, std::string> idFallbackMap;
    std::map<std::string, std::vector<std::string>> mediaTypeHrefs;
    std::string ncxEntryName;
    std::string navEntryName;
    std::string guideTocHref;
    std::vector<std::string> missingSpineEntries;
};

#endif // READCORE_ENGINE_FORMATS_EPUB_OPFSERVICE_H
