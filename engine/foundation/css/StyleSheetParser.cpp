#include "engine/foundation/css/StyleSheetParser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/StringUtil.h"
#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/css/CSSInputStream.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xml/XMLParser.h"

namespace {

using BorderSide = TextStyle::BorderSide;

// `text` with its ASCII letters in lower case.
std::string asciiLower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// How much of a style sheet stream is read at a time.
constexpr std::size_t kReadPieceSize = 65536;

constexpr const char* kSideNames[] = {"left", "top", "right", "bottom"};
constexpr BorderSide kSides[] = {BorderSide::Left, BorderSide::Top, BorderSide::Right, BorderSide::Bottom};

struct BoxShorthand
{
    const char* name;
    const char* longhands[4]; // left, top, right, bottom
};

constexpr BoxShorthand kBoxShorthands[] = {
    {"margin", {"margin-left", "margin-top", "margin-right", "margin-bottom"}},
    {"padding", {"padding-left", "padding-top", "padding-right", "padding-bottom"}},
    {"border-style", {"border-left-style", "border-top-style", "border-right-style", "border-bottom-style"}},
    {"border-width", {"border-left-width", "border-top-width", "border-right-width", "border-bottom-width"}},
    {"border-color", {"border-left-color", "border-top-color", "border-right-color", "border-bottom-color"}},
};

const BoxShorthand* findBoxShorthand(const std::string& name)
{
    for (const BoxShorthand& shorthand : kBoxShorthands) {
        if (name == shorthand.name) {
            return &shorthand;
        }
    }
    return nullptr;
}

bool isBorderShorthand(const std::string& name)
{
    return name == "border" || name == "border-top" || name == "border-left" || name == "border-right"
        || name == "border-bottom";
}

bool isBorderStyleKeyword(const std::string& token)
{
    static constexpr const char* kKeywords[]
        = {"solid", "dashed", "dotted", "double", "groove", "ridge", "inset", "outset", "inherit"};
    const std::string lower = asciiLower(token);
    for (const char* keyword : kKeywords) {
        if (lower == keyword) {
            return true;
        }
    }
    return false;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r' || c == '\f';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || isLineEnd(c);
}

// The properties createTextStyle() reads, in ascending byte order (looked up by binary search). Declarations of
// any other property are not kept: no style depends on them.
constexpr std::string_view kReadProperties[] = {
    "background-color",
    "background-image",
    "border-bottom-color",
    "border-bottom-style",
    "border-bottom-width",
    "border-left-color",
    "border-left-style",
    "border-left-width",
    "border-right-color",
    "border-right-style",
    "border-right-width",
    "border-top-color",
    "border-top-style",
    "border-top-width",
    "color",
    "direction",
    "display",
    "float",
    "font-family",
    "font-size",
    "font-style",
    "font-weight",
    "height",
    "line-height",
    "list-style-type",
    "margin-bottom",
    "margin-left",
    "margin-right",
    "margin-top",
    "padding-bottom",
    "padding-left",
    "padding-right",
    "padding-top",
    "text-align",
    "text-decoration",
    "text-indent",
    "vertical-align",
    "width",
};

bool isReadProperty(std::string_view name)
{
    return std::binary_search(std::begin(kReadProperties), std::end(kReadProperties), name);
}

// Orders the entries of one StyleMap (by where their keys lie in memory).
struct IteratorOrder
{
    bool operator()(StyleMap::iterator a, StyleMap::iterator b) const
    {
        return std::less<const std::string*>()(&a->first, &b->first);
    }
};

// The priority marker a declaration keeps after its value in a DeclarationMap: "bold !important".
constexpr std::string_view kImportantMark = " !important";

bool isImportant(const std::string& value)
{
    return value.size() >= kImportantMark.size()
        && value.compare(value.size() - kImportantMark.size(), kImportantMark.size(), kImportantMark) == 0;
}

// Splits a priority marker ("!important", in any case, blanks allowed around the "!") off the end of `value`,
// and the blanks before it: true when there was one.
bool takePriority(std::string* value)
{
    static constexpr std::string_view kImportant = "important";
    std::size_t end = value->size();
    while (end > 0 && isBlank((*value)[end - 1])) {
        --end;
    }
    if (end < kImportant.size()) {
        return false;
    }
    end -= kImportant.size();
    for (std::size_t i = 0; i < kImportant.size(); ++i) {
        const char c = (*value)[end + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kImportant[i]) {
            return false;
        }
    }
    while (end > 0 && isBlank((*value)[end - 1])) {
        --end;
    }
    if (end == 0 || (*value)[end - 1] != '!') {
        return false;
    }
    --end;
    while (end > 0 && isBlank((*value)[end - 1])) {
        --end;
    }
    value->resize(end);
    return true;
}

// Sets property `name` to `value` (a priority marker kept at its end) in `declarations`, as CSS cascades two
// declarations of one property: the later one wins, unless the earlier one is important and the later one is not.
void declare(DeclarationMap* declarations, const std::string& name, const std::string& value)
{
    if (value.empty() || value == kImportantMark) {
        return; // no value: the declaration is void
    }
    const auto [entry, added] = declarations->emplace(name, value);
    if (!added && (isImportant(value) || !isImportant(entry->second))) {
        entry->second = value;
    }
}

// The declarations of a block or attribute text, split at each ";" outside quotes and parentheses: a "data:"
// address in a url() or a quoted text may hold one. A quoted text ends at its closing quote or at a line end (as
// CSS ends an unclosed string), so that a stray quote cannot swallow the rest of the block; a backslash escapes
// the character after it. Pieces are returned as they stand, empty ones included.
std::vector<std::string> splitDeclarations(const std::string& block)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    std::size_t depth = 0;
    char quote = 0;
    for (std::size_t i = 0; i < block.size(); ++i) {
        const char c = block[i];
        if (c == '\\') {
            ++i; // the escaped character, whatever it is
        } else if (quote != 0) {
            if (c == quote || isLineEnd(c)) {
                quote = 0;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            depth = depth > 0 ? depth - 1 : 0;
        } else if (c == ';' && depth == 0) {
            pieces.emplace_back(block, start, i - start);
            start = i + 1;
        }
    }
    pieces.emplace_back(block, std::min(start, block.size()));
    return pieces;
}

// The position of the first `wanted` ('{' or '}') in text[from, length) that stands outside strings and comments,
// as CSS reads them; `length` when there is none. A string ends at its closing quote or at a line end (as CSS ends
// an unclosed string); a backslash escapes the character after it, in a string and outside one; a comment runs
// from "/*" to the next "*/" (an unclosed one to the end).
std::size_t findOutsideStrings(const char* text, std::size_t from, std::size_t length, char wanted)
{
    char quote = 0;
    for (std::size_t i = from; i < length; ++i) {
        const char c = text[i];
        if (c == '\\') {
            ++i; // the escaped character, whatever it is
        } else if (quote != 0) {
            if (c == quote || isLineEnd(c)) {
                quote = 0;
            }
        } else if (c == wanted) {
            return i;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '/' && i + 1 < length && text[i + 1] == '*') {
            const std::size_t close = std::string_view(text, length).find("*/", i + 2);
            if (close == std::string_view::npos) {
                return length;
            }
            i = close + 1;
        }
    }
    return length;
}

// Where the selector of the block whose "{" stands at text[brace] begins, the rule before it having ended before
// text[from]: after the last "}", ";", line end or comment that stands between them outside strings (a selector
// list broken over lines keeps its last line; a "}" in a[title="}"] is part of the selector).
std::size_t selectorStart(const char* text, std::size_t from, std::size_t brace)
{
    std::size_t start = from;
    char quote = 0;
    for (std::size_t i = from; i < brace; ++i) {
        const char c = text[i];
        if (c == '\\') {
            ++i; // the escaped character, whatever it is
        } else if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else if (isLineEnd(c)) {
                quote = 0; // an unclosed string ends at the line end, which ends the line as well
                start = i + 1;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '}' || c == ';' || isLineEnd(c) || (c == '/' && i > from && text[i - 1] == '*')) {
            start = i + 1;
        } else if (c == '/' && i + 1 < brace && text[i + 1] == '*') {
            const std::size_t close = std::string_view(text, brace).find("*/", i + 2);
            i = close == std::string_view::npos ? brace : close + 1;
            start = std::min(i + 1, brace);
        }
    }
    return std::min(start, brace);
}

// `block` without its comments (those outside strings, read as findOutsideStrings() reads them), as a style
// sheet file reaches the parser (CSSInputStream drops them): a ";" in a comment ends no declaration.
std::string withoutComments(const std::string& block)
{
    std::string kept;
    kept.reserve(block.size());
    std::size_t from = 0;
    while (from < block.size()) {
        // The next comment start outside strings: look for '/' and keep what it is not.
        const std::size_t slash = findOutsideStrings(block.data(), from, block.size(), '/');
        if (slash + 1 >= block.size() || block[slash + 1] != '*') {
            kept.append(block, from, std::min(slash + 1, block.size()) - from);
            from = slash + 1;
            continue;
        }
        kept.append(block, from, slash - from);
        const std::size_t close = block.find("*/", slash + 2);
        from = close == std::string::npos ? block.size() : close + 2;
    }
    return kept;
}

// Reads the escape whose backslash stands at text[*at] into *out and moves *at past it: one to six hex digits
// (and one blank after them) are a code point, written in UTF-8; a line end after the backslash is dropped (a
// string continued on the next line); any other character stands for itself. A code point that is no character,
// and one below U+0020, give a space: a name holds no control character (nor the line feed of a face key).
void readNameEscape(const std::string& text, std::size_t* at, std::string* out)
{
    std::size_t i = *at + 1;
    if (i >= text.size()) {
        *at = i;
        return;
    }
    if (isLineEnd(text[i])) {
        *at = i + (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1);
        return;
    }
    if (hexDigitValue(text[i]) < 0) {
        out->push_back(text[i]);
        *at = i + 1;
        return;
    }
    const uint32_t code = readHexNumber(text, &i, 6);
    if (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    *at = i;
    if (code < 0x20 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        out->push_back(' ');
    } else {
        UnicodeUtil::appendUtf8(out, code);
    }
}

// The first unsigned integer of `text` after any blanks; -1 when it does not start with a digit.
long leadingNumber(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    if (i >= text.size() || !isDigit(text[i])) {
        return -1;
    }
    long number = 0;
    for (; i < text.size() && isDigit(text[i]) && number < 100000; ++i) {
        number = number * 10 + (text[i] - '0');
    }
    return number;
}

// How far the weights of an "@font-face" font-weight value ("normal", "bold", "650", a range "100 900") lie from
// `wanted`: 0 inside a range. A value not understood counts as normal (400).
long faceWeightDistance(const std::string& value, long wanted)
{
    const std::string weight = UnicodeUtil::toLower(value);
    long low = 400;
    long high = 400;
    if (weight == "bold" || weight == "bolder") {
        low = high = 700;
    } else if (weight == "lighter") {
        low = high = 300;
    } else if (leadingNumber(weight) >= 0) {
        low = high = leadingNumber(weight);
        const std::size_t blank = weight.find_first_of(" \t\r\n\f", weight.find_first_not_of(" \t\r\n\f"));
        const long second = blank == std::string::npos ? -1 : leadingNumber(weight.substr(blank));
        if (second >= 0) {
            high = std::max(low, second);
            low = std::min(low, second);
        }
    }
    return wanted < low ? low - wanted : wanted > high ? wanted - high : 0;
}

// Moves every entry of `from` into `to` unless `to` already has its key. Moving nodes allocates nothing, so
// this cannot fail half-way.
template<typename Map>
void mergeFirstWins(Map* from, Map* to)
{
    while (!from->empty()) {
        to->insert(from->extract(from->begin()));
    }
}

// The CSS pixels of a book's text size: "medium", the size CSS gives text no rule sizes.
constexpr double kCssPixelsPerEm = 16.0;

// Whether a length text (lower case) is a number of CSS pixels: digits (a point among them) followed by "px".
bool namesPixels(const std::string& text)
{
    const std::size_t end = text.find_last_not_of(" \t\r\n\f");
    if (end == std::string::npos || end < 2 || text.compare(end - 1, 2, "px") != 0) {
        return false;
    }
    const char last = text[end - 2];
    return isDigit(last) || last == '.';
}

// The length stored for a box property: "auto" is the auto marker, negative results are dropped. A text indent
// may be negative (a hanging indent): "-3em" is stored as {-3, em}.
void insertBoxLength(TextStyle* style, int32_t id, const std::string& value)
{
    if (value.empty()) {
        return;
    }
    if (asciiLower(value) == "auto") {
        style->insertLength(id, TextStyleLength {TextStyle::kAutoValue, TextStyle::kUnitPx});
        return;
    }
    const std::size_t sign = value.find_first_not_of(" \t\r\n\f");
    if (id == TextStyle::kLengthTextIndent && sign != std::string::npos && value[sign] == '-') {
        TextStyleLength length = TextStyle::parseLength(value.substr(sign + 1));
        if (length.value > 0) {
            length.value = std::max(-length.value, TextStyle::kAutoValue + 1);
            style->insertLength(id, length);
        } else if (length.value == 0) {
            style->insertLength(id, length);
        }
        return;
    }
    const TextStyleLength length = TextStyle::parseLength(value);
    if (length.value >= 0) {
        style->insertLength(id, length);
    }
}

} // namespace

StyleSheetParser::StyleSheetParser()
    : m_tag("StyleSheetParser")
    , m_logger(LogInstanceProducer::getInstance()->getLogInstance())
{ }

StyleSheetParser::~StyleSheetParser() = default;

std::unique_ptr<StyleList> StyleSheetParser::parse(const char* text, std::size_t length, StyleMap* styleMap,
                                                   FontSourceMap* fontSourceMap)
{
    m_logger->debug("css", "css start......");
    m_imports = importAddresses(text, length);
    auto list = std::make_unique<StyleList>();
    // Filled while scanning and moved into the caller's maps only at the end, so that a failure half-way never
    // leaves the caller's map pointing into styles that die with `list`.
    StyleMap styles;
    FontSourceMap fonts;
    std::map<std::string, long> faceFits; // key of `fonts` -> how far its face's weight lies from the key's
    DeclarationMap declarations;
    std::map<DeclarationMap, TextStyle*> stylesByDeclarations;
    // The declarations each style was made from, and for each key that a later rule names again, the
    // declarations of those later rules, in their order (cascaded once the sheet is read).
    std::map<const TextStyle*, const DeclarationMap*> declarationsOf;
    std::map<StyleMap::iterator, std::vector<const DeclarationMap*>, IteratorOrder> laterRules;
    // For each such key, the style of each of its rules with the rule's number, in their order.
    std::map<StyleMap::iterator, std::vector<std::pair<const TextStyle*, int32_t>>, IteratorOrder> rulesOf;

    int32_t rulePosition = 0; // of the rule read last
    std::size_t position = 0;
    while (text != nullptr && position < length) {
        const std::size_t brace = findOutsideStrings(text, position, length, '{');
        if (brace == length) {
            break;
        }

        const std::size_t start = selectorStart(text, position, brace);
        std::string selector(text + start, brace - start);
        strip(selector);

        // A "}" in a string (content: "}") or a comment does not end the block.
        const std::size_t end = findOutsideStrings(text, brace + 1, length, '}');
        if (end == length) {
            break; // an unterminated block is dropped and ends the parse
        }
        std::string block(text + brace + 1, end - brace - 1);
        if (block.find("/*") != std::string::npos) {
            block = withoutComments(block);
        }
        position = end + 1;

        if (selector == "@font-face" && fontSourceMap != nullptr) {
            readFontFace(block, &fonts, &faceFits);
            continue;
        }
        if (!selector.empty() && selector[0] == '@') {
            continue;
        }
        if (rulePosition < INT32_MAX) {
            ++rulePosition;
        }
        declarations.clear();
        readDeclarations(block, true, &declarations);
        // A style depends on its declarations alone and no one changes it per key, so rules that declare the
        // same share one (generated and framework sheets repeat blocks often).
        const auto filed = stylesByDeclarations.emplace(declarations, nullptr).first;
        TextStyle*& style = filed->second;
        if (style == nullptr) {
            list->push_back(createTextStyle(declarations));
            style = list->back().get();
            declarationsOf.emplace(style, &filed->first);
        }
        for (std::string& key : splitString(selector, ",", false)) {
            strip(key);
            const auto [entry, added] = styles.emplace(std::move(key), StyleRule(style, rulePosition));
            if (!added) {
                laterRules[entry].push_back(&filed->first);
                auto& rules = rulesOf[entry];
                if (rules.empty()) {
                    rules.emplace_back(entry->second.style, entry->second.position);
                }
                if (rules.size() <= StyleRule::kMaxRulesKept) {
                    rules.emplace_back(style, rulePosition);
                }
                entry->second.position = rulePosition;
            }
        }
    }
    // A key that later rules name again takes the declarations of all of them, cascaded in their order. (A rule
    // holds at most one declaration of each property createTextStyle() reads: cascading costs little per rule.)
    for (auto& [entry, later] : laterRules) {
        DeclarationMap cascaded = *declarationsOf.at(entry->second.style);
        for (const DeclarationMap* rule : later) {
            for (const auto& [name, value] : *rule) {
                declare(&cascaded, name, value);
            }
        }
        const auto filed = stylesByDeclarations.emplace(std::move(cascaded), nullptr).first;
        if (filed->second == nullptr) {
            list->push_back(createTextStyle(filed->first));
            filed->second = list->back().get();
            declarationsOf.emplace(filed->second, &filed->first);
        }
        entry->second.style = filed->second;
        // Too many rules of one key to rank each (a generated sheet): the cascaded style ranks at the last one's
        // place.
        const auto& rules = rulesOf.at(entry);
        if (rules.size() <= StyleRule::kMaxRulesKept) {
            entry->second.rules.assign(rules.rbegin(), rules.rend());
        }
    }

    mergeFirstWins(&styles, styleMap);
    if (fontSourceMap != nullptr) {
        mergeFirstWins(&fonts, fontSourceMap);
    }
    m_logger->debug("css", "css end !!");
    return list;
}

std::unique_ptr<StyleList> StyleSheetParser::parseStream(InputStream* stream, StyleMap* styleMap,
                                                         FontSourceMap* fontSourceMap)
{
    try {
        CSSInputStream css(stream);
        if (!css.open()) {
            return nullptr;
        }
        m_logger->info(m_tag, " -------------------  style content start ...");
        // Read in pieces up to the cap rather than into one buffer of the cap's size: most style sheets are a
        // few KiB. CSSInputStream delivers all it is asked for unless the input ends.
        std::string content;
        while (content.size() < kMaxStyleSheetSize) {
            const std::size_t held = content.size();
            const std::size_t wanted = std::min(kMaxStyleSheetSize - held, kReadPieceSize);
            content.resize(held + wanted);
            const std::size_t count
                = static_cast<std::size_t>(std::max(css.read(&content[held], static_cast<int>(wanted)), 0));
            content.resize(held + count);
            if (count < wanted) {
                break;
            }
        }
        if (content.empty()) {
            css.close();
            return nullptr;
        }
        std::unique_ptr<StyleList> list = parse(content.data(), content.size(), styleMap, fontSourceMap);
        m_logger->info(m_tag, " -------------------  style content over ");
        css.close();
        return list;
    } catch (const std::exception& e) {
        m_logger->error(m_tag, std::string("parseStream exception what : ") + e.what());
        return nullptr;
    }
}

std::unique_ptr<StyleList> StyleSheetParser::parseStyleContent(const char* text, std::size_t length, StyleMap* styleMap,
                                                               FontSourceMap* fontSourceMap)
{
    if (text == nullptr || length == 0) {
        return nullptr;
    }
    try {
        m_logger->info(m_tag, " -------------------  style content start ...");
        // The same cap as for style sheet files: a style element is no bigger than a style sheet, and the cap
        // bounds the memory a hostile document can make the parser use.
        const std::size_t parsed = length < kMaxStyleSheetSize ? length : kMaxStyleSheetSize;
        std::unique_ptr<StyleList> list = parse(text, parsed, styleMap, fontSourceMap);
        m_logger->info(m_tag, " -------------------  style content over ");
        return list;
    } catch (const std::exception& e) {
        m_logger->error(m_tag, std::string("parseStyleContent exception what : ") + e.what());
        return nullptr;
    }
}

std::unique_ptr<TextStyle> StyleSheetParser::parseInlineStyle(const char* text)
{
    DeclarationMap declarations;
    readDeclarations(text == nullptr ? std::string() : std::string(text), false, &declarations);
    return createTextStyle(declarations);
}

void StyleSheetParser::readDeclarations(const std::string& block, bool allShorthands, DeclarationMap* declarations)
{
    for (const std::string& piece : splitDeclarations(block)) {
        std::vector<std::string> parts = splitString(piece, ":", false);
        if (parts.size() != 2) {
            continue; // no colon, or a value that holds one (a URL with a scheme)
        }
        // Property names are ASCII case-insensitive; values are kept as written (a family name, an address).
        std::string name = asciiLower(std::move(parts[0]));
        std::string& value = parts[1];
        strip(name);
        strip(value);
        const bool important = takePriority(&value);
        if (name == "margin" || name == "padding" || (allShorthands && findBoxShorthand(name) != nullptr)) {
            expandBoxShorthand(name, value, important, declarations);
        } else if (allShorthands && isBorderShorthand(name)) {
            expandBorderShorthand(name, value, important, declarations);
        } else if (isReadProperty(name)) {
            declare(declarations, name, important ? value.append(kImportantMark) : value);
        }
    }
}

void StyleSheetParser::expandBoxShorthand(const std::string& name, const std::string& value, bool important,
                                          DeclarationMap* declarations)
{
    const BoxShorthand* shorthand = findBoxShorthand(name);
    if (shorthand == nullptr || value.empty()) {
        return;
    }
    // Split at single blanks: two blanks in a row give an empty part, which sets an empty (ignored) value.
    const std::vector<std::string> parts = splitString(value, " ", false);
    std::string left;
    std::string top;
    std::string right;
    std::string bottom;
    switch (parts.size()) {
    case 1:
        left = top = right = bottom = value;
        break;
    case 2:
        top = bottom = parts[0];
        left = right = parts[1];
        break;
    case 3:
        top = parts[0];
        left = right = parts[1];
        bottom = parts[2];
        break;
    case 4:
        top = parts[0];
        right = parts[1];
        bottom = parts[2];
        left = parts[3];
        break;
    default:
        return;
    }
    const std::string_view mark = important ? kImportantMark : std::string_view();
    declare(declarations, shorthand->longhands[0], left.append(mark));
    declare(declarations, shorthand->longhands[1], top.append(mark));
    declare(declarations, shorthand->longhands[2], right.append(mark));
    declare(declarations, shorthand->longhands[3], bottom.append(mark));
}

void StyleSheetParser::expandBorderShorthand(const std::string& name, const std::string& value, bool important,
                                             DeclarationMap* declarations)
{
    std::vector<const char*> sides;
    for (const char* side : kSideNames) {
        if (name == "border" || name == std::string("border-") + side) {
            sides.push_back(side);
        }
    }
    for (const std::string& token : splitString(value, " ", true)) {
        const char* suffix = nullptr;
        if (isBorderStyleKeyword(token)) {
            suffix = "-style";
        } else if (isDigit(token[0])) {
            suffix = "-width";
        } else if (token[0] == '#' || asciiLower(token) == "transparent"
                   || (token.size() > 3 && startsWith(asciiLower(token.substr(0, 3)), "rgb"))) {
            suffix = "-color";
        } else {
            continue; // colour names, "none", width keywords, widths starting with "."
        }
        const std::string longhandValue = important ? token + std::string(kImportantMark) : token;
        for (const char* side : sides) {
            declare(declarations, std::string("border-") + side + suffix, longhandValue);
        }
    }
}

void StyleSheetParser::readFontFace(const std::string& block, FontSourceMap* fontSourceMap,
                                    std::map<std::string, long>* fits)
{
    // Descriptors in any order; of one written twice the last counts, as in CSS.
    std::string family;
    std::string weight;
    std::string style;
    std::string source;
    for (std::string& piece : splitDeclarations(block)) {
        // Split at the first colon only: a source may hold more ("url(http://...)", a later "url(a.ttf)").
        const std::size_t colon = piece.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        std::string name = piece.substr(0, colon);
        std::string value = piece.substr(colon + 1);
        strip(name);
        strip(value);
        if (name == "font-family") {
            const std::vector<std::string> names = fontFamilyNames(value);
            family = names.empty() ? std::string() : names.front();
        } else if (name == "font-weight") {
            weight = value;
        } else if (name == "font-style") {
            style = value;
        } else if (name == "src") {
            source = value;
        }
    }
    if (family.empty() || source.empty()) {
        return; // a face no font-family can name, or one without a file
    }
    // Of the blocks filed under one key, the one whose weight lies nearest the weight the key stands for (400 for
    // a regular face, 700 for a bold one) draws it: a light or semibold face declared before the regular or bold
    // one does not take its place. Of equally near ones the first wins.
    const bool bold = isBoldFaceWeight(weight);
    const long distance = faceWeightDistance(weight, bold ? 700 : 400);
    const std::string key = fontFaceKey(family, bold, isItalicFaceStyle(style));
    const auto known = fits->find(key);
    if (known == fits->end() || distance < known->second) {
        (*fontSourceMap)[key] = source;
        (*fits)[key] = distance;
    }
}

std::vector<std::string> StyleSheetParser::fontFamilyNames(const std::string& value)
{
    std::vector<std::string> names;
    std::size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && isBlank(value[i])) {
            ++i;
        }
        std::string name;
        if (i < value.size() && (value[i] == '\'' || value[i] == '"')) {
            // A quoted name ends at its closing quote, or at a line end, as a CSS string does.
            const char quote = value[i++];
            while (i < value.size() && value[i] != quote && !isLineEnd(value[i])) {
                if (value[i] == '\\') {
                    readNameEscape(value, &i, &name);
                } else {
                    name.push_back(value[i++]);
                }
            }
            while (i < value.size() && value[i] != ',') {
                ++i; // the closing quote and anything up to the next name
            }
        } else {
            bool blank = false;
            while (i < value.size() && value[i] != ',') {
                if (isBlank(value[i])) {
                    blank = true;
                    ++i;
                    continue;
                }
                if (blank && !name.empty()) {
                    name.push_back(' ');
                }
                blank = false;
                if (value[i] == '\\') {
                    readNameEscape(value, &i, &name);
                } else {
                    name.push_back(value[i++]);
                }
            }
        }
        if (!name.empty()) {
            names.push_back(std::move(name));
        }
        ++i; // the comma
    }
    return names;
}

std::string StyleSheetParser::fontFaceKey(const std::string& name, bool bold, bool italic)
{
    std::string key = name;
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (bold || italic) {
        key += bold && italic ? "\nbold italic" : bold ? "\nbold" : "\nitalic";
    }
    return key;
}

std::vector<std::string> StyleSheetParser::fontFaceKeysFor(const std::string& name, bool bold, bool italic)
{
    std::vector<std::string> keys;
    const auto add = [&](bool faceBold, bool faceItalic) {
        std::string key = fontFaceKey(name, faceBold, faceItalic);
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            keys.push_back(std::move(key));
        }
    };
    add(bold, italic);
    add(false, italic);
    add(bold, false);
    add(false, false);
    return keys;
}

bool StyleSheetParser::isBoldFaceWeight(const std::string& value)
{
    std::string weight = value;
    strip(weight);
    weight = UnicodeUtil::toLower(weight);
    return weight == "bold" || weight == "bolder" || leadingNumber(weight) >= 600;
}

bool StyleSheetParser::isItalicFaceStyle(const std::string& value)
{
    std::string style = value;
    strip(style);
    style = UnicodeUtil::toLower(style);
    return style == "italic" || startsWith(style, "oblique");
}

std::string StyleSheetParser::declarationValue(const DeclarationMap& declarations, const std::string& name)
{
    const auto found = declarations.find(name);
    return found == declarations.end() ? std::string() : found->second;
}

std::string StyleSheetParser::urlValue(const std::string& text)
{
    std::string address = text;
    if (startsWith(address, "url(") && endsWith(address, ")")) {
        address = address.substr(4, address.size() - 5);
    }
    if (address.size() >= 2 && (address[0] == '\'' || address[0] == '"') && address.back() == address[0]) {
        address = address.substr(1, address.size() - 2);
    }
    return urlDecode(address);
}

std::vector<std::string> StyleSheetParser::importAddresses(const char* text, std::size_t length)
{
    std::vector<std::string> addresses;
    if (text == nullptr) {
        return addresses;
    }
    const std::string_view css(text, length);
    const auto startsWithWord = [&css](std::size_t at, std::string_view word) {
        return css.size() - at >= word.size() && asciiLower(std::string(css.substr(at, word.size()))) == word;
    };
    // The ";" ending the statement that starts at `at` (outside quotes and parentheses), or the end of the text.
    const auto statementEnd = [&css](std::size_t at) {
        char quote = 0;
        int depth = 0;
        for (; at < css.size(); ++at) {
            const char c = css[at];
            if (c == '\\') {
                ++at;
            } else if (quote != 0) {
                quote = c == quote || isLineEnd(c) ? 0 : quote;
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                depth = depth > 0 ? depth - 1 : 0;
            } else if ((c == ';' && depth == 0) || c == '{' || c == '}') {
                return at;
            }
        }
        return css.size();
    };
    // A byte order mark, as editors write UTF-8 files, stands before everything.
    std::size_t at = css.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < css.size() && addresses.size() < kMaxImports) {
        // Blanks, comments and the comment marks of a style element's text.
        if (isBlank(css[at])) {
            ++at;
            continue;
        }
        if (css.compare(at, 2, "/*") == 0) {
            const std::size_t end = css.find("*/", at + 2);
            at = end == std::string_view::npos ? css.size() : end + 2;
            continue;
        }
        if (css.compare(at, 4, "<!--") == 0 || css.compare(at, 3, "-->") == 0) {
            at += css[at] == '<' ? 4 : 3;
            continue;
        }
        const bool charset = startsWithWord(at, "@charset");
        if (!charset && !startsWithWord(at, "@import")) {
            break; // the first rule: an import after it does not count
        }
        const std::size_t start = at + (charset ? 8 : 7);
        const std::size_t end = statementEnd(start);
        if (end < css.size() && css[end] != ';') {
            break; // a block where a statement should end
        }
        at = end + 1;
        if (charset) {
            continue;
        }
        std::string rule(css.substr(start, end - start));
        const std::size_t first = rule.find_first_not_of(" \t\r\n\f");
        rule.erase(0, first == std::string::npos ? rule.size() : first);
        // url(address), its address quoted or not, or a quoted address.
        const bool function = asciiLower(rule.substr(0, 4)) == "url(";
        std::size_t close = std::string::npos;
        if (function) {
            close = rule.find(')');
        } else if (!rule.empty() && (rule[0] == '"' || rule[0] == '\'')) {
            close = rule.find(rule[0], 1);
        }
        if (close == std::string::npos) {
            continue;
        }
        std::string address = function ? rule.substr(4, close - 4) : rule.substr(0, close + 1);
        const std::size_t from = address.find_first_not_of(" \t\r\n\f");
        const std::size_t to = address.find_last_not_of(" \t\r\n\f");
        address = urlValue(from == std::string::npos ? std::string() : address.substr(from, to + 1 - from));
        // A media list after the address: the sheet counts for a screen ("screen", "all", a media feature) only.
        bool forScreen = true;
        const std::string media = asciiLower(rule.substr(close + 1));
        if (media.find_first_not_of(" \t\r\n\f") != std::string::npos) {
            forScreen = false;
            for (const std::string& query : splitString(media, ",", false)) {
                const std::size_t word = query.find_first_not_of(" \t\r\n\f");
                if (word == std::string::npos) {
                    continue;
                }
                const std::string_view part = std::string_view(query).substr(word);
                forScreen = forScreen || part.rfind("all", 0) == 0 || part.rfind("screen", 0) == 0
                    || part.rfind("only screen", 0) == 0 || part.rfind("(", 0) == 0;
            }
        }
        if (forScreen && !address.empty()) {
            addresses.push_back(std::move(address));
        }
    }
    return addresses;
}

std::unique_ptr<TextStyle> StyleSheetParser::createTextStyle(const DeclarationMap& declarations)
{
    std::unique_ptr<TextStyle> style = styleOfDeclarations(declarations);
    DeclarationMap important;
    for (const auto& [name, value] : declarations) {
        if (isImportant(value)) {
            important.emplace_hint(important.end(), name, value);
        }
    }
    if (!important.empty()) {
        style->setImportantPart(styleOfDeclarations(important));
    }
    return style;
}

std::unique_ptr<TextStyle> StyleSheetParser::styleOfDeclarations(const DeclarationMap& declarations)
{
    auto style = std::make_unique<TextStyle>();
    // The value without its priority marker: the cascade has been decided.
    const auto value = [&declarations](const std::string& name) {
        std::string text = declarationValue(declarations, name);
        if (isImportant(text)) {
            text.resize(text.size() - kImportantMark.size());
        }
        return text;
    };

    style->setTextAlign(TextStyle::textAlignCode(value("text-align")));
    style->setDirection(TextStyle::directionCode(value("direction"), false));
    const std::string floatSide = asciiLower(value("float"));
    style->setFloatSide(floatSide == "left"        ? TextStyle::kFloatLeft
                            : floatSide == "right" ? TextStyle::kFloatRight
                                                   : TextStyle::kFloatNone);
    style->setTextDecoration(TextStyle::textDecorationCode(value("text-decoration")));
    style->setVerticalAlign(TextStyle::verticalAlignCode(value("vertical-align")));
    style->setFontWeight(TextStyle::fontWeightCode(value("font-weight")));
    style->setFontStyle(TextStyle::fontStyleCode(value("font-style")));
    style->setListStyleType(TextStyle::listStyleTypeCode(value("list-style-type")));
    const std::string display = UnicodeUtil::toLower(value("display"));
    if (!display.empty()) {
        style->setDisplay(display.rfind("none", 0) == 0 ? TextStyle::kDisplayNone : TextStyle::kDisplayShown);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string prefix = std::string("border-") + kSideNames[i];
        style->setBorderStyle(kSides[i], TextStyle::borderStyleCode(value(prefix + "-style")));
        const TextStyleLength width = TextStyle::parseLength(value(prefix + "-width"));
        if (width.value > 0) {
            style->insertLength(TextStyle::kLengthBorderLeftWidth + static_cast<int32_t>(i), width);
        }
        style->setBorderColour(kSides[i], TextStyle::colourValue(value(prefix + "-color")));
    }
    style->setColour(TextStyle::colourValue(value("color")));
    style->setBackgroundColour(TextStyle::colourValue(value("background-color")));

    style->setBackgroundImage(urlValue(value("background-image")));

    // "inherit" and "unset" keep the enclosing element's family, as leaving the property out does; "initial" names
    // no family, which gives the reader's own face.
    const std::string family = value("font-family");
    const std::string familyKeyword = UnicodeUtil::toLower(family);
    if (!family.empty() && familyKeyword != "inherit" && familyKeyword != "unset") {
        style->setFontFamily(family);
    }

    std::string fontSize = asciiLower(value("font-size"));
    if (!fontSize.empty() && fontSize[0] == '.') {
        fontSize.insert(0, "0");
    } else if (!fontSize.empty() && !isDigit(fontSize[0])) {
        // A size keyword ("small", "x-large") stands for a size of its own, whatever the enclosing element's: it
        // is kept in rem, of the reader's text size. Any other word keeps the enclosing size (1em).
        const std::string factor = TextStyle::fontSizeScale(fontSize);
        const bool sizeKeyword = fontSize == "medium" || factor != TextStyle::fontSizeScale("medium");
        fontSize = factor + (sizeKeyword ? "rem" : "em");
    }
    if (!fontSize.empty()) {
        TextStyleLength fontLength = TextStyle::parseLength(fontSize);
        if (namesPixels(fontSize) && fontLength.value > 0) {
            // A size in CSS pixels is the book's own, set against its 16-pixel text: it is kept in rem, of the
            // reader's text size (as the margins of the blocks around a paragraph add up: 16 pixels to the em).
            fontLength = TextStyleLength {fontLength.value / kCssPixelsPerEm, TextStyle::kUnitRem};
        } else if (fontLength.unit == TextStyle::kUnitPx) {
            // A bare number, an unknown unit: the enclosing size stands.
            fontLength = TextStyleLength {1.0, TextStyle::kUnitEm};
        }
        style->insertLength(TextStyle::kLengthFontSize, fontLength);
    }

    const std::string lineHeight = value("line-height");
    if (!lineHeight.empty()) {
        TextStyleLength length = TextStyle::parseLength(lineHeight);
        if (length.unit == TextStyle::kUnitPx) {
            length = TextStyleLength {1.0, TextStyle::kUnitEm};
        }
        style->insertLength(TextStyle::kLengthLineHeight, length);
        style->setLineHeight(length);
    }

    static constexpr struct
    {
        const char* name;
        int32_t id;
    } kBoxLengths[] = {
        {"padding-left", TextStyle::kLengthPaddingLeft},
        {"padding-top", TextStyle::kLengthPaddingTop},
        {"padding-right", TextStyle::kLengthPaddingRight},
        {"padding-bottom", TextStyle::kLengthPaddingBottom},
        {"margin-left", TextStyle::kLengthMarginLeft},
        {"margin-top", TextStyle::kLengthMarginTop},
        {"margin-right", TextStyle::kLengthMarginRight},
        {"margin-bottom", TextStyle::kLengthMarginBottom},
        {"text-indent", TextStyle::kLengthTextIndent},
        {"width", TextStyle::kLengthWidth},
        {"height", TextStyle::kLengthHeight},
    };
    for (const auto& box : kBoxLengths) {
        insertBoxLength(style.get(), box.id, value(box.name));
    }
    return style;
}
