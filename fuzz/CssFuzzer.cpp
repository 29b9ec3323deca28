// Feeds arbitrary bytes to the style sheet parser the ways a book can: as a style sheet file (through comment
// removal, in fragments of varying size), as style element text through CSSService (with font and image path
// resolution), as a "style" attribute, and as the base and href of a path resolution. Then it uses every style
// the parse made, as pagination would. Aborts when a result breaks one of the parser's promises.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/css/CSSService.h"
#include "engine/foundation/css/StyleSheetParser.h"
#include "engine/foundation/io/FSManager.h"
#include "engine/foundation/io/FilePath.h"
#include "engine/foundation/text/TextStyle.h"
#include "fuzz/MemoryStream.h"
#include "fuzz/PathOnlyFSManager.h"

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Uses a style the way the XHTML parser and pagination do.
void exercise(const TextStyle& style)
{
    static const float kSteps[] = {0.0f, 0.5f, 1.0f, 3.0f, 7.5f};
    for (const auto& [id, length] : style.lengths()) {
        check(id >= TextStyle::kLengthFirst && id <= TextStyle::kLengthLast);
        for (const float step : kSteps) {
            static_cast<void>(TextStyle::lengthToPixel(length.value, length.unit, 16, step, 18));
        }
    }
    TextStyle computed;
    computed.merge(style);
    computed.mergeLengths(style);
    computed.inherit(style);
    computed.inheritLengths(style);
    check(computed.getLength(TextStyle::kLengthFontSize) != nullptr);
}

// Every key points at a style of this parse's list.
void checkMap(const StyleMap& styles, const StyleList& list)
{
    std::set<const TextStyle*> owned;
    for (const std::unique_ptr<TextStyle>& style : list) {
        owned.insert(style.get());
        exercise(*style);
    }
    for (const auto& entry : styles) {
        check(owned.count(entry.second) == 1);
    }
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // Path rules only: nothing here touches the disk.
    static const bool installed = FSManager::setInstance(new PathOnlyFSManager());
    static_cast<void>(installed);

    const char* text = reinterpret_cast<const char*>(data);
    const std::string bytes(text, size);
    StyleSheetParser parser;

    {
        StyleMap styles;
        FontSourceMap fonts;
        const std::unique_ptr<StyleList> list = parser.parse(text, size, &styles, &fonts);
        check(list != nullptr);
        checkMap(styles, *list);
        // Every face is filed under a family of its own name.
        for (const auto& entry : fonts) {
            check(!entry.first.empty() && entry.first[0] != '\n' && !entry.second.empty());
        }
    }
    {
        // The names of a font-family list: none empty, each with a face key of its own.
        for (const std::string& name : StyleSheetParser::fontFamilyNames(bytes)) {
            check(!name.empty());
            check(StyleSheetParser::fontFaceKey(name, false, false).size() == name.size());
            check(StyleSheetParser::fontFaceKeysFor(name, true, true).size() == 4);
        }
    }
    {
        const int chunk = size == 0 ? 1 : 1 + data[0] % 64;
        MemoryStream stream(text, size, chunk);
        StyleMap styles;
        FontSourceMap fonts;
        const std::unique_ptr<StyleList> list = parser.parseStream(&stream, &styles, &fonts);
        if (list != nullptr) {
            checkMap(styles, *list);
        } else {
            check(styles.empty());
        }
    }
    {
        const std::unique_ptr<TextStyle> style = StyleSheetParser::parseInlineStyle(bytes.c_str());
        check(style != nullptr);
        exercise(*style);
    }
    {
        const std::string root = "book.epub?";
        CSSService service;
        StyleMap styles;
        FontFaceMap fonts;
        std::vector<std::string> imports;
        const std::unique_ptr<StyleList> list
            = service.parseString(bytes, root + "OEBPS/Styles/", &styles, &fonts, &imports);
        // Imported sheets never lie outside the book either, and there are never more than the parser reads.
        check(imports.size() <= StyleSheetParser::kMaxImports);
        for (const std::string& path : imports) {
            check(startsWith(path, root));
        }
        if (list != nullptr) {
            checkMap(styles, *list);
            // Font files and background images never lie outside the book.
            for (const auto& entry : fonts) {
                check(startsWith(entry.second, root));
            }
            for (const std::unique_ptr<TextStyle>& style : *list) {
                check(style->backgroundImage().empty() || startsWith(style->backgroundImage(), root));
            }
        }
    }
    {
        // "base\nhref": a resolved path keeps the base's archive, whatever the href says.
        const std::size_t newline = bytes.find('\n');
        if (newline != std::string::npos) {
            const std::string base = bytes.substr(0, newline);
            const std::string href = bytes.substr(newline + 1);
            const std::string resolved = resolveRelativePath(base, href);
            std::string archive;
            std::string folder;
            if (splitArchiveMemberPath(base, &archive, &folder)) {
                check(startsWith(resolved, archiveMemberPath(archive, std::string())));
            }
        }
    }
    return 0;
}
