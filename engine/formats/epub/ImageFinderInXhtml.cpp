/*
 * Scans one XHTML page for its picture and stops at the first match. findImage resets all
 * per-search state and runs readDocument, whose start-tag callback fills m_result and calls
 * interrupt(). Each link element adds its style sheet to m_styleMap, and a later body element's
 * class is looked up there, so only sheets linked before the body count.
 */
#include "engine/formats/epub/ImageFinderInXhtml.h"

#include <cstring>

#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/css/CSSService.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/io/FilePath.h"
#include "engine/foundation/text/TextStyle.h"

ImageFinderInXhtml::ImageFinderInXhtml() = default;

ImageFinderInXhtml::~ImageFinderInXhtml() = default;

std::string ImageFinderInXhtml::findImage(const File& page)
{
    m_result.clear();
    m_drawing = false;
    m_pageDirectory = archiveEntryDirectory(page.path());
    m_styleMap.clear();
    m_styleLists.clear();
    static_cast<void>(readDocument(page)); // what was found before a fault stands
    return m_result;
}

void ImageFinderInXhtml::startElementHandler(const char* tag, const char** attributes)
{
    if (tag == nullptr) {
        return;
    }
    const char* image = nullptr;
    // An svg only records that a drawing was met and keeps reading, so an image element inside it
    // can still give the picture.
    if (std::strcmp(tag, "svg") == 0) {
        m_drawing = true;
        return;
    }
    if (std::strcmp(tag, "img") == 0) {
        image = attributeValue(attributes, "src");
    } else if (std::strcmp(tag, "image") == 0) {
        // (Its href, or else XLink's, as older drawings name it.)
        image = attributeValue(attributes, "href");
        if (image == nullptr) {
            image = attributeValueByPredicate(attributes, FullNamePredicate(kXLinkNamespace, "href"));
        }
    } else if (std::strcmp(tag, "link") == 0) {
        const char* rel = attributeValue(attributes, "rel");
        const char* type = attributeValue(attributes, "type");
        const char* href = attributeValue(attributes, "href");
        // Both rel and type are compared lower-cased, so "StyleSheet" and "TEXT/CSS" count; a link
        // that lacks any of the three attributes is passed over.
        if (rel != nullptr && type != nullptr && href != nullptr && UnicodeUtil::toLower(rel) == "stylesheet"
            && UnicodeUtil::toLower(type) == "text/css") {
            CSSService cssService;
            std::unique_ptr<StyleList> list
                = cssService.parseFile(resolveRelativePath(m_pageDirectory, urlDecode(href)), &m_styleMap, nullptr);
            if (list) {
                m_styleLists.push_back(std::move(list));
            }
        }
        return;
    } else if (std::strcmp(tag, "body") == 0) {
        const char* className = attributeValue(attributes, "class");
        if (className == nullptr) {
            return;
        }
        // Looked up as a class selector, so class "cover" finds ".cover"; a class list such as "a
        // b" is looked up whole, as ".a b".
        const auto style = m_styleMap.find(std::string(".") + className);
        if (style != m_styleMap.end() && style->second != nullptr && !style->second->backgroundImage().empty()) {
            m_result = style->second->backgroundImage();
            interrupt();
        }
        return;
    }
    if (image != nullptr) {
        m_result = resolveRelativePath(m_pageDirectory, urlDecode(image));
        interrupt();
    }
}
