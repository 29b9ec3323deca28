#ifndef READCORE_ENGINE_FOUNDATION_XHTML_TABLECOLUMNCOUNTER_H
#define READCORE_ENGINE_FOUNDATION_XHTML_TABLECOLUMNCOUNTER_H

#include <cstdint>
#include <string_view>
#include <vector>

// Counts, for every table of an XHTML document, the grid columns the cells of all its rows start in, from the
// document's text alone (no XML parse): the parser writes the count on a table's start before it has read the
// table's rows, so that a later row holding more cells than the first keeps a column for each.
//
// Tables are numbered from 1 in the order their table elements start, as the XHTML parser numbers them (every
// table element counted, wherever it stands; names compared without regard to case, a prefixed name is another
// element). Each cell (td, th) of a row (tr) of the innermost open table stands in the first grid column from where
// the cell before it ends that no cell of a row above spans down into (rowspan); it takes its colspan columns (a
// number above 1, at most 1000, as XHTMLTagCellAction reads spans; else 1). A table's count is one past the last
// column a cell of it starts in, at most TextStyle::kMaxTableColumns; 0 for a table with no cell in a row.
//
// The text is read as markup: comments, CDATA sections, processing instructions and declarations are passed over,
// as is the content of script and style elements; a tag ends at its first '>' (a '>' inside a quoted attribute value
// of a table, tr, td or th may so cut its attributes short), and a '<' inside an attribute value (XML allows none) is
// taken for a tag's start. A row left open ends where the next row of its table starts; an element left open ends
// with the table around it. Entity references in attribute values are not replaced (a span written so counts 1).
//
// Thread-safety: none needed; immutable once made.
class TableColumnCounter
{
public:
    explicit TableColumnCounter(std::string_view document);

    // The count of table `tableIndex` (from 1); 0 when the document holds no such table.
    int32_t columns(int32_t tableIndex) const;

private:
    struct OpenTable
    {
        std::size_t index = 0; // into m_columns
        bool inRow = false;
        // For each grid column, the row up to which (exclusive) a cell of a row above spans down into it; the
        // open row's index and the column its next cell takes at the earliest.
        std::vector<int32_t> coveredUntil;
        int32_t row = -1;
        int32_t nextColumn = 0;
    };

    enum class Element { Other, Table, Row, Cell, Script, Style };

    // The element a name (in any case) names.
    static Element elementNamed(std::string_view name);
    // An element starts (`attributes`: its tag's text after the name) or ends.
    void startElement(Element element, std::string_view attributes);
    void endElement(Element element);

    std::vector<int32_t> m_columns; // per table
    std::vector<OpenTable> m_open; // the tables open where the reading is, the innermost last
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_TABLECOLUMNCOUNTER_H
