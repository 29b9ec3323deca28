#ifndef READCORE_ENGINE_FOUNDATION_XHTML_TABLEROWSCANNER_H
#define READCORE_ENGINE_FOUNDATION_XHTML_TABLEROWSCANNER_H

#include <cstdint>
#include <vector>

#include "engine/foundation/xml/XMLParser.h"

class File;

// Reads an XHTML content file again, once, to count the columns of every row of every table in it, so that the
// parser can know a row's columns before it has read that row to its end. Tables are numbered from 1 in the order
// their table elements start (every table element counted, wherever it stands), the rows of each table from 1 (the
// rows of tables inside it not counted). Each cell (td, th) of a row counts its column span: 1 unless its colspan
// is a number above 1, at most 1000; the cells of tables inside the row's cells are not counted.
//
// The document is read as the XHTML parser reads it (HTML content, leniently), so both see the same elements.
// Made per document, at most once. Thread-safety: none; used by the thread of the parser that made it.
class TableRowScanner : public XMLParser
{
public:
    TableRowScanner() = default;

    // Reads `file` to its end; false when it cannot be read.
    bool read(const File& file);

    // The columns of row `rowIndex` of table `tableIndex` in the file read; 0 when it holds no such row.
    int32_t columns(int32_t tableIndex, int32_t rowIndex) const;

    void startElementHandler(const char* tag, const char** attributes) override;
    void endElementHandler(const char* tag) override;
    bool processNamespaces() override { return true; }
    bool readsHtml() const override { return true; }

private:
    struct OpenTable
    {
        std::size_t index = 0; // into m_rows
        bool inRow = false;
    };
    std::vector<std::vector<int32_t>> m_rows; // per table, the columns of each of its rows
    std::vector<OpenTable> m_open; // the tables open where the reading is, the innermost last
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_TABLEROWSCANNER_H
