#ifndef READCORE_TESTS_SUPPORT_BOOKTEXTPROBE_H
#define READCORE_TESTS_SUPPORT_BOOKTEXTPROBE_H

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The text of a book two ways, for tests that compare them: what a reader should find in a content document,
// read with expat directly (not through the engine's XML reader or XHTML parser), and the text of the paragraphs
// the engine recorded in a block cache file, cut at its paragraph addresses and read the way the reader's
// paragraph decoder reads them.
class BookTextProbe
{
public:
    BookTextProbe() = delete;

    // What a document's head asks for: the style sheets it links (rel="stylesheet", href as written) and the text
    // of its style elements.
    struct DocumentStyles
    {
        std::vector<std::string> linkedSheets;
        std::string styleText;
    };

    // The visible text of a document's body and where link targets in it lead.
    struct VisibleText
    {
        std::string text; // UTF-8, in document order
        // The offset into `text` at which each element id starts.
        std::vector<std::pair<std::string, std::size_t>> targets;
    };

    // False, with the parser's message in *error, when the document is not well-formed.
    static bool documentStyles(const std::string& xhtml, DocumentStyles* styles, std::string* error);

    // The simple selectors ("p", ".c", "p.c", "#id") of the rules in `css` that set display to none; rules with
    // any other selector (descendants, attributes, pseudo-classes) are left out, as the engine leaves them out.
    static std::set<std::string> hiddenSelectors(const std::string& css);

    // The body's text without what is not shown: the text of script and style elements, of elements with the
    // hidden attribute and of elements a selector of `hidden` matches (by tag, id, class or tag and class), and
    // all they hold. False, with a message in *error, when the document is not well-formed.
    static bool visibleText(const std::string& xhtml, const std::set<std::string>& hidden, VisibleText* visible,
                            std::string* error);

    // The first `count` characters of `text` from byte `offset` on that are not white space, as 16-bit units.
    static std::u16string nonBlankFrom(const std::string& text, std::size_t offset, std::size_t count);
    // All characters of UTF-8 text but white space, as 16-bit units (as the text model stores them).
    static std::u16string nonBlank(const std::string& text);

    // The text of each paragraph of a block, white space removed: the records from each paragraph address to the
    // next (the last to the end of the block), up to the paragraph's own end record; the end record of an
    // inline element that began in an earlier paragraph does not end it.
    static std::vector<std::u16string> paragraphTexts(const std::string& blockBytes,
                                                      const std::vector<int64_t>& addresses);
};

#endif // READCORE_TESTS_SUPPORT_BOOKTEXTPROBE_H
