/*
 * Turns an NCX's navMap into NavPoints with a small state machine driven by the XML callbacks:
 * start tags move m_state inward (navMap, navPoint, navLabel, text) and end tags move it back out.
 * m_open is the stack of navPoints being read, so content srcs and label text go to its top and
 * nested navPoints become its children; newNavPoint gives each one its order key and keeps it in
 * m_owned.
 */
#include "engine/formats/epub/NCXReader.h"

#include <cstdlib>
#include <limits>

#include "engine/foundation/css/CSSService.h"
#include "engine/foundation/io/FilePath.h"

namespace {

// The local part of a tag: the text after its last ":".
std::string localName(const char* tag)
{
    const std::string name(tag);
    const std::size_t colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// A playOrder value read as strtol reads base 16, kept inside the range of the order key.
int32_t hexOrderKey(const char* text)
{
    // strtol gives 0 for text without hex digits; values beyond int32_t, possible where long is
    // wider, are clamped: "FFFFFFFFF" gives INT32_MAX.
    const long value = std::strtol(text, nullptr, 16);
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

} // namespace

NCXReader::NCXReader(const std::string& ncxDirectory)
    : m_ncxDirectory(ncxDirectory)
{ }

NCXReader::~NCXReader() = default;

NavPoint* NCXReader::newNavPoint(const char** attributes)
{
    m_owned.push_back(std::make_unique<NavPoint>());
    NavPoint* point = m_owned.back().get();
    if (const char* playOrder = attributeValue(attributes, "playOrder")) {
        point->orderKey = hexOrderKey(playOrder);
    } else {
        // The counter moves only for navPoints without a playOrder, so it counts those alone.
        point->orderKey = m_orderCounter++;
    }
    return point;
}

void NCXReader::startElementHandler(const char* tag, const char** attributes)
{
    if (tag == nullptr) {
        return;
    }
    const std::string name = localName(tag);
    switch (m_state) {
    case kOutside:
        if (name == "navMap") {
            m_state = kNavMap;
        }
        break;
    case kNavMap:
        if (name == "navPoint") {
            NavPoint* point = newNavPoint(attributes);
            m_topLevel.push_back(point);
            m_open.push_back(point);
            m_state = kNavPoint;
        }
        break;
    case kNavPoint:
        if (name == "navPoint") {
            NavPoint* point = newNavPoint(attributes);
            m_open.back()->children.push_back(point);
            m_open.push_back(point);
        } else if (name == "navLabel") {
            // While inside navLabel, a nested navPoint is not recognised until navLabel ends.
            m_state = kNavLabel;
        } else if (name == "content") {
            if (const char* src = attributeValue(attributes, "src")) {
                m_open.back()->src += getArchiveEntryName(resolveRelativePath(m_ncxDirectory, urlDecode(src)));
            }
        }
        break;
    case kNavLabel:
        if (name == "text") {
            m_state = kText;
        }
        break;
    default:
        break;
    }
}

void NCXReader::characterDataHandler(const char* text, int length)
{
    // Text counts only inside navLabel/text, so other text in a navPoint stays out of its label;
    // pieces the parser delivers separately are joined.
    if (m_state == kText && !m_open.empty() && text != nullptr && length > 0) {
        m_open.back()->label.append(text, static_cast<std::size_t>(length));
    }
}

void NCXReader::endElementHandler(const char* tag)
{
    if (tag == nullptr) {
        return;
    }
    const std::string name = localName(tag);
    switch (m_state) {
    case kNavMap:
        if (name == "navMap") {
            m_state = kOutside;
        }
        break;
    case kNavPoint:
        if (name == "navPoint" && !m_open.empty()) {
            // The label is settled here, after every text piece has come: a navPoint with no text
            // child shows "...".
            if (m_open.back()->label.empty()) {
                m_open.back()->label = "...";
            }
            m_open.pop_back();
            // An empty stack means the navMap's own level again, where only a new top-level
            // navPoint is taken.
            m_state = m_open.empty() ? kNavMap : kNavPoint;
        } else if (name == "navLabel") {
            m_state = kNavPoint;
        }
        break;
    case kNavLabel:
        if (name == "navLabel") {
            m_state = kNavPoint;
        }
        break;
    case kText:
        if (name == "text") {
            m_state = kNavLabel;
        }
        break;
    default:
        break;
    }
}
