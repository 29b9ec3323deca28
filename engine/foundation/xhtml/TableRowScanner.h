#ifndef READCORE_ENGINE_FOUNDATION_XHTML_TABLEROWSCANNER_H
#define READCORE_ENGINE_FOUNDATION_XHTML_TABLEROWSCANNER_H

#include <cstdint>

#include "engine/foundation/xml/XMLParser.h"

class File;

// Reads an XHTML content file again to count the columns of one row of one of its tables, before the parser has
// read that row to its end: the table that the `tableIndex`-th table element of the document opens (from 1, every
// table element counted, wherever it stands), and its `rowIndex`-th row (from 1; the rows of tables inside it are
// not counted). Each cell (td, th) of that row counts its column span: 1 unless its colspan is a number above 1,
// at most 1000; the cells of tables inside the row's cells are not counted. Reading stops at the row's end.
//
// The document is read as the XHTML parser reads it (HTML content, leniently), so both see the same elements.
// A short-lived object made per count. Thread-safety: none; used by the thread of the parser that made it.
class TableRowScanner : public XMLParser
{
public:
    TableRowScanner(int32_t tableIndex, int32_t rowIndex);

    // The row's columns in `file`; 0 when the document holds no such row or cannot be read.
    int32_t columns(const File& file);

    void startElementHandler(const char* tag, const char** attributes) override;
    void endElementHandler(const char* tag) override;
    bool processNamespaces() override { return true; }
    bool readsHtml() const override { return true; }

private:
    const int32_t m_tableIndex;
    const int32_t m_rowIndex;
    int32_t m_tablesSeen = 0;
    int32_t m_depth = 0; // 0 outside the table, 1 inside it, more inside tables in it
    int32_t m_rowsSeen = 0;
    bool m_inRow = false;
    int32_t m_columns = 0;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_TABLEROWSCANNER_H
