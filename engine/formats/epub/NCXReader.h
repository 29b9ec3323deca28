#ifndef READCORE_ENGINE_FORMATS_EPUB_NCXREADER_H
#define READCORE_ENGINE_FORMATS_EPUB_NCXREADER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/xml/XMLParser.h"

// One navPoint of an NCX: its order key (playOrder, or the reader's running counter), its label as read, the
// archive entry name it points to (with its "#" fragment), and its children in document order. The NCXReader
// that made it owns it.
struct NavPoint
{
    std::vector<NavPoint*> children; // empty for a leaf
    int32_t orderKey = 0;
    std::string label;
    std::string src;
};

// Reads the navMap of an NCX into a tree of NavPoints. Namespace prefixes are cut off tag names ("ncx:navPoint"
// is a navPoint); names are compared case-sensitively. A navPoint's content src is percent-decoded, resolved
// against the NCX's folder and reduced to its archive entry name; a navPoint whose label is empty gets "...".
// The order key is the playOrder attribute read as hexadecimal (as the C library's strtol with base 16 reads
// it; for decimal digit strings the order is the same as in base 10), or else the next value of a counter that
// starts at 0. Malformed XML ends the tree at the fault.
//
// Any nesting depth is safe: the reader keeps its navPoints in one flat list and frees them without recursion.
// Lifetime: made for one read; the navPoints live as long as the reader. Thread-safety: one thread.
class NCXReader : public XMLParser
{
public:
    // `ncxDirectory`: the NCX's folder ("/b/a.epub?OEBPS/"), against which the content srcs are resolved.
    explicit NCXReader(const std::string& ncxDirectory);
    ~NCXReader() override;

    void startElementHandler(const char* tag, const char** attributes) override;
    void endElementHandler(const char* tag) override;
    void characterDataHandler(const char* text, int length) override;
    bool processNamespaces() override { return false; }

    // The navMap's own navPoints, in document order.
    const std::vector<NavPoint*>& navPoints() const { return m_topLevel; }

private:
    enum State { kOutside = 0, kNavMap = 1, kNavPoint = 2, kNavLabel = 3, kText = 5 };

    NavPoint* newNavPoint(const char** attributes);

    int32_t m_orderCounter = 0;
    std::vector<std::unique_ptr<NavPoint>> m_owned; // every navPoint made, flat
    std::vector<NavPoint*> m_topLevel;
    std::vector<NavPoint*> m_open; // navPoints whose end tag has not come yet
    const std::string m_ncxDirectory;
    int32_t m_state = kOutside;
};

#endif // READCORE_ENGINE_FORMATS_EPUB_NCXREADER_H
