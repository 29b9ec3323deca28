#ifndef READCORE_ENGINE_FORMATS_EPUB_IMAGEFINDERINXHTML_H
#define READCORE_ENGINE_FORMATS_EPUB_IMAGEFINDERINXHTML_H

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/css/StyleContainers.h"
#include "engine/foundation/xml/XMLParser.h"

// Finds the picture of an XHTML page (a book's cover page): the first img (src) or SVG image (href, else XLink
// href) element, resolved against the page's folder; or, when a body whose class has a background image in a style
// sheet the page links comes before any image element, that background image. Namespace processing is on.
// Lifetime: made for one or more searches; each search starts afresh. Thread-safety: one thread.
class ImageFinderInXhtml : public XMLParser
{
public:
    static constexpr const char* kXLinkNamespace = "http://www.w3.org/1999/xlink";

    ImageFinderInXhtml();
    ~ImageFinderInXhtml() override;

    // The engine path of the page's picture; empty when the page cannot be read or holds none.
    std::string findImage(const File& page);
    // Whether the last search met a drawing (an svg element: the page's root, or one set in it) before it ended.
    bool foundDrawing() const { return m_drawing; }

    void startElementHandler(const char* tag, const char** attributes) override;
    bool processNamespaces() override { return true; }

private:
    std::string m_pageDirectory;
    std::string m_result;
    bool m_drawing = false;
    StyleMap m_styleMap;
    std::vector<std::unique_ptr<StyleList>> m_styleLists; // own the styles m_styleMap points to
};

#endif // READCORE_ENGINE_FORMATS_EPUB_IMAGEFINDERINXHTML_H
