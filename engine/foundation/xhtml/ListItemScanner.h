#ifndef READCORE_ENGINE_FOUNDATION_XHTML_LISTITEMSCANNER_H
#define READCORE_ENGINE_FOUNDATION_XHTML_LISTITEMSCANNER_H

#include <cstdint>
#include <vector>

#include "engine/foundation/xml/XMLParser.h"

class File;

// Reads an XHTML content file again, once, to count the items of every ordered list in it, so that a list that
// counts down can number its first item before the parser has read the rest. Ordered lists are numbered from 1 in
// the order their ol elements start (every ol element counted, wherever it stands). A list's items are the li
// elements whose nearest enclosing ol or ul is that list and that hold something (an element, or text other than
// white space): an item holding nothing takes no number in the parser either.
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
    // An open ol or ul (`index` into m_items; -1 for a ul) and its open li elements, the innermost last (an li
    // directly inside another li of the same list), each with whether it holds something yet.
    struct OpenList
    {
        int32_t index = -1;
        std::vector<bool> openItems;
    };
    // Something shows in every open item of the innermost list: each counts once.
    void markShown();

    std::vector<int32_t> m_items; // per ol element, its items holding something
    std::vector<OpenList> m_open; // the lists open where the reading is, the innermost last
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_LISTITEMSCANNER_H
