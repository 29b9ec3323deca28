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
        const std::string address = urlDecode(href);
        if (parser.addLinkedSheet(resolveRelativePath(parser.getDocumentDirectory(), address))) {
            return;
        }
        // "./style.css" names the sheet the book lists as "style.css". Found only this way, it was never in force:
        // it does not decide how text splits into elements, which positions readers keep count.
        const std::string plain = withoutDotSegments(address);
        if (plain != address) {
            parser.addLinkedSheet(resolveRelativePath(parser.getDocumentDirectory(), plain), true, true);
        }
    } catch (const std::exception& e) {
        parser.getLogger()->error("XHTMLTagLinkAction", std::string("doAtStart exception what : ") + e.what());
    }
}

void XHTMLTagLinkAction::doAtEnd(XHTMLParser& /*parser*/) { }
