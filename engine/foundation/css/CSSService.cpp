#include "engine/foundation/css/CSSService.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string_view>
#include <vector>

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/StringUtil.h"
#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/css/StyleSheetParser.h"
#include "engine/foundation/io/FSManager.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/io/FilePath.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xml/XMLParser.h"

namespace {

bool isCssSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

void appendUtf8(std::string* text, uint32_t code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        code = 0xFFFD;
    }
    UnicodeUtil::appendUtf8(text, code);
}

// Reads the CSS escape after the backslash at text[*at] into *out and moves *at past it: up to six hex digits
// and one blank after them give a code point, any other character stands for itself.
void readEscape(const std::string& text, std::size_t* at, std::string* out)
{
    std::size_t i = *at + 1;
    if (i >= text.size()) {
        *at = i;
        return;
    }
    if (hexDigitValue(text[i]) < 0) {
        out->push_back(text[i]);
        *at = i + 1;
        return;
    }
    const uint32_t code = readHexNumber(text, &i, 6);
    if (i < text.size() && isCssSpace(text[i])) {
        ++i;
    }
    appendUtf8(out, code);
    *at = i;
}

// Moves *at to the comma that ends the current source (or the end), passing over quoted text and parentheses.
void skipToNextSource(const std::string& text, std::size_t* at)
{
    int depth = 0;
    char quote = 0;
    for (std::size_t i = *at; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            ++i;
        } else if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            depth = depth > 0 ? depth - 1 : 0;
        } else if (c == ',' && depth == 0) {
            *at = i;
            return;
        }
    }
    *at = text.size();
}

// The address of the url() starting at text[*at] ("url(" already matched), CSS escapes undone, quoted or not.
// Empty when the url() is not closed. Moves *at past the closing parenthesis.
std::string readUrl(const std::string& text, std::size_t* at)
{
    std::size_t i = *at + 4;
    while (i < text.size() && isCssSpace(text[i])) {
        ++i;
    }
    std::string address;
    if (i < text.size() && (text[i] == '\'' || text[i] == '"')) {
        const char quote = text[i++];
        while (i < text.size() && text[i] != quote) {
            if (text[i] == '\\') {
                readEscape(text, &i, &address);
            } else {
                address.push_back(text[i++]);
            }
        }
        ++i; // the closing quote
    } else {
        while (i < text.size() && text[i] != ')' && !isCssSpace(text[i])) {
            if (text[i] == '\\') {
                readEscape(text, &i, &address);
            } else {
                address.push_back(text[i++]);
            }
        }
    }
    while (i < text.size() && isCssSpace(text[i])) {
        ++i;
    }
    if (i >= text.size() || text[i] != ')') {
        *at = text.size();
        return std::string();
    }
    *at = i + 1;
    return address;
}

// True for an address that names a scheme ("http:", "data:", "file:", a drive "C:"): never a file of the book.
bool hasScheme(const std::string& address)
{
    const std::size_t colon = address.find(':');
    return colon != std::string::npos && address.find_first_of("/\\") > colon;
}

} // namespace

CSSService::CSSService()
    : m_tag("CSSService ")
    , m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_parser(new StyleSheetParser())
{ }

CSSService::~CSSService() = default;

std::unique_ptr<StyleList> CSSService::parseFile(const std::string& path, StyleMap* styleMap, FontFaceMap* fontFaceMap,
                                                 std::vector<std::string>* importPaths)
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
        resolveImports(baseDirectory, importPaths);
    }
    return list;
}

std::unique_ptr<StyleList> CSSService::parseString(const std::string& text, const std::string& baseDirectory,
                                                   StyleMap* styleMap, FontFaceMap* fontFaceMap,
                                                   std::vector<std::string>* importPaths)
{
    m_logger->info(m_tag, " parseString start 1");
    FontSourceMap fontSources;
    std::unique_ptr<StyleList> list = m_parser->parseStyleContent(text.data(), text.size(), styleMap, &fontSources);
    m_logger->info(m_tag, " parseString start 2");
    if (list != nullptr) {
        resolvePaths(baseDirectory, fontSources, list.get(), fontFaceMap);
        resolveImports(baseDirectory, importPaths);
    }
    return list;
}

void CSSService::resolvePaths(const std::string& baseDirectory, const FontSourceMap& fontSources, StyleList* list,
                              FontFaceMap* fontFaceMap)
{
    try {
        if (fontFaceMap != nullptr) {
            for (const auto& [family, source] : fontSources) {
                const std::string path = chooseFontFile(baseDirectory, fontFileAddresses(source));
                if (!path.empty()) {
                    fontFaceMap->emplace(family, path);
                }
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

void CSSService::resolveImports(const std::string& baseDirectory, std::vector<std::string>* importPaths)
{
    if (importPaths == nullptr) {
        return;
    }
    importPaths->clear();
    try {
        for (const std::string& address : m_parser->lastImports()) {
            // The fragment and query name no part of the file; an address with a scheme is never a file of the book.
            const std::string file = withoutDotSegments(address.substr(0, address.find_first_of("#?")));
            if (!file.empty() && !hasScheme(file)) {
                importPaths->push_back(resolveRelativePath(baseDirectory, file));
            }
        }
    } catch (const std::exception& e) {
        m_logger->error(m_tag, std::string("resolveImports exception what : ") + e.what());
    }
}

std::vector<std::string> CSSService::fontFileAddresses(const std::string& source)
{
    std::vector<std::string> addresses;
    std::size_t at = 0;
    while (at < source.size()) {
        while (at < source.size() && (isCssSpace(source[at]) || source[at] == ',')) {
            ++at;
        }
        if (source.size() - at >= 4 && UnicodeUtil::toLower(source.substr(at, 4)) == "url(") {
            std::string address = readUrl(source, &at);
            // The fragment and query name no part of the file.
            const std::size_t cut = address.find_first_of("#?");
            if (cut != std::string::npos) {
                address.erase(cut);
            }
            // Decoded before it is resolved, so that an escaped ".." ("%2e%2e") is walked like a written one
            // and cannot lead out of the book.
            address = urlDecode(address);
            if (!address.empty() && !hasScheme(address)) {
                addresses.push_back(std::move(address));
            }
        }
        skipToNextSource(source, &at);
    }
    return addresses;
}

std::string CSSService::chooseFontFile(const std::string& baseDirectory, const std::vector<std::string>& addresses)
{
    if (addresses.empty()) {
        return std::string();
    }
    const std::string first = resolveRelativePath(baseDirectory, addresses[0]);
    if (addresses.size() == 1) {
        return first;
    }
    for (const std::string& address : addresses) {
        const std::string path = resolveRelativePath(baseDirectory, address);
        if (File(path).exists()) {
            return path;
        }
    }
    return first;
}

std::string withoutDotSegments(std::string address)
{
    while (address.compare(0, 2, "./") == 0) {
        address.erase(0, 2);
    }
    for (std::size_t at = address.find("/./"); at != std::string::npos; at = address.find("/./", at)) {
        address.erase(at, 2);
    }
    return address;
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
