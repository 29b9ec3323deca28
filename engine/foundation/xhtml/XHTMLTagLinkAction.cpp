#include "engine/foundation/xhtml/XHTMLTagLinkAction.h"

#include <exception>
#include <string>

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/css/CSSService.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/xhtml/AbstractBookReader.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

void XHTMLTagLinkAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    try {
        const char* rel = XMLParser::attributeValue(attributes, "rel");
        if (rel == nullptr || UnicodeUtil::toLower(rel) != "stylesheet") {
            return;
        }
        const char* type = XMLParser::attributeValue(attributes, "type");
        if (type != nullptr && UnicodeUtil::toLower(type) != "text/css") {
            return;
        }
        const char* href = XMLParser::attributeValue(attributes, "href");
        if (href == nullptr) {
            return;
        }
        parser.addLinkedSheet(resolveRelativePath(parser.getDocumentDirectory(), urlDecode(href)));
    } catch (const std::exception& e) {
        parser.getLogger()->error("XHTMLTagLinkAction", std::string("doAtStart exception what : ") + e.what());
    }
}

void XHTMLTagLinkAction::doAtEnd(XHTMLParser& /*parser*/) { }
