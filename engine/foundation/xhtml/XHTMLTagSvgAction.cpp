#include "engine/foundation/xhtml/XHTMLTagSvgAction.h"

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

// A width or height attribute in pixels ("600" or "600px", blanks around it); none unless a positive number.
std::optional<double> pixelLength(const char* text)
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
    double value = 0.0;
    const auto [end, error] = std::from_chars(at, last, value);
    if (error != std::errc() || end == at) {
        return std::nullopt;
    }
    at = end;
    if (std::strncmp(at, "px", 2) == 0) {
        at += 2;
    }
    while (isBlank(*at)) {
        ++at;
    }
    if (*at != '\0' || !(value > 0.0) || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

void XHTMLTagSvgAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    // (The lenient HTML reader hands attribute names on in lower case.)
    const char* viewBox = XMLParser::attributeValue(attributes, "viewBox");
    std::optional<std::pair<double, double>> box
        = viewBoxSize(viewBox != nullptr ? viewBox : XMLParser::attributeValue(attributes, "viewbox"));
    if (!box.has_value()) {
        // Without a view box a drawing's units are pixels, and its width and height in pixels are its box.
        const std::optional<double> width = pixelLength(XMLParser::attributeValue(attributes, "width"));
        const std::optional<double> height = pixelLength(XMLParser::attributeValue(attributes, "height"));
        if (width.has_value() && height.has_value()) {
            box = std::make_pair(*width, *height);
        }
    }
    parser.openSvg(box);
}

void XHTMLTagSvgAction::doAtEnd(XHTMLParser& parser)
{
    parser.closeSvg();
}
