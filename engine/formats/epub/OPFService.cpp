/*
 * Builds the reading order and resource lists of an EPUB from its OPF package, then parses its
 * style sheets into the BookModel. init() runs the namespace-aware parse. handleStart switches on
 * `state`, which a section's start tag sets and only that section's end tag returns to kTop. The
 * spine is resolved against the manifest maps filled earlier, so a spine that comes before the
 * manifest finds none of its items. handleCss, run after init(), reads the "text/css" hrefs the
 * manifest collected.
 */
#include "engine/formats/epub/OPFService.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <set>
#include <utility>

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/MutexLock.h"
#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/css/CSSService.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/io/FilePath.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/TextStyle.h"

namespace {

// Whether a manifest item's properties (a white-space separated list) hold "nav".
bool hasNavProperty(const std::string& properties)
{
    // Each blank-separated token is compared whole: for "cover-image nav" the tokens end at 11 and
    // at the size 15, and the second matches, while "navigation" would not. Repeated blanks give
    // empty tokens that never match; the loop ends once start passes the size.
    std::size_t start = 0;
    while (start <= properties.size()) {
        const std::size_t end = std::min(properties.find_first_of(" \t\r\n", start), properties.size());
        if (properties.compare(start, end - start, "nav") == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

OPFService::OPFService(const std::string& opfPath, BookModel* bookModel)
    : m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_tag("BookParser")
    , m_bookModel(bookModel)
    , htmlFileNames(&bookModel->getHtmlFileNames())
    , htmlFileIndexMap(&bookModel->getHtmlFileIndexMap())
    , opfPath(opfPath)
    , filePrefix(archiveEntryDirectory(opfPath))
{
    m_logger->info(m_tag, "this->filePrefix : " + filePrefix);
}

bool OPFService::isOpfTag(const std::string& name, const std::string& tag) const
{
    return tag == name || testTag(kOpfNamespace, name, tag);
}

int32_t OPFService::init()
{
    // The NCX and nav names, the section state and the package flag start fresh for this parse.
    ncxEntryName.clear();
    navEntryName.clear();
    state = kTop;
    packageElement = false;
    try {
        // The File is made inside the try, so an exception from opening or parsing also ends as
        // kOpfUnreadable.
        const File file(opfPath);
        return readDocument(file) ? kOk : kOpfUnreadable;
    } catch (const std::exception& e) {
        m_logger->warn(m_tag, std::string("OPFService::init loadHtml exception what : ") + e.what());
        return kOpfUnreadable;
    }
}

std::string OPFService::entryNameOf(const std::string& href) const
{
    return getArchiveEntryName(resolveRelativePath(filePrefix, href));
}

std::string OPFService::readableItem(const std::string& idref) const
{
    // Media types the XHTML reader pages; an item without one is taken as XHTML, as older packages write it.
    const auto readable = [](const std::string& mediaType) {
        return mediaType.empty() || mediaType == "application/xhtml+xml" || mediaType == "text/html"
            || mediaType == "text/x-oeb1-document";
    };
    if (idHrefMap.find(idref) == idHrefMap.end()) {
        return std::string();
    }
    // visited ends a fallback loop: for a -> b -> a the walk stops when a comes again. Example:
    // "img" (image/png, fallback "s") leads to "s" (image/svg+xml, fallback "x"), then to "x"
    // (application/xhtml+xml), which is returned; without "x", "s" is.
    std::set<std::string> visited;
    std::string id = idref;
    std::string picture; // the first SVG document along the chain
    while (idHrefMap.find(id) != idHrefMap.end() && visited.insert(id).second) {
        // .at() finds an entry, since the manifest branch fills both maps whenever it adds an id
        // to idHrefMap; an empty or unknown fallback names no item and ends the loop.
        const std::string& mediaType = idMediaTypeMap.at(id);
        if (readable(mediaType)) {
            return id;
        }
        if (picture.empty() && mediaType == "image/svg+xml") {
            picture = id;
        }
        id = idFallbackMap.at(id);
    }
    if (!picture.empty()) {
        // Shown as a picture page.
        return picture;
    }
    m_logger->warn(m_tag, "OPFService spine item without XHTML content : " + idref);
    return std::string();
}

void OPFService::startElementHandler(const char* tag, const char** attributes)
{
    if (tag == nullptr) {
        return;
    }
    try {
        // An exception from one element is logged and swallowed, so the parse goes on with the
        // next element.
        handleStart(UnicodeUtil::toLower(tag), attributes);
    } catch (const std::exception& e) {
        const char* what = e.what();
        m_logger->info(m_tag,
                       std::string("exception startElementHandler READ_SPINE  : ")
                           + (what != nullptr && what[0] != '\0' ? what : "Unknown exception"));
    }
}

void OPFService::handleStart(const std::string& tag, const char** attributes)
{
    switch (state) {
    case kTop:
        if (isOpfTag("package", tag)) {
            packageElement = true;
        } else if (isOpfTag("manifest", tag)) {
            state = kManifest;
        } else if (isOpfTag("spine", tag)) {
            const char* toc = attributeValue(attributes, "toc");
            if (toc != nullptr) {
                // The toc id is looked up in the manifest read so far; an id it lacks, or an href
                // naming no member, keeps ncxEntryName empty.
                const auto item = idHrefMap.find(toc);
                if (item != idHrefMap.end()) {
                    const std::string entry = entryNameOf(item->second);
                    if (!entry.empty()) {
                        ncxEntryName = entry;
                    }
                }
            }
            state = kSpine;
        } else if (isOpfTag("guide", tag)) {
            state = kGuide;
        } else if (isOpfTag("tour", tag)) {
            state = kTour;
        }
        break;
    case kManifest:
        if (isOpfTag("item", tag)) {
            const char* href = attributeValue(attributes, "href");
            if (href == nullptr) {
                break;
            }
            // The decoded, dot-free form is what every later lookup and path resolution works on.
            const std::string decoded = withoutDotSegments(urlDecode(href));
            const char* mediaType = attributeValue(attributes, "media-type");
            if (const char* id = attributeValue(attributes, "id")) {
                // The first item of an id wins, and the three id maps are filled together.
                if (idHrefMap.emplace(id, decoded).second) {
                    const char* fallback = attributeValue(attributes, "fallback");
                    idMediaTypeMap.emplace(id, mediaType != nullptr ? mediaType : "");
                    idFallbackMap.emplace(id, fallback != nullptr ? fallback : "");
                }
            }
            // Items without an id are still collected by media type, so handleCss reads their
            // sheets too.
            if (mediaType != nullptr) {
                mediaTypeHrefs[mediaType].push_back(decoded);
            }
            const char* properties = attributeValue(attributes, "properties");
            if (properties != nullptr && navEntryName.empty() && hasNavProperty(properties)) {
                navEntryName = entryNameOf(decoded);
            }
        }
        break;
    case kSpine:
        if (isOpfTag("itemref", tag)) {
            const char* idref = attributeValue(attributes, "idref");
            if (idref == nullptr) {
                break;
            }
            const std::string id = readableItem(idref);
            const auto item = id.empty() ? idHrefMap.end() : idHrefMap.find(id);
            // Skipped: an unknown idref, a chain with no readable item, or an item with an empty
            // href.
            if (item == idHrefMap.end() || item->second.empty()) {
                break;
            }
            const std::string path = resolveRelativePath(filePrefix, item->second);
            const std::string entry = getArchiveEntryName(path);
            if (entry.empty()) {
                break;
            }
            // A block whose file the archive lacks could only fail every parse: the book is read without it.
            if (!File(path).exists()) {
                m_logger->warn(m_tag, "OPFService spine item missing from the archive : " + path);
                missingSpineEntries.push_back(entry);
                break;
            }
            htmlFileNames->push_back(entry);
            // The index is the position in htmlFileNames, so skipped items leave no gaps: a third
            // pushed entry gets 2. For an entry listed twice, emplace keeps its first index while
            // the name list holds both.
            htmlFileIndexMap->emplace(entry, static_cast<int32_t>(htmlFileNames->size() - 1));
        }
        break;
    case kGuide:
        if (isOpfTag("reference", tag)) {
            const char* type = attributeValue(attributes, "type");
            const char* href = attributeValue(attributes, "href");
            if (type != nullptr && href != nullptr && std::string(type) == "toc") {
                guideTocHref = href;
            }
        }
        break;
    default:
        break;
    }
}

void OPFService::endElementHandler(const char* tag)
{
    if (tag == nullptr) {
        return;
    }
    const std::string lower = UnicodeUtil::toLower(tag);
    // Only the closing tag of the section in force returns to kTop; end tags of children such as
    // item or itemref change nothing.
    if ((state == kManifest && isOpfTag("manifest", lower)) || (state == kSpine && isOpfTag("spine", lower))
        || (state == kGuide && isOpfTag("guide", lower)) || (state == kTour && isOpfTag("tour", lower))) {
        state = kTop;
    }
}

int32_t OPFService::handleCss()
{
    try {
        const auto sheets = mediaTypeHrefs.find("text/css");
        if (sheets == mediaTypeHrefs.end()) {
            return kOk;
        }
        CSSService cssService;
        // The manifest's sheets, then the sheets they import (from the archive only, each once; one that does not
        // open is passed over, an import loop ends at a sheet read already).
        std::vector<std::string> paths;
        // named holds every queued path, so an import met twice, or a loop of imports, is queued
        // once; manifest hrefs are all queued, even when listed twice.
        std::set<std::string> named;
        for (const std::string& href : sheets->second) {
            paths.push_back(resolveRelativePath(filePrefix, href));
            named.insert(paths.back());
        }
        // Example: 3 manifest sheets allow at most 259 queued paths.
        const std::size_t maxSheets = paths.size() + kMaxImportedSheets;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            // An index loop and a copy, because imports push onto paths while it runs and a
            // reallocation would leave an iterator or reference dangling.
            const std::string path = paths[i];
            StyleMap styleMap;
            std::unique_ptr<StyleList> list;
            std::vector<std::string> imports;
            {
                // Parsing writes the model's font-face map, so it runs under the model's font
                // mutex.
                MutexLock lock(m_bookModel->getFontMutex());
                list = cssService.parseFile(path, &styleMap, &m_bookModel->getFontFaceMap(), &imports);
            }
            if (!list) {
                continue;
            }
            for (const std::string& imported : imports) {
                if (paths.size() < maxSheets && named.insert(imported).second) {
                    // Imported paths are queued as parseFile returns them, without being resolved
                    // here.
                    paths.push_back(imported);
                }
            }
            if (!imports.empty()) {
                m_bookModel->getStyleFileImports().emplace(path, std::move(imports));
            }
            for (const std::unique_ptr<TextStyle>& style : *list) {
                if (style) {
                    style->setStyleSheetFlag(1);
                }
            }
            m_bookModel->getStyleFileVectorForRelease().push_back(std::move(list));
            // A path parsed again keeps its first map; a sheet is import-only when its first map
            // comes from an index past the manifest's entries.
            if (m_bookModel->getStyleFileCache().emplace(path, std::move(styleMap)).second
                && i >= sheets->second.size()) {
                m_bookModel->getImportOnlyStyleFiles().insert(path);
            }
        }
        return kOk;
    } catch (const std::exception& e) {
        m_logger->warn(m_tag, std::string("handleCss exception what : ") + e.what());
        return kCssFailed;
    }
}
