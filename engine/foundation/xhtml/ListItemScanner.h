#ifndef READCORE_ENGINE_FOUNDATION_XHTML_LISTITEMSCANNER_H
#define READCORE_ENGINE_FOUNDATION_XHTML_LISTITEMSCANNER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/foundation/xml/XMLParser.h"

class File;

// Reads an XHTML content file again, once, to count the items of every ordered list in it, so that a list that
// counts down can number its first item before the parser has read the rest. Ordered lists are numbered from 1 in
// the order their ol elements start (every ol element counted, wherever it stands, a hidden one too). A list's items
// are the li elements whose nearest enclosing ol or ul is that list and that show something (an element other than
// a list, or text other than white space, in the item or in the items of the lists inside it): an item showing
// nothing takes no number in the parser either. What a script, a style sheet or an element hidden by its hidden
// attribute or its inline style holds shows nothing (elements hidden by a style sheet are not known here). An li
// opening inside an li of the same list ends that one.
//
// The document is read as the XHTML parser reads it (HTML content, leniently), so both see the same elements.
// Made per document, at most once. Thread-safety: none; used by the thread of the parser that made it.
class ListItemScanner : public XMLParser
{
public:
    ListItemScanner() = default;

    // Reads `file` to its end; false when it cannot be read.
    bool read(const File& file);

    // The items of the `listIndex`-th ol element of the file read; 0 when there is no such list.
    int32_t items(int32_t listIndex) const;

    void startElementHandler(const char* tag, const char** attributes) override;
    void endElementHandler(const char* tag) override;
    void characterDataHandler(const char* text, int length) override;
    bool processNamespaces() override { return true; }
    bool readsHtml() const override { return true; }

private:
    // An open ol or ul (`index` into m_items; -1 for a ul), the open items outside it (`firstItem` of m_openItems)
    // and the element depth it opened at.
    struct OpenList
    {
        int32_t index = -1;
        std::size_t firstItem = 0;
        int32_t depth = 0;
    };
    // An open li: its list's index into m_items (-1 for a ul's) and the element depth it opened at.
    struct OpenItem
    {
        int32_t list = -1;
        int32_t depth = 0;
    };
    // Something shows at the place the reading is at: every open item holds something (each counts once).
    void markShown();

    std::vector<int32_t> m_items; // per ol element, its items holding something
    std::vector<OpenList> m_open; // the lists open where the reading is, the innermost last
    std::vector<OpenItem> m_openItems; // the items open where the reading is, the innermost last
    std::size_t m_shownItems = 0; // the first m_openItems hold something (the outer items of those that do too)
    int32_t m_depth = 0; // of the open elements
    int32_t m_hiddenDepth = 0; // of the element whose content shows nothing; 0 outside any
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_LISTITEMSCANNER_H
