/*
 * Turns the toc nav of an EPUB 3 navigation document into NavPoints by counting element depths
 * instead of keeping a state per tag. m_navDepth counts elements open inside the first toc nav and
 * gates every callback; m_open and m_labelled stack the open li elements, and m_labelDepth tracks
 * the a or span whose text is the current label. finishLabel settles an entry's label and src when
 * its li, or the nav, ends, after all its children are known.
 */
#include "engine/formats/epub/NavDocumentReader.h"

#include <cstring>

#include "engine/foundation/css/CSSService.h"
#include "engine/foundation/io/FilePath.h"

namespace {

// The local part of a name: the text after its last ":".
std::string localName(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return colon == nullptr ? std::string(name) : std::string(colon + 1);
}

// Whether the white-space separated list `tokens` holds `token`.
bool hasToken(const std::string& tokens, const std::string& token)
{
    // Empty pieces between consecutive separators never match a nonempty token; "toc landmarks"
    // holds "toc", but "tocs" does not.
    std::size_t start = 0;
    while (start < tokens.size()) {
        const std::size_t end = tokens.find_first_of(" \t\r\n\f", start);
        const std::size_t length = (end == std::string::npos ? tokens.size() : end) - start;
        if (length == token.size() && tokens.compare(start, length, token) == 0) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

// Whether a nav element's attributes mark it as the contents list: an epub:type (under any prefix) listing "toc".
bool isContentsNav(const char** attributes)
{
    for (const char** attribute = attributes; attribute != nullptr && attribute[0] != nullptr; attribute += 2) {
        // The name must carry a prefix: a bare "type" attribute does not count, while "epub:type"
        // or "ops:type" does.
        const char* colon = std::strchr(attribute[0], ':');
        if (colon != nullptr && std::strcmp(colon + 1, "type") == 0 && attribute[1] != nullptr
            && hasToken(attribute[1], "toc")) {
            return true;
        }
    }
    return false;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// Each run of white space as one blank, none at the ends.
std::string collapseSpaces(const std::string& text)
{
    std::string result;
    bool pendingSpace = false;
    for (const char c : text) {
        if (isSpace(c)) {
            // A run of white space only sets the pending blank, and only after some text; the
            // blank is written when the next text comes, so trailing runs vanish: "  Part\n  1 "
            // gives "Part 1".
            pendingSpace = !result.empty();
            continue;
        }
        if (pendingSpace) {
            result += ' ';
            pendingSpace = false;
        }
        result += c;
    }
    return result;
}

} // namespace

NavDocumentReader::NavDocumentReader(const std::string& navDirectory)
    : m_navDirectory(navDirectory)
{ }

NavDocumentReader::~NavDocumentReader() = default;

void NavDocumentReader::startElementHandler(const char* tag, const char** attributes)
{
    if (tag == nullptr) {
        return;
    }
    const std::string name = localName(tag);
    if (m_navDepth == 0) {
        // Outside the nav only its opening matters; m_tocDone keeps a second toc nav from being
        // read.
        if (!m_tocDone && name == "nav" && isContentsNav(attributes)) {
            m_navDepth = 1;
        }
        return;
    }
    ++m_navDepth;
    // Elements inside a label (em, img, even li) only deepen the label, so their text joins it and
    // they make no entries.
    if (m_labelDepth > 0) {
        ++m_labelDepth;
        return;
    }
    if (name == "li") {
        m_owned.push_back(std::make_unique<NavPoint>());
        NavPoint* point = m_owned.back().get();
        // Keys are given at the li's start, so a parent precedes its children: li A, li A.1, li B
        // give 0, 1, 2.
        point->orderKey = m_orderCounter++;
        if (m_open.empty()) {
            m_topLevel.push_back(point);
        } else {
            m_open.back()->children.push_back(point);
        }
        m_open.push_back(point);
        m_labelled.push_back(false);
    } else if ((name == "a" || name == "span") && !m_open.empty() && !m_labelled.back()) {
        m_labelled.back() = true;
        m_labelDepth = 1;
        const char* href = name == "a" ? attributeValue(attributes, "href") : nullptr;
        if (href != nullptr && href[0] != '\0') {
            const std::string decoded = urlDecode(href);
            // Any "://" in the decoded href keeps it whole and unresolved.
            if (decoded.find("://") != std::string::npos) {
                m_open.back()->src = decoded;
            } else {
                m_open.back()->src = getArchiveEntryName(resolveRelativePath(m_navDirectory, decoded));
            }
        }
    }
}

void NavDocumentReader::characterDataHandler(const char* text, int length)
{
    if (m_labelDepth > 0 && !m_open.empty() && text != nullptr && length > 0) {
        m_open.back()->label.append(text, static_cast<std::size_t>(length));
    }
}

void NavDocumentReader::finishLabel()
{
    NavPoint* point = m_open.back();
    point->label = collapseSpaces(point->label);
    if (point->label.empty()) {
        point->label = "...";
    }
    // A heading without a target of its own (a span over a list) leads where its first entry leads.
    if (point->src.empty() && !point->children.empty()) {
        point->src = point->children.front()->src;
    }
}

void NavDocumentReader::endElementHandler(const char* tag)
{
    if (tag == nullptr || m_navDepth == 0) {
        return;
    }
    --m_navDepth;
    if (m_navDepth == 0) {
        // The nav ends: entries left open by malformed markup end with it.
        while (!m_open.empty()) {
            finishLabel();
            m_open.pop_back();
        }
        m_labelled.clear();
        m_labelDepth = 0;
        m_tocDone = true;
        return;
    }
    if (m_labelDepth > 0) {
        // The end tag that closes the label element brings m_labelDepth back to 0, which ends the
        // label read.
        --m_labelDepth;
        return;
    }
    if (localName(tag) == "li" && !m_open.empty()) {
        finishLabel();
        m_open.pop_back();
        m_labelled.pop_back();
    }
}
