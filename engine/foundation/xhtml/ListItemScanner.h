#ifndef READCORE_ENGINE_FOUNDATION_XHTML_LISTITEMSCANNER_H
#define READCORE_ENGINE_FOUNDATION_XHTML_LISTITEMSCANNER_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/AbstractBookReader.h"

class File;

// Counts the items of every ordered list of an XHTML content file ahead, so that a list that counts down can
// number its first item before the parser has read the rest, and notes the widths the cells of its tables' rows
// set, so that a row cut by a table in one of its cells knows the widths of the cells after the cut. The file is read
// once more by a parser of its own (XHTMLParser::countListItems()) whose book reader this scanner is: it drops
// everything it is handed, so the count is the parser's own decision, item by item (an item hidden by any style sheet,
// holding only an empty anchor, a missing picture or a script shows nothing and takes no number, nor is it counted).
// Ordered lists are numbered from 1 in the order their ol elements start (every ol element counted, a hidden one too).
//
// What the parser reads of its book reader (the book model's style sheets, the block, the text size) comes from
// `source`, the reader of the parser that asks; nothing is written to it nor to the book model.
// Made per document, at most once. Thread-safety: none; used by the thread of the parser that made it.
class ListItemScanner : public AbstractBookReader
{
public:
    // `source` must outlive the scanner.
    explicit ListItemScanner(AbstractBookReader& source);

    // Reads `file` (named `name`, under the archive prefix `prefix`, as the parser that asks reads it) to its end.
    void read(const File& file, const std::string& name, const std::string& prefix);

    // The items of the `listIndex`-th ol element of the file read; 0 when there is no such list.
    int32_t items(int32_t listIndex) const;
    // The width the cell in `column` of row `rowIndex` (from 1) of the `tableIndex`-th table element of the file
    // read sets, as the parser wrote it (XHTMLParser::noteCellWidth()); none when it sets none or has no such cell.
    std::optional<TextStyleLength> cellWidth(int32_t tableIndex, int32_t rowIndex, int32_t column) const;

    // Content: dropped.
    void beginParagraph(int32_t /*kind*/) override { }
    void endParagraph() override { }
    void addParagraphStyle(const TextStyle& /*style*/) override { }
    void addStyle(const TextStyle& /*style*/, bool /*toParser*/) override { }
    void startTextType(int32_t /*kind*/) override { }
    void endTextType(int32_t /*kind*/) override { }
    void addData(const std::string& /*text*/) override { }
    void passDataToParser() override { }
    void flushData() override { }
    void addIsExistAttribute(bool /*flag*/) override { }
    void addAttribute(int32_t /*key*/, int32_t /*value*/) override { }
    std::optional<ImageSize> addImage(const std::string& archivePath, const std::string& memberPath,
                                      const TextStyle& style, int32_t maxWidth, int32_t maxHeight) override;
    void addRowAnchor(const std::string& /*key*/) override { }

    // State: the source's, but for the link counter, which is the scanner's own.
    BookModel* getBookModel() override { return m_source.getBookModel(); }
    bool isForward() const override { return m_source.isForward(); }
    int32_t getBlockIndex() const override { return m_source.getBlockIndex(); }
    int64_t getParagraphCounter() const override { return m_source.getParagraphCounter(); }
    int32_t getLinkCounter() const override { return m_linkCounter; }
    void setLinkCounter(int32_t counter) override { m_linkCounter = counter; }
    int32_t getPageIndex() const override { return m_source.getPageIndex(); }
    int32_t getTextSize() const override { return m_source.getTextSize(); }
    void loadBookFonts(FontFaceMap& /*fontFaces*/, std::map<std::string, std::string>& /*registeredFonts*/) override { }

private:
    AbstractBookReader& m_source;
    std::vector<int32_t> m_items; // per ol element, the items the parser numbered
    std::map<std::tuple<int32_t, int32_t, int32_t>, TextStyleLength> m_cellWidths; // by table, row and column
    int32_t m_linkCounter = 0;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_LISTITEMSCANNER_H
