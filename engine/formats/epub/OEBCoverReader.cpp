/*
 * Reads an OPF package for its cover in two steps. readCover resets the state and runs
 * readDocument, whose start-tag callback moves m_state into metadata, manifest or guide; at the
 * first qualifying element it stores the resolved href through takeCandidate, which calls
 * interrupt(). End tags return m_state to kTop. readCover then keeps an image candidate as it is,
 * or hands any other candidate to ImageFinderInXhtml as a page.
 */
#include "engine/formats/epub/OEBCoverReader.h"

#include <cstddef>
#include <cstring>

#include "engine/formats/epub/ImageFinderInXhtml.h"
#include "engine/formats/epub/OPFReader.h"
#include "engine/foundation/css/CSSService.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/io/FilePath.h"

namespace {

// Whether the blank-separated list `properties` holds `name` (compared exactly).
bool listsProperty(const char* properties, const char* name)
{
    // Runs of blanks, tabs, CR and LF separate the entries; an empty list, or one of blanks alone,
    // holds nothing: "svg cover-image" holds "cover-image", but "cover-images" does not.
    const std::size_t length = std::strlen(name);
    const char* at = properties;
    while (*at != '\0') {
        while (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r') {
            ++at;
        }
        const char* end = at;
        while (*end != '\0' && *end != ' ' && *end != '\t' && *end != '\n' && *end != '\r') {
            ++end;
        }
        if (static_cast<std::size_t>(end - at) == length && std::strncmp(at, name, length) == 0) {
            return true;
        }
        at = end;
    }
    return false;
}

} // namespace

std::string OEBCoverReader::readCover(const File& opf)
{
    m_opfDirectory = archiveEntryDirectory(opf.path());
    m_state = kTop;
    m_result.clear();
    m_candidate.clear();
    m_coverId.clear();
    static_cast<void>(readDocument(opf)); // a candidate found before a fault stands

    if (!m_candidate.empty()) {
        // The extension alone decides: an image-typed candidate is not opened to check its
        // content.
        const std::string extension = File(m_candidate).extension();
        if (extension == "gif" || extension == "jpeg" || extension == "jpg" || extension == "png") {
            m_result = m_candidate;
        } else {
            ImageFinderInXhtml finder;
            m_result = finder.findImage(File(m_candidate));
            // A page that yields neither a picture nor a drawing leaves the result empty.
            if (m_result.empty() && finder.foundDrawing()) {
                // A cover drawn in vectors only: the drawing (or the page that sets it) is the cover itself, drawn
                // into a picture by whoever shows it.
                m_result = m_candidate;
            }
        }
    }
    return m_result;
}

void OEBCoverReader::takeCandidate(const char* href)
{
    // Resolved like every other href of the package, so that "../Images/cover.jpg" leaves the OPF's folder.
    m_candidate = resolveRelativePath(m_opfDirectory, urlDecode(href));
    interrupt();
}

void OEBCoverReader::startElementHandler(const char* tag, const char** attributes)
{
    if (tag == nullptr) {
        return;
    }
    switch (m_state) {
    case kTop:
        if (std::strcmp(tag, "guide") == 0) {
            m_state = kGuide;
        } else if (std::strcmp(tag, "manifest") == 0) {
            m_state = kManifest;
        } else if (testTag(OPFReader::kOpfNamespace, "metadata", tag)) {
            m_state = kMetadata;
        }
        break;
    case kMetadata:
        // Only a meta read before the manifest helps: the cover id is compared as manifest items
        // are read, so a metadata section after the manifest sets it too late.
        if (testTag(OPFReader::kOpfNamespace, "meta", tag)) {
            const char* name = attributeValue(attributes, "name");
            const char* content = attributeValue(attributes, "content");
            if (name != nullptr && content != nullptr && std::strcmp(name, "cover") == 0) {
                m_coverId = content;
            }
        }
        break;
    case kManifest:
        if (std::strcmp(tag, "item") == 0) {
            const char* href = attributeValue(attributes, "href");
            if (href == nullptr) {
                break;
            }
            const char* properties = attributeValue(attributes, "properties");
            const char* id = attributeValue(attributes, "id");
            // Any one of the three tests qualifies the item, and the first such item in the
            // manifest wins; with no cover id, only the properties test and the id "cover" apply.
            if ((properties != nullptr && listsProperty(properties, "cover-image"))
                || (id != nullptr && !m_coverId.empty() && m_coverId == id)
                || (id != nullptr && std::strcmp(id, "cover") == 0)) {
                takeCandidate(href);
            }
        }
        break;
    // A guide that comes before the manifest is read first, so its reference can win over a
    // manifest item.
    case kGuide:
        if (std::strcmp(tag, "reference") == 0) {
            const char* type = attributeValue(attributes, "type");
            const char* href = attributeValue(attributes, "href");
            if (type != nullptr && href != nullptr
                && (std::strcmp(type, "cover") == 0 || std::strcmp(type, "other.ms-coverimage-standard") == 0)) {
                takeCandidate(href);
            }
        }
        break;
    default:
        break;
    }
}

void OEBCoverReader::endElementHandler(const char* tag)
{
    if (tag == nullptr) {
        return;
    }
    // Only the closing tag of the current section returns to kTop; a stray end tag of another
    // section changes nothing.
    if ((m_state == kMetadata && testTag(OPFReader::kOpfNamespace, "metadata", tag))
        || (m_state == kManifest && std::strcmp(tag, "manifest") == 0)
        || (m_state == kGuide && std::strcmp(tag, "guide") == 0)) {
        m_state = kTop;
    }
}
