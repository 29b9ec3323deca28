/*
 * Reads XHTML with expat callbacks in two ways. One collects a document's linked style sheets and
 * style text. The other collects its visible body text, with the byte offset of each element id,
 * and skips script and style elements, elements with the hidden attribute and elements matched by
 * simple display:none selectors. A Walk holds the state of one pass: onStart, onText and onEnd
 * share depth counters, and hiding is tracked by the depth of the outermost hidden element, so all
 * it contains is dropped until it closes. hiddenSelectors builds the set that visibleText hands to
 * Walk. The remaining functions turn UTF-8 text and decoded paragraph records into 16-bit units
 * without white space, so tests can compare them.
 */
#include "tests/support/BookTextProbe.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <expat.h>

#include "engine/foundation/base/UnicodeUtil.h"
#include "tests/support/TextRecordDecoder.h"

namespace {

std::string lower(std::string text)
{
    for (char& c : text) {
        // Casts through unsigned char because tolower on a negative value is undefined, and bytes
        // above 0x7F are negative where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string trimmed(const std::string& text)
{
    // All-blank input gives an empty string; otherwise, for " a b\n", first is 1 and last is 3, so
    // substr(1, 3) returns "a b".
    const std::size_t first = text.find_first_not_of(" \t\r\n\f");
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n\f") - first + 1);
}

// The element name without a namespace prefix, in lower case.
std::string localName(const XML_Char* name)
{
    const std::string whole = name;
    // rfind takes the last colon, so "xhtml:body" gives "body"; a name without a colon is kept
    // whole.
    const std::size_t colon = whole.rfind(':');
    return lower(colon == std::string::npos ? whole : whole.substr(colon + 1));
}

const XML_Char* attribute(const XML_Char** attributes, const char* name)
{
    // expat passes attributes as a null-terminated array of alternating name and value pointers,
    // so names sit at even indices and each value follows its name.
    for (int i = 0; attributes[i] != nullptr; i += 2) {
        if (std::strcmp(attributes[i], name) == 0) {
            return attributes[i + 1];
        }
    }
    return nullptr;
}

// One pass over a document with expat's own callbacks.
class Walk
{
public:
    explicit Walk(const std::set<std::string>* hidden)
        : m_hidden(hidden)
    { }

    // Parses the whole document in one XML_Parse call marked final. The callbacks get this Walk
    // through the user data and fill styles and visible. On failure the error holds expat's
    // message and the line where parsing stopped, if an error string was given; the parser is
    // freed either way.
    bool run(const std::string& xhtml, std::string* error)
    {
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Walk::onStart, &Walk::onEnd);
        XML_SetCharacterDataHandler(parser, &Walk::onText);
        const bool parsed = XML_Parse(parser, xhtml.data(), static_cast<int>(xhtml.size()), 1) == XML_STATUS_OK;
        if (!parsed && error != nullptr) {
            *error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line "
                + std::to_string(XML_GetCurrentLineNumber(parser));
        }
        XML_ParserFree(parser);
        return parsed;
    }

    BookTextProbe::DocumentStyles styles;
    BookTextProbe::VisibleText visible;

private:
    // Decides whether an element inside body hides itself and everything it contains. Script,
    // style and the hidden attribute hide it even without a selector set; otherwise the tag,
    // "#id", ".class" and "tag.class" forms are looked up in m_hidden.
    bool hides(const std::string& tag, const XML_Char** attributes) const
    {
        if (tag == "script" || tag == "style" || attribute(attributes, "hidden") != nullptr) {
            return true;
        }
        if (m_hidden == nullptr || m_hidden->empty()) {
            return false;
        }
        if (m_hidden->count(tag) > 0) {
            return true;
        }
        if (const XML_Char* id = attribute(attributes, "id"); id != nullptr && m_hidden->count(std::string("#") + id)) {
            return true;
        }
        if (const XML_Char* classes = attribute(attributes, "class")) {
            std::string all = classes;
            std::size_t start = 0;
            // Splits the class value on single spaces: for tag "p" and class "a b", "a" and then
            // "b" are each checked as ".a" and "p.a". The loop runs while start <= size so the
            // last part, which ends at the string's end, is checked too; empty parts from doubled
            // spaces are skipped.
            while (start <= all.size()) {
                const std::size_t blank = std::min(all.find(' ', start), all.size());
                const std::string part = all.substr(start, blank - start);
                if (!part.empty() && (m_hidden->count("." + part) > 0 || m_hidden->count(tag + "." + part) > 0)) {
                    return true;
                }
                start = blank + 1;
            }
            // Also looks up the tag joined to the whole, unsplit class value.
            if (m_hidden->count(tag + "." + all) > 0) {
                return true;
            }
        }
        return false;
    }

    static void onStart(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto* walk = static_cast<Walk*>(data);
        const std::string tag = localName(name);
        // m_bodyDepth is taken before body's own increment, so onEnd, which decrements first, sees
        // the same value when this body closes.
        if (tag == "body") {
            walk->m_inBody = true;
            walk->m_bodyDepth = walk->m_depth;
        }
        ++walk->m_depth;
        // Links and style elements are noted wherever they appear, but onText keeps style text
        // only while outside body.
        if (tag == "link") {
            const XML_Char* rel = attribute(attributes, "rel");
            const XML_Char* href = attribute(attributes, "href");
            if (rel != nullptr && href != nullptr && lower(trimmed(rel)) == "stylesheet") {
                walk->styles.linkedSheets.push_back(href);
            }
        } else if (tag == "style") {
            walk->m_inStyle = true;
        }
        if (!walk->m_inBody) {
            return;
        }
        // Each id inside body, body's own included, records the current length of the visible
        // text, where the element's text will start. Ids inside hidden elements are recorded too,
        // at the offset where their content is skipped.
        if (const XML_Char* id = attribute(attributes, "id")) {
            walk->visible.targets.emplace_back(id, walk->visible.text.size());
        }
        // Only the outermost hidden element sets m_hiddenFrom, using its depth after the
        // increment, and body itself is never hidden. With body open at depth 2, a hidden div
        // opens as depth 3; its children open at 4 and deeper and stay hidden until the div's end
        // finds m_depth equal to 3.
        if (walk->m_hiddenFrom == 0 && tag != "body" && walk->hides(tag, attributes)) {
            walk->m_hiddenFrom = walk->m_depth;
        }
    }

    static void onEnd(void* data, const XML_Char* name)
    {
        auto* walk = static_cast<Walk*>(data);
        const std::string tag = localName(name);
        // Compared before the decrement so it matches the post-increment depth that onStart
        // stored.
        if (walk->m_hiddenFrom == walk->m_depth) {
            walk->m_hiddenFrom = 0;
        }
        --walk->m_depth;
        if (tag == "style") {
            walk->m_inStyle = false;
        }
        if (tag == "body" && walk->m_depth == walk->m_bodyDepth) {
            walk->m_inBody = false;
        }
    }

    static void onText(void* data, const XML_Char* text, int length)
    {
        auto* walk = static_cast<Walk*>(data);
        // expat may deliver one element's text in several calls, and appending keeps them in
        // order. Style text counts only outside body. Body text counts only while no hidden
        // element is open, which also drops script and style inside body.
        if (walk->m_inStyle && !walk->m_inBody) {
            walk->styles.styleText.append(text, static_cast<std::size_t>(length));
        }
        if (walk->m_inBody && walk->m_hiddenFrom == 0) {
            walk->visible.text.append(text, static_cast<std::size_t>(length));
        }
    }

    const std::set<std::string>* const m_hidden;
    bool m_inBody = false;
    bool m_inStyle = false;
    int m_depth = 0;
    int m_bodyDepth = 0;
    int m_hiddenFrom = 0; // the depth of the outermost hidden element open; 0 when none
};

// Accepts only letters, digits, '-', '_', '.' and '#', so selectors containing spaces, '>',
// brackets or colons are left out; the order of these characters is not checked.
bool isSimpleSelector(const std::string& selector)
{
    if (selector.empty()) {
        return false;
    }
    for (const char c : selector) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == '#')) {
            return false;
        }
    }
    return true;
}

} // namespace

bool BookTextProbe::documentStyles(const std::string& xhtml, DocumentStyles* styles, std::string* error)
{
    // With a null selector set, hides() reacts only to script, style and the hidden attribute;
    // only styles is handed back.
    Walk walk(nullptr);
    const bool parsed = walk.run(xhtml, error);
    *styles = walk.styles;
    return parsed;
}

std::set<std::string> BookTextProbe::hiddenSelectors(const std::string& css)
{
    std::set<std::string> selectors;
    std::string text = css;
    // Comments out.
    for (std::size_t open = text.find("/*"); open != std::string::npos; open = text.find("/*", open)) {
        const std::size_t close = text.find("*/", open + 2);
        text.erase(open, close == std::string::npos ? std::string::npos : close + 2 - open);
    }
    std::size_t position = 0;
    while (true) {
        // Works one rule at a time: "p, .note { Display : None }" gives the selector text "p,
        // .note " and, after lower-casing and removing white space, the block "display:none".
        const std::size_t open = text.find('{', position);
        if (open == std::string::npos) {
            break;
        }
        const std::size_t close = text.find('}', open);
        if (close == std::string::npos) {
            break;
        }
        const std::string selectorText = text.substr(position, open - position);
        std::string block = lower(text.substr(open + 1, close - open - 1));
        position = close + 1;
        block.erase(std::remove_if(block.begin(), block.end(),
                                   [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
                    block.end());
        // Any occurrence of the substring anywhere in the block counts.
        if (block.find("display:none") == std::string::npos) {
            continue;
        }
        std::size_t start = 0;
        // Splits on commas the same way hides() splits classes; each trimmed part is kept only if
        // it is simple, so "p, div p" keeps only "p".
        while (start <= selectorText.size()) {
            const std::size_t comma = std::min(selectorText.find(',', start), selectorText.size());
            const std::string selector = trimmed(selectorText.substr(start, comma - start));
            if (isSimpleSelector(selector)) {
                selectors.insert(selector);
            }
            start = comma + 1;
        }
    }
    return selectors;
}

bool BookTextProbe::visibleText(const std::string& xhtml, const std::set<std::string>& hidden, VisibleText* visible,
                                std::string* error)
{
    Walk walk(&hidden);
    const bool parsed = walk.run(xhtml, error);
    *visible = walk.visible;
    return parsed;
}

std::u16string BookTextProbe::nonBlankFrom(const std::string& text, std::size_t offset, std::size_t count)
{
    // In pieces: the text after a target may be a whole book.
    std::u16string units;
    std::size_t start = std::min(offset, text.size());
    // An offset at or past the end gives an empty result.
    while (units.size() < count && start < text.size()) {
        std::size_t end = std::min(text.size(), start + 256);
        // Moves end past UTF-8 continuation bytes (10xxxxxx) so that a piece never splits a
        // character: if a three-byte character starts 255 bytes into the piece, end moves from 256
        // to 258.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            ++end; // not inside a character
        }
        units += nonBlank(text.substr(start, end - start));
        start = end;
    }
    // The last piece may add more units than were asked for, so the result is cut to exactly
    // count.
    if (units.size() > count) {
        units.resize(count);
    }
    return units;
}

std::u16string BookTextProbe::nonBlank(const std::string& text)
{
    std::u16string units;
    // utf8ToUcs2 produces 16-bit units, and isSpace then judges white space one unit at a time.
    UnicodeUtil::utf8ToUcs2(units, text);
    std::u16string result;
    for (const char16_t unit : units) {
        if (!UnicodeUtil::isSpace(unit)) {
            result.push_back(unit);
        }
    }
    return result;
}

std::vector<std::u16string> BookTextProbe::paragraphTexts(const std::string& blockBytes,
                                                          const std::vector<int64_t>& addresses)
{
    using Record = TextRecordDecoder::Record;
    std::vector<std::u16string> paragraphs;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        // Each paragraph runs from its address to the next one, and the last runs to the block's
        // end; a negative address is treated as 0.
        const auto begin = static_cast<std::size_t>(std::max<int64_t>(addresses[i], 0));
        const std::size_t end
            = i + 1 < addresses.size() ? static_cast<std::size_t>(addresses[i + 1]) : blockBytes.size();
        std::vector<Record> records;
        static_cast<void>(TextRecordDecoder::decode(blockBytes, &records, nullptr, begin, end)); // what decodes counts
        std::u16string text;
        // If the first record opens a text type, that type marks the paragraph. Each later open
        // raises depth, so its matching close lowers depth instead of ending the paragraph. A
        // close at depth 0 of another type, such as an inline element begun in an earlier
        // paragraph, is passed over.
        int32_t paragraphCode = -1;
        int depth = 0;
        for (std::size_t r = 0; r < records.size(); ++r) {
            const Record& record = records[r];
            if (record.kind == Record::Kind::TextTypeBegin) {
                if (r == 0) {
                    paragraphCode = record.textType;
                } else {
                    ++depth;
                }
            } else if (record.kind == Record::Kind::TextTypeEnd) {
                if (depth > 0) {
                    --depth;
                } else if (record.textType == paragraphCode) {
                    // Stops at the paragraph's own close; any records after it, up to the next
                    // address, are not read.
                    break;
                }
            } else if (record.kind == Record::Kind::Text) {
                for (const char16_t unit : record.text) {
                    if (!UnicodeUtil::isSpace(unit)) {
                        text.push_back(unit);
                    }
                }
            }
        }
        // A paragraph whose records give no text still gets an entry, so there is one entry per
        // address.
        paragraphs.push_back(std::move(text));
    }
    return paragraphs;
}
