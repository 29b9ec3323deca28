#include "engine/foundation/xhtml/XHTMLTagSvgAction.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

#include "engine/foundation/xhtml/XHTMLParser.h"
#include "engine/foundation/xml/XMLParser.h"

namespace {

// The width and height of a view box ("min-x min-y width height", apart by blanks or commas); none unless both
// are positive numbers.
std::optional<std::pair<double, double>> viewBoxSize(const char* text)
{
    if (text == nullptr) {
        return std::nullopt;
    }
    double values[4] = {};
    const char* at = text;
    for (double& value : values) {
        while (*at == ' ' || *at == ',' || *at == '\t' || *at == '\n' || *at == '\r') {
            ++at;
        }
        char* end = nullptr;
        value = std::strtod(at, &end);
        if (end == at) {
            return std::nullopt;
        }
        at = end;
    }
    if (!(values[2] > 0.0) || !(values[3] > 0.0) || !std::isfinite(values[2]) || !std::isfinite(values[3])) {
        return std::nullopt;
    }
    return std::make_pair(values[2], values[3]);
}

} // namespace

void XHTMLTagSvgAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    // (The lenient HTML reader hands attribute names on in lower case.)
    const char* viewBox = XMLParser::attributeValue(attributes, "viewBox");
    parser.openSvg(viewBoxSize(viewBox != nullptr ? viewBox : XMLParser::attributeValue(attributes, "viewbox")));
}

void XHTMLTagSvgAction::doAtEnd(XHTMLParser& parser)
{
    parser.closeSvg();
}
