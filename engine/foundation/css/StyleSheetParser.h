#ifndef READCORE_ENGINE_FOUNDATION_CSS_STYLESHEETPARSER_H
#define READCORE_ENGINE_FOUNDATION_CSS_STYLESHEETPARSER_H

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/css/StyleContainers.h"

class AppLogger;
class InputStream;
class TextStyle;

// Reads the small subset of CSS that books use: style sheet files, the text of "style" elements and "style"
// attributes. A style sheet gives one TextStyle per rule, filed in a StyleMap under each selector of the rule's
// selector list (the selector text stripped of white space, otherwise exactly as written: no selector is taken
// apart or lower-cased), and the source of each "@font-face" block under the key of its face (fontFaceKey: its
// family, bold or not, italic or not). The parser knows nothing of files, paths or books: it stores the texts
// that stood in the CSS.
//
// What it understands:
// - Rules "selector, selector { name: value; ... }". A selector reaches back from "{" to the nearest "}", ";",
//   line end or comment end outside strings, so a selector list broken over lines keeps only its last line. Blocks do
//   not nest: an at-rule holding rules ("@media") is cut at its first "}", and its later rules read as ordinary rules.
//   Any other selector starting with "@" skips its block. A block that the text does not close is dropped and
//   ends the parse.
// - In a block, declarations end at a ";" that stands outside quotes and parentheses (a "data:" address in a
//   url() keeps its ";"); a quoted text ends at its closing quote or at a line end, and a backslash escapes the
//   character after it. Declarations without exactly one ":" or without a value are dropped, and so are those of
//   properties createTextStyle() does not read. Of two declarations of a property (from a longhand or a
//   shorthand) the later wins, unless only the earlier is marked "!important" (in any case); the marker is kept
//   at the end of the value as " !important". Property names are ASCII case-insensitive (kept in lower case).
// - The shorthands margin, padding, border-style, border-color, border-width (1 to 4 values split at single
//   blanks) and border, border-top, border-left, border-right, border-bottom (values classified as style,
//   width or colour).
// - "@import" rules at the top of the text are read for their addresses (importAddresses()); the caller reads
//   the sheets they name.
// - A selector key that several rules name takes their declarations cascaded in rule order, as above.
// - Each key is filed with the number of its rule in the sheet (StyleRule): rules are numbered from 1 in their
//   order, and a key several rules name takes the number of the last of them.
// All texts are UTF-8 bytes; nothing in the input can make it fail, loop or read beyond the given length.
//
// Thread-safety: keeps no state between calls, so separate instances (and the static functions) may run on
// several threads at once. The maps and lists passed in belong to the caller and must not be shared while a
// parse fills them. Every style and list it returns belongs to the caller.
class StyleSheetParser
{
public:
    // The most comment-free bytes of a style sheet stream that are parsed; a rule cut there is dropped.
    static constexpr std::size_t kMaxStyleSheetSize = 524288;

    StyleSheetParser();
    virtual ~StyleSheetParser();
    StyleSheetParser(const StyleSheetParser&) = delete;
    StyleSheetParser& operator=(const StyleSheetParser&) = delete;

    // Parses `length` bytes of comment-free CSS at `text` (not necessarily zero-terminated; null counts as
    // empty). Each rule's style is filed in *styleMap (not null) under its selector keys (a key several rules name
    // gets the style of their declarations cascaded); a key already in the map keeps its style. Rules with the
    // same declarations (after shorthand expansion and cascading) share one style; the returned list (never null)
    // holds each style once, those of single rules in the order of the first rule declaring them, then those of
    // cascaded keys. The map is changed
    // only once the whole text is parsed. With a `fontSourceMap`, each "@font-face" block adds face key -> source to it
    // (fontFaceKey of its font-family, font-weight and font-style; of the blocks of one key the one whose weight lies
    // nearest 400, or 700 for a bold key, wins, the first of equally near ones; a key the map had keeps its source;
    // within a block the last src counts); a block without a family or a source adds nothing. Without a map they are
    // skipped. Logs the debug lines "css start......" and "css end !!" (tag "css"). May throw std::bad_alloc only;
    // *styleMap and *fontSourceMap are then unchanged.
    std::unique_ptr<StyleList> parse(const char* text, std::size_t length, StyleMap* styleMap,
                                     FontSourceMap* fontSourceMap);

    // Reads a style sheet from `stream` (not yet open; borrowed, and closed again but not deleted here) through a
    // CSSInputStream, at most kMaxStyleSheetSize comment-free bytes, and parses it. Null, with the maps unchanged,
    // when the stream cannot be opened, holds nothing, or memory runs out (logged as an error).
    std::unique_ptr<StyleList> parseStream(InputStream* stream, StyleMap* styleMap, FontSourceMap* fontSourceMap);

    // Parses CSS already in memory (a style element's text). This text does not pass through comment removal:
    // a comment inside a block swallows the declaration after it. Null for a null text, a zero length, or when
    // memory runs out (logged as an error), with the maps unchanged.
    std::unique_ptr<StyleList> parseStyleContent(const char* text, std::size_t length, StyleMap* styleMap,
                                                 FontSourceMap* fontSourceMap);

    // The style of a "style" attribute (a zero-terminated UTF-8 text; null counts as empty): its declarations,
    // with only margin and padding expanded (border shorthands have no effect here). Never null; the caller owns
    // the style. May throw std::bad_alloc only.
    static std::unique_ptr<TextStyle> parseInlineStyle(const char* text);

    // A new style from the declarations of one rule (never null; the caller owns it). Reads the properties the
    // engine understands and ignores all others:
    // Values are read without the priority marker readDeclarations() keeps at their end; when some declarations
    // carry it, the style's importantPart() is the style of those declarations alone.
    // - text-align, text-decoration, vertical-align, font-weight, font-style, list-style-type and
    //   border-{left,top,right,bottom}-style through TextStyle's keyword tables (unlisted values give 0);
    // - border-*-width: stored when greater than 0;
    // - border-*-color, color, background-color: through TextStyle::colourValue, stored even when empty;
    // - background-image: urlValue() of the value, not yet resolved to a path;
    // - font-family: stored as written when not empty;
    // - font-size: when not empty; a keyword becomes its factor in rem ("larger" and other words 1.0 em), a
    //   leading "." gets a "0", a positive size in px becomes rem at 16 px to the rem (24px is 1.5 rem: the book's
    //   pixels against its 16-pixel text, the reader's text size), and any other size whose unit reads as px (a
    //   bare number, an unknown unit, none at all, 0px) becomes 1.0 em;
    // - line-height: when not empty; a px result becomes 1.0 em; also kept as the style's line height;
    // - padding-*, margin-*, text-indent, width, height: "auto" gives {-100, px}; other non-empty values are
    //   stored unless negative (a minus sign or keyword reads as 0 and is stored); a negative text-indent (a
    //   hanging indent) is stored negative.
    static std::unique_ptr<TextStyle> createTextStyle(const DeclarationMap& declarations);

    // The most "@import" rules of one sheet that are read.
    static constexpr std::size_t kMaxImports = 64;
    // The addresses of the "@import" rules that open a style sheet's text (after blanks, comments, "<!--", "-->"
    // and an "@charset" rule; an "@import" after the first rule does not count), in their order, at most
    // kMaxImports: url(...) or a quoted text, as urlValue() reads them, not yet resolved. An import whose media
    // list names no screen ("print", "speech") is passed over; "all", "screen" and media features count.
    static std::vector<std::string> importAddresses(const char* text, std::size_t length);
    // The addresses importAddresses() gave for the text of the last parse().
    const std::vector<std::string>& lastImports() const { return m_imports; }

    // The value of property `name`, or the empty text when `declarations` has none.
    static std::string declarationValue(const DeclarationMap& declarations, const std::string& name);

    // The address inside "url(...)" (the text itself when it is not such a function), without one pair of
    // matching single or double quotes around it, with %XX escapes decoded.
    static std::string urlValue(const std::string& text);

    // The family names of a font-family value ("'Body Text', Georgia , serif" gives "Body Text", "Georgia",
    // "serif"), in their order: a quoted name without its quotes (text after its closing quote up to the next
    // comma is passed over; a quote left open ends at a line end, as a CSS string does), an unquoted one with the
    // blanks around it removed and each run of blanks inside it made one space. Escapes are read as CSS reads them:
    // "\5B8B " is U+5B8B, "\," a comma; an escape of a control character gives a space. Empty names are dropped.
    static std::vector<std::string> fontFamilyNames(const std::string& value);

    // The key a face of the family `name` (one name, as fontFamilyNames gives it) is filed under in the font maps
    // (FontSourceMap, FontFaceMap and the book's registered fonts): the name with ASCII letters lower-cased (CSS
    // compares family names so), followed for a bold, italic or bold italic face by a line feed and "bold",
    // "italic" or "bold italic". A regular face's key is the lower-cased name alone.
    static std::string fontFaceKey(const std::string& name, bool bold, bool italic);

    // The keys of the faces of family `name` that may draw a run bold and italic as asked, best first: the face
    // itself, then (as CSS matches a face: the style before the weight) the italic face of regular weight, the
    // bold face of regular style, the regular face. Each key once; a regular run gets the regular face's alone.
    static std::vector<std::string> fontFaceKeysFor(const std::string& name, bool bold, bool italic);

    // Whether an "@font-face" font-weight value names a bold face: "bold", "bolder", or a weight of 600 or more
    // (of a range "400 700", its first weight).
    static bool isBoldFaceWeight(const std::string& value);
    // Whether an "@font-face" font-style value names an italic face: "italic" or "oblique" (with an angle or not).
    static bool isItalicFaceStyle(const std::string& value);

private:
    // Declares the four longhands of a box shorthand ("margin", "padding", "border-style", "border-width",
    // "border-color") in `declarations` (marked important with `important`). `name` must be one of those five.
    static void expandBoxShorthand(const std::string& name, const std::string& value, bool important,
                                   DeclarationMap* declarations);
    // Declares the style, width and colour longhands of "border" or one of its four side forms.
    static void expandBorderShorthand(const std::string& name, const std::string& value, bool important,
                                      DeclarationMap* declarations);
    // Reads one "@font-face" block into `fontSourceMap`; `fits` holds, for each key the parse filed, how far the
    // weight of the face filed lies from the key's (the nearest face of a key wins).
    static void readFontFace(const std::string& block, FontSourceMap* fontSourceMap, std::map<std::string, long>* fits);
    // createTextStyle() without the important part.
    static std::unique_ptr<TextStyle> styleOfDeclarations(const DeclarationMap& declarations);
    // Fills `declarations` from a block or attribute text; `allShorthands` false expands only margin and padding.
    static void readDeclarations(const std::string& block, bool allShorthands, DeclarationMap* declarations);

    const std::string m_tag;
    AppLogger* const m_logger; // process-wide, not owned
    std::vector<std::string> m_imports; // see lastImports()
};

#endif // READCORE_ENGINE_FOUNDATION_CSS_STYLESHEETPARSER_H
