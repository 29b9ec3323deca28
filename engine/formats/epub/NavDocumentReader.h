#ifndef READCORE_ENGINE_FORMATS_EPUB_NAVDOCUMENTREADER_H
#define READCORE_ENGINE_FORMATS_EPUB_NAVDOCUMENTREADER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/formats/epub/NCXReader.h"
#include "engine/foundation/xml/XMLParser.h"

// Reads the contents list of an EPUB 3 navigation document (the XHTML page the manifest marks "nav") into the
// same tree of NavPoints an NCX gives, so that both make the same contents entries.
//
// Only the nav element whose epub:type lists "toc" counts (landmarks and page lists are passed over). Each li
// of its lists is one NavPoint; a list inside an li holds that NavPoint's children. The label is the text of the
// li's first a or span (nested markup included), with each run of white space made one blank and the ends cut;
// an empty label becomes "...". The src is the a's href, percent-decoded, resolved against the document's folder
// and reduced to its archive entry name (fragment kept); an address with a scheme ("http://...") is kept as it
// is; a span has none, and leads where its first child leads. The order key is the document order (0, 1, ...). Namespace prefixes are cut off tag
// names. Malformed XML ends the tree at the fault.
//
// Any nesting depth is safe: the NavPoints live in one flat list. Lifetime: made for one read; the NavPoints live
// as long as the reader. Thread-safety: one thread.
class NavDocumentReader : public XMLParser
{
public:
    // `navDirectory`: the document's folder ("/b/a.epub?EPUB/"), against which the hrefs are resolved.
    explicit NavDocumentReader(const std::string& navDirectory);
    ~NavDocumentReader() override;

    void startElementHandler(const char* tag, const char** attributes) override;
    void endElementHandler(const char* tag) override;
    void characterDataHandler(const char* text, int length) override;
    bool processNamespaces() override { return false; }

    // The contents list's own entries, in document order.
    const std::vector<NavPoint*>& navPoints() const { return m_topLevel; }

private:
    void finishLabel();

    const std::string m_navDirectory;
    std::vector<std::unique_ptr<NavPoint>> m_owned; // every NavPoint made, flat
    std::vector<NavPoint*> m_topLevel;
    std::vector<NavPoint*> m_open; // li elements whose end tag has not come yet
    std::vector<bool> m_labelled; // per open li: its label element has come
    int32_t m_orderCounter = 0;
    // Elements open inside the contents nav (0 outside it), and inside the label being read (0 when none).
    int32_t m_navDepth = 0;
    int32_t m_labelDepth = 0;
    bool m_tocDone = false; // the first contents nav has ended: later ones are not read
};

#endif // READCORE_ENGINE_FORMATS_EPUB_NAVDOCUMENTREADER_H
