/*
 * Handles the a element while body text is read: a start with a non-empty href resolves the link's
 * target, records it in the book model and opens a link run. The run goes either into the elements
 * a list is collecting or onto the book reader as a kind-53 text run carrying the block, link
 * number and link type. The parser's link-type stack pairs each start with its end: doAtStart
 * always pushes exactly one entry, and -1 tells doAtEnd there is nothing to close.
 */
#include "engine/foundation/xhtml/XHTMLTag_A_Action.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/StringUtil.h"
#include "engine/foundation/css/CSSService.h"
#include "engine/foundation/io/FilePath.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/AbstractBookReader.h"
#include "engine/foundation/xhtml/HtmlElement.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

namespace {

// The text kind of link runs; startTextType and endTextType must get the same value.
constexpr int32_t kLinkKind = 53;

} // namespace

std::string XHTMLTag_A_Action::internalTarget(const XHTMLParser& parser, const std::string& href)
{
    // A fragment-only href is read against the current file, so "#n" in ch1.xhtml becomes
    // "ch1.xhtml#n".
    const std::string d = !href.empty() && href[0] == '#' ? parser.getFileName() + href : href;

    // When the href's folders repeat the end of the document's folder ("Text/ch1.xhtml#n" in ".../OEBPS/Text/"),
    // the href is read from the folder where that repetition starts.
    bool baseSet = false;
    std::string base;
    const std::size_t lastSlash = d.rfind('/');
    const std::vector<std::string> parts = lastSlash != std::string::npos && lastSlash > 0
        ? splitString(d.substr(0, lastSlash), "/", true)
        : std::vector<std::string>();
    // An href that walks up ("../Text/ch2.xhtml") is relative to the document: resolveRelativePath reads it.
    if (std::find(parts.begin(), parts.end(), "..") == parts.end()) {
        std::string q = parser.getDocumentDirectory();
        // Parts are matched innermost first against q's last component; e.g. q ".../OEBPS/Text/"
        // with part "Text" trims to ".../OEBPS/Text", matches, and base becomes ".../OEBPS/",
        // giving ".../OEBPS/Text/ch1.xhtml#n".
        for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
            if (!q.empty() && q.back() == '/') {
                q.pop_back();
            }
            const std::size_t slash = q.rfind('/');
            if (slash == std::string::npos) {
                break;
            }
            std::size_t componentStart = slash + 1;
            // The component after an archive path ("a.epub?OEBPS") is the member folder after the delimiter.
            std::string archive;
            std::string memberFolder;
            if (splitArchiveMemberPath(q.substr(componentStart), &archive, &memberFolder) && !archive.empty()) {
                // Only the member folder after the archive delimiter is compared, not the archive
                // name before it.
                componentStart = q.size() - memberFolder.size();
            }
            if (q.compare(componentStart, std::string::npos, *part) == 0) {
                q.resize(componentStart);
                base = q;
                baseSet = true;
            }
        }
    }
    // With no matching folder the href is resolved against the document directory instead.
    const std::string baseAndD = baseSet ? base + d : resolveRelativePath(parser.getDocumentDirectory(), d);
    std::string archive;
    std::string member;
    // Of an archive path only the member part is kept, then percent-decoded.
    return urlDecode(splitArchiveMemberPath(baseAndD, &archive, &member) ? member : baseAndD);
}

int32_t XHTMLTag_A_Action::startLink(XHTMLParser& parser, const std::string& href, int32_t linkType)
{
    AbstractBookReader& reader = parser.getBookReader();
    const std::string target = linkType == kExternalLinkType ? href : internalTarget(parser, href);
    const int32_t block = reader.getBlockIndex();
    const int32_t number = reader.getLinkCounter();
    // The counter advances even when only counting, so link numbers in a block match those of a
    // full pass.
    if (!parser.countsOnly()) {
        reader.getBookModel()->addHyperlink(block, number, target);
    }
    reader.setLinkCounter(number + 1);

    XHTMLParser::ListState& list = parser.getListState();
    std::vector<HtmlElement>* elements = list.collecting ? list.currentElements() : nullptr;
    if (elements != nullptr) {
        // A paragraph start is added first when the collected list is still empty.
        if (elements->empty()) {
            elements->emplace_back(HtmlElement::kParagraphStart, 51, parser.currentTextStyle());
        }
        HtmlElement link(HtmlElement::kInlinePiece, kLinkKind, parser.currentTextStyle());
        link.attributes = {{1, block}, {2, number}, {3, linkType}};
        elements->push_back(std::move(link));
        return linkType;
    }
    reader.startTextType(kLinkKind);
    // Each attribute is preceded by addIsExistAttribute(true), and addIsExistAttribute(false)
    // follows the last.
    reader.addIsExistAttribute(true);
    reader.addAttribute(1, block);
    reader.addIsExistAttribute(true);
    reader.addAttribute(2, number);
    reader.addIsExistAttribute(true);
    reader.addAttribute(3, linkType);
    reader.addIsExistAttribute(false);
    // The default colour is set on the top style before currentTextStyle() is taken, so the style
    // handed to the reader carries it.
    if (TextStyle* top = parser.topStyle(); top != nullptr && top->colour().empty()) {
        top->setColour("#034fcd");
    }
    const std::unique_ptr<TextStyle> style = parser.currentTextStyle();
    reader.addStyle(*style, true);
    return linkType;
}

void XHTMLTag_A_Action::doAtStart(XHTMLParser& parser, const char** attributes)
{
    const char* href = XMLParser::attributeValue(attributes, "href");
    if (href == nullptr || *href == '\0') {
        // Pushing -1 keeps the stack paired with this element's end even though no link starts.
        parser.getLinkTypes().push_back(-1);
        return;
    }
    const int32_t linkType = referenceLinkType(href);
    AbstractBookReader& reader = parser.getBookReader();
    reader.passDataToParser();
    // Pending text is flushed first so text before the tag stays outside the link run.
    reader.flushData();
    int32_t started = -1;
    try {
        // On an exception started stays -1, so doAtEnd closes nothing.
        started = startLink(parser, href, linkType);
    } catch (const std::exception& e) {
        parser.getLogger()->error("XHTMLTag_A_Action", std::string("doAtStart exception what : ") + e.what());
    }
    parser.getLinkTypes().push_back(started);
}

void XHTMLTag_A_Action::doAtEnd(XHTMLParser& parser)
{
    std::vector<int32_t>& linkTypes = parser.getLinkTypes();
    if (linkTypes.empty()) {
        return;
    }
    const int32_t linkType = linkTypes.back();
    linkTypes.pop_back();
    // When addEndElement returns true, no run is ended on the reader.
    if (linkType == -1 || parser.addEndElement(HtmlElement::kInlineEnd)) {
        return;
    }
    AbstractBookReader& reader = parser.getBookReader();
    reader.passDataToParser();
    reader.flushData();
    reader.endTextType(kLinkKind);
}
