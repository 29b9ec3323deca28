#include "engine/foundation/css/CSSService.h"

#include <exception>
#include <vector>

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/StringUtil.h"
#include "engine/foundation/css/StyleSheetParser.h"
#include "engine/foundation/io/FSManager.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/io/FilePath.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xml/XMLParser.h"

CSSService::CSSService()
    : m_tag("CSSService ")
    , m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_parser(new StyleSheetParser())
{ }

CSSService::~CSSService() = default;

std::unique_ptr<StyleList> CSSService::parseFile(const std::string& path, StyleMap* styleMap, FontFaceMap* fontFaceMap)
{
    File file(path);
    const std::unique_ptr<InputStream> stream = file.inputStream();
    if (stream == nullptr) {
        return nullptr;
    }
    const std::string baseDirectory = archiveEntryDirectory(path);
    FontSourceMap fontSources;
    std::unique_ptr<StyleList> list = m_parser->parseStream(stream.get(), styleMap, &fontSources);
    if (list != nullptr) {
        resolvePaths(baseDirectory, fontSources, list.get(), fontFaceMap);
    }
    return list;
}

std::unique_ptr<StyleList> CSSService::parseString(const std::string& text, const std::string& baseDirectory,
                                                   StyleMap* styleMap, FontFaceMap* fontFaceMap)
{
    m_logger->info(m_tag, " parseString start 1");
    FontSourceMap fontSources;
    std::unique_ptr<StyleList> list = m_parser->parseStyleContent(text.data(), text.size(), styleMap, &fontSources);
    m_logger->info(m_tag, " parseString start 2");
    if (list != nullptr) {
        resolvePaths(baseDirectory, fontSources, list.get(), fontFaceMap);
    }
    return list;
}

void CSSService::resolvePaths(const std::string& baseDirectory, const FontSourceMap& fontSources, StyleList* list,
                              FontFaceMap* fontFaceMap)
{
    try {
        if (fontFaceMap != nullptr) {
            for (const auto& [family, source] : fontSources) {
                const std::vector<std::string> parts = splitString(source, "'", false);
                if (parts.size() != 3 || parts[1].empty()) {
                    continue;
                }
                // Decoded before it is resolved, so that an escaped ".." ("%2e%2e") is walked like a written one
                // and cannot lead out of the book.
                fontFaceMap->emplace(family, resolveRelativePath(baseDirectory, urlDecode(parts[1])));
            }
        }
        // Each style of this parse once: a style filed under several selectors must not be resolved twice.
        for (const std::unique_ptr<TextStyle>& style : *list) {
            if (!style->backgroundImage().empty()) {
                style->setBackgroundImage(resolveRelativePath(baseDirectory, style->backgroundImage()));
            }
        }
    } catch (const std::exception& e) {
        m_logger->error(m_tag, std::string("resolvePaths exception what : ") + e.what());
    }
}

std::string resolveRelativePath(const std::string& base, const std::string& href)
{
    const std::string separator = FSManager::getInstance()->pathDelimiter();

    // The root no href may leave, and the folder below it that ".." walks up: inside an archive the archive's
    // root ("book.epub?") and the member folder; a plain folder on disk is a root of its own (TXT chapters and
    // their style sheet live there, and an href must not reach the files around it).
    std::string root;
    std::string folder;
    if (splitArchiveMemberPath(base, &root, &folder)) {
        root = archiveMemberPath(root, std::string());
        // An href already written from the archive root: it repeats the base's member folder.
        const std::size_t lastSlash = href.rfind('/');
        if (lastSlash != std::string::npos && lastSlash > 0
            && folder.compare(0, std::string::npos, href, 0, lastSlash + 1) == 0) {
            return root + href;
        }
    } else {
        root = base;
    }

    // Every "..", wherever it stands, is one step up; what precedes it is dropped, so "../a" leaves "/a".
    std::size_t restStart = 0;
    std::size_t steps = 0;
    while (href.size() - restStart > 1) {
        const std::size_t dots = href.find("..", restStart);
        if (dots == std::string::npos) {
            break;
        }
        restStart = dots + 2;
        ++steps;
    }
    std::string rest = href.substr(restStart);

    std::size_t walked = 0;
    while (walked < steps && !folder.empty()) {
        const int slash = findLastOfAny(folder, separator);
        if (slash < 0) {
            // The first folder below the root: one more step reaches the root, as high as a path can go.
            folder.clear();
            ++walked;
            continue;
        }
        const bool onlyTrailingSeparator = static_cast<std::size_t>(slash) + 1 == folder.size();
        folder.resize(static_cast<std::size_t>(slash));
        if (!onlyTrailingSeparator) {
            ++walked;
        }
    }

    if (folder.empty() && !rest.empty() && rest[0] == '/') {
        rest.erase(0, 1);
    }
    return root + folder + rest;
}
