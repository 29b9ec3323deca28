#ifndef READCORE_ENGINE_FOUNDATION_CSS_CSSSERVICE_H
#define READCORE_ENGINE_FOUNDATION_CSS_CSSSERVICE_H

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/css/StyleContainers.h"

class AppLogger;
class StyleSheetParser;

// Connects the style sheet parser to a book: parses a style sheet file named by its engine path, or CSS text
// taken from a document, into the caller's StyleMap; turns the "@font-face" sources into font file paths in the
// book's FontFaceMap; and makes the background-image path of every parsed style a path in the book's file
// space (resolved against the style sheet's folder).
//
// Font sources: each url() of a "src" list names a candidate file, written with single, double or no quotes,
// with CSS escapes and percent escapes undone and its fragment or query dropped; format() hints and local()
// sources are passed over, and so is an address naming a scheme ("http:", "data:"), which is never a file of
// the book. Of several candidates the first that exists is taken (the first when none does); a single one is
// taken without looking. Every candidate is resolved with resolveRelativePath, so none leads out of the book.
// Each face is filed under its key (StyleSheetParser::fontFaceKey: the family name as CSS compares it, and whether
// the face is bold and italic), so that the regular, bold and italic faces of one family each keep their file. A
// face already in the FontFaceMap keeps its file.
//
// Thread-safety: a service, its parser and the maps it fills belong to one thread at a time. A FontFaceMap
// shared by several threads (the book model's) must be locked by the caller around each call that is given it.
// Lifetime: made for one task; keeps nothing between calls. The StyleList it returns belongs to the caller, who
// keeps it as long as the StyleMap is used.
class CSSService
{
public:
    CSSService();
    ~CSSService();
    CSSService(const CSSService&) = delete;
    CSSService& operator=(const CSSService&) = delete;

    // Parses the style sheet at `path` (a plain path or an archive member path, UTF-8) into *styleMap, resolving
    // references against the sheet's folder (archiveEntryDirectory of the path). Font files go into
    // *fontFaceMap when it is given; without it the "@font-face" blocks are dropped. Null, with the maps
    // unchanged, when the file has no stream, cannot be opened, or is empty.
    // With `importPaths`, it is set to the engine paths of the sheets the sheet's "@import" rules name, in their
    // order, resolved against the sheet's folder ("." segments dropped; never above the archive's root; addresses
    // naming a scheme are passed over); whether they exist is not looked at.
    // REQUIRES: FSManager is installed.
    std::unique_ptr<StyleList> parseFile(const std::string& path, StyleMap* styleMap, FontFaceMap* fontFaceMap,
                                         std::vector<std::string>* importPaths = nullptr);

    // Parses CSS text of a document (a style element) into *styleMap, resolving references against
    // `baseDirectory`, the document's folder ending with its separator ("book.epub?OEBPS/Text/"). Font files go
    // into *fontFaceMap when it is given. Null, with the maps unchanged, for empty text.
    // Logs info " parseString start 1" and " parseString start 2" (tag "CSSService ").
    // REQUIRES: FSManager is installed.
    // `importPaths` as for parseFile(), resolved against `baseDirectory`.
    std::unique_ptr<StyleList> parseString(const std::string& text, const std::string& baseDirectory,
                                           StyleMap* styleMap, FontFaceMap* fontFaceMap,
                                           std::vector<std::string>* importPaths = nullptr);

private:
    // Font files and background images of one parse, resolved against `baseDirectory`.
    void resolvePaths(const std::string& baseDirectory, const FontSourceMap& fontSources, StyleList* list,
                      FontFaceMap* fontFaceMap);

    // Sets *importPaths (when given) to the sheets the last parse imports, resolved against `baseDirectory`.
    void resolveImports(const std::string& baseDirectory, std::vector<std::string>* importPaths);
    // The addresses of the url() sources of an "@font-face" src value, in their order, ready to resolve.
    static std::vector<std::string> fontFileAddresses(const std::string& source);
    // The engine path of the font file to use of `addresses`, resolved against `baseDirectory`; empty for none.
    static std::string chooseFontFile(const std::string& baseDirectory, const std::vector<std::string>& addresses);

    const std::string m_tag;
    AppLogger* const m_logger; // process-wide, not owned
    const std::unique_ptr<StyleSheetParser> m_parser;
};

// Turns `href`, as written in a book document ("/" between folders, not percent-decoded here), into an engine
// path against `base`, the document's folder ending with its separator. Each ".." in the href walks `base` up
// one folder, but never above its root: the archive root for a folder inside an archive
// ("book.epub?OEBPS/Text/" with "../../../x.png" gives "book.epub?x.png"), the folder itself for a plain folder
// on disk ("/cache/book/" with "../../etc/passwd" gives "/cache/book/etc/passwd"). An href already written from
// the archive root ("OEBPS/Text/b.xhtml" against "book.epub?OEBPS/Text/") is taken as it is. No "./" is
// collapsed and no quote removed.
// REQUIRES: FSManager is installed (it names the delimiters). Thread-safety: stateless.
std::string resolveRelativePath(const std::string& base, const std::string& href);

// `address` (folders separated by "/") without its "." segments: "./a.css", "././a.css" and "b/./a.css" give
// "a.css", "a.css" and "b/a.css", as the archive names its members and the style sheet cache its sheets.
// Thread-safety: stateless.
std::string withoutDotSegments(std::string address);

#endif // READCORE_ENGINE_FOUNDATION_CSS_CSSSERVICE_H
