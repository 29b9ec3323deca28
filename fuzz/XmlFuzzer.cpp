// Feeds arbitrary bytes to the XML reader as a document: through the encoding sniff, the conversions and expat,
// with namespace tracking, tag and attribute tests in the handlers, and an interrupt after a number of events
// that the input picks. The same parser then reads the document a second time without interrupt, and the bytes
// also go through the reference helpers. The input also picks whether the document is read as HTML content
// (HTML named entities, a document that is not well-formed read on leniently). Aborts when the reader breaks one
// of its promises (handlers called after an interrupt, text that is not UTF-8, an end without its start, a result
// that disagrees with the interrupt).

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/xml/XMLParser.h"
#include "fuzz/MemoryStream.h"

namespace {

class FuzzParser : public XMLParser
{
public:
    void startElementHandler(const char* tag, const char** attributes) override
    {
        event();
        ++m_depth;
        const std::string full = tag;
        const std::size_t colon = full.find(':');
        const std::string local = colon == std::string::npos ? full : full.substr(colon + 1);
        m_accepted += testTag("http://www.idpf.org/2007/opf", local, full) ? 1 : 0;
        m_accepted += attributeValue(attributes, "href") != nullptr ? 1 : 0;
        m_accepted += attributeValueByPredicate(attributes, m_predicate) != nullptr ? 1 : 0;
        if (const char* href = attributeValue(attributes, "href")) {
            m_accepted += urlDecode(href).size() > 0 ? 1 : 0;
        }
    }
    void endElementHandler(const char*) override
    {
        event();
        if (--m_depth < 0) {
            std::abort();
        }
    }
    void characterDataHandler(const char* text, int length) override
    {
        event();
        if (length < 0 || !UnicodeUtil::isUtf8String(std::string(text, static_cast<std::size_t>(length)))) {
            std::abort();
        }
    }
    bool processNamespaces() override { return true; }
    bool readsHtml() const override { return m_html; }

    long m_interruptAt = -1;
    long m_events = 0;
    long m_accepted = 0;
    long m_depth = 0; // open elements
    bool m_html = false;

private:
    void event()
    {
        if (isInterrupted()) {
            std::abort();
        }
        if (++m_events == m_interruptAt) {
            interrupt();
        }
    }

    const FullNamePredicate m_predicate {"http://www.idpf.org/2007/opf", "role"};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzParser parser;
    if (size > 0 && (data[0] & 1) != 0) {
        parser.m_interruptAt = size > 1 ? data[1] : 1;
    }
    parser.m_html = size > 0 && (data[0] & 2) != 0;
    MemoryStream stream(reinterpret_cast<const char*>(data), size);
    const bool read = parser.readDocument(&stream);
    if (read && parser.isInterrupted()) {
        std::abort();
    }

    parser.m_interruptAt = -1;
    parser.m_events = 0;
    parser.m_depth = 0;
    MemoryStream again(reinterpret_cast<const char*>(data), size);
    parser.readDocument(&again);
    if (parser.isInterrupted()) {
        std::abort();
    }

    const std::string text(reinterpret_cast<const char*>(data), size);
    const int type = referenceLinkType(text);
    if (type != kInternalLinkType && type != kExternalLinkType) {
        std::abort();
    }
    if (urlDecode(text).size() > text.size()) {
        std::abort();
    }
    return 0;
}
