#include "engine/foundation/xhtml/XHTMLTagSvgAction.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <system_error>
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
    const char* const last = text + std::strlen(text);
    for (double& value : values) {
        while (*at == ' ' || *at == ',' || *at == '\t' || *at == '\n' || *at == '\r') {
            ++at;
        }
        // (from_chars, not strtod: the decimal separator is not the process locale's. It takes no plus sign.)
        if (*at == '+' && at[1] != '-') {
            ++at;
        }
        const auto [end, error] = std::from_chars(at, last, value);
        if (error != std::errc() || end == at) {
            return std::nullopt;
        }
        at = end;
    }
    if (!(values[2] > 0.0) || !(values[3] > 0.0) || !std::isfinite(values[2]) || !std::isfinite(values[3])) {
        return std::nullopt;
    }
    return std::make_pair(values[2], values[3]);
}

// A width or height attribute: pixels ("600" or "600px") or a share ("50%"), blanks around it; none unless a
// positive number.
struct Side
{
    double value = 0.0;
    bool share = false;
};

std::optional<Side> sideLength(const char* text)
{
    if (text == nullptr) {
        return std::nullopt;
    }
    const char* at = text;
    const char* const last = text + std::strlen(text);
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (isBlank(*at)) {
        ++at;
    }
    if (*at == '+' && at[1] != '-') {
        ++at;
    }
    Side side;
    const auto [end, error] = std::from_chars(at, last, side.value);
    if (error != std::errc() || end == at) {
        return std::nullopt;
    }
    at = end;
    if (std::strncmp(at, "px", 2) == 0) {
        at += 2;
    } else if (*at == '%') {
        side.share = true;
        ++at;
    }
    while (isBlank(*at)) {
        ++at;
    }
    if (*at != '\0' || !(side.value > 0.0) || !std::isfinite(side.value)) {
        return std::nullopt;
    }
    return side;
}

// A side of a drawing in the units of the drawing around it (pixels of the page for an outermost one): a share is
// of the outer drawing's box, and a nested drawing that gives no side fills the outer one's. None where the side is
// unknown (a share of the page, or no side given at all).
std::optional<double> sideInOuterUnits(const std::optional<Side>& side, const XHTMLParser::SvgBox* outer,
                                       double outerSide)
{
    if (!side.has_value()) {
        return outer != nullptr ? std::optional<double>(outerSide) : std::nullopt;
    }
    if (side->share) {
        return outer != nullptr ? std::optional<double>(side->value / 100.0 * outerSide) : std::nullopt;
    }
    return side->value;
}

} // namespace

void XHTMLTagSvgAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    const XHTMLParser::SvgBox* outer = parser.svgBox();
    // (The lenient HTML reader hands attribute names on in lower case.)
    const auto attribute = [attributes](const char* name, const char* lowerName) {
        const char* value = XMLParser::attributeValue(attributes, name);
        return value != nullptr ? value : XMLParser::attributeValue(attributes, lowerName);
    };
    const std::optional<std::pair<double, double>> viewBox = viewBoxSize(attribute("viewBox", "viewbox"));
    const std::optional<double> width = sideInOuterUnits(sideLength(XMLParser::attributeValue(attributes, "width")),
                                                         outer, outer != nullptr ? outer->width : 0.0);
    const std::optional<double> height = sideInOuterUnits(sideLength(XMLParser::attributeValue(attributes, "height")),
                                                          outer, outer != nullptr ? outer->height : 0.0);
    const double outerScaleX = outer != nullptr ? outer->scaleX : 1.0;
    const double outerScaleY = outer != nullptr ? outer->scaleY : 1.0;

    std::optional<XHTMLParser::SvgBox> box;
    if (viewBox.has_value()) {
        // The view box is stretched over the drawing's width and height: evenly, so that it fits both, unless the
        // drawing asks for no kept proportions. With one side only, that side decides; with none (or only shares of
        // the page), a unit of the view box is shown as a pixel, the picture then fitted into the column.
        double scaleX = 1.0;
        double scaleY = 1.0;
        if (width.has_value() && height.has_value()) {
            scaleX = *width / viewBox->first;
            scaleY = *height / viewBox->second;
            const char* aspect = attribute("preserveAspectRatio", "preserveaspectratio");
            const bool stretched
                = aspect != nullptr && std::strncmp(aspect + std::strspn(aspect, " \t\n\r"), "none", 4) == 0;
            if (!stretched) {
                scaleX = scaleY = std::min(scaleX, scaleY);
            }
        } else if (width.has_value()) {
            scaleX = scaleY = *width / viewBox->first;
        } else if (height.has_value()) {
            scaleX = scaleY = *height / viewBox->second;
        }
        box = XHTMLParser::SvgBox {viewBox->first, viewBox->second, scaleX * outerScaleX, scaleY * outerScaleY};
    } else if (width.has_value() && height.has_value()) {
        // Without a view box a drawing's units are those around it, and its width and height are its box.
        box = XHTMLParser::SvgBox {*width, *height, outerScaleX, outerScaleY};
    }
    if (box.has_value()
        && !(std::isfinite(box->scaleX) && std::isfinite(box->scaleY) && box->scaleX > 0.0 && box->scaleY > 0.0)) {
        box.reset();
    }
    parser.openSvg(box);
}

void XHTMLTagSvgAction::doAtEnd(XHTMLParser& parser)
{
    parser.closeSvg();
}
