#ifndef READCORE_ENGINE_FOUNDATION_XML_XMLTEXTREPLAY_H
#define READCORE_ENGINE_FOUNDATION_XML_XMLTEXTREPLAY_H

#include <cstddef>
#include <string>
#include <vector>

class XMLParser;

// Reads a document held in memory without expat, when it keeps to plain XML: at most an XML declaration at its
// very start (no encoding, or UTF-8), comments and processing instructions outside the root element and inside
// it, one root element that ends, elements whose names are ASCII and whose attribute values are quoted and hold
// no "&", "<", tab or line end, character data of well-formed UTF-8 XML characters (no "]]>"), the five
// predefined entities and line ends of every kind. Such a document gives the handlers exactly the events expat
// gives when XMLParser::readDocument reads it in chunks of `chunkSize` bytes: the same elements with the same
// attribute lists, and the same character data in the same pieces. A piece ends at markup, at each line end
// (handed over as one "\n", whatever its kind), at each entity (handed over as its character), and where expat's
// buffer ended, before a character that the buffer held only in part and before a "]" at the buffer's last two
// bytes.
//
// Thread-safety: an object is used by one thread at a time.
class XmlTextReplay
{
public:
    explicit XmlTextReplay(std::size_t chunkSize);
    XmlTextReplay(const XmlTextReplay&) = delete;
    XmlTextReplay& operator=(const XmlTextReplay&) = delete;

    // Whether `document` keeps to plain XML (see above); nothing is handed over.
    bool accepts(const std::string& document);
    // Hands the events of `document` to `parser` through XMLReaderInternal's delivery (namespace declarations
    // kept, nothing once the parser is interrupted). Stops after the event in which the parser was interrupted
    // or `*cut` became true. REQUIRES: accepts(document).
    void replay(const std::string& document, XMLParser& parser, const bool* cut);

private:
    // Reads the document, handing its events to `parser` when it is not null; false at the first thing that is
    // not plain XML.
    bool run(const std::string& document, XMLParser* parser, const bool* cut);

    const std::size_t m_chunkSize;
    // Reused from element to element: the tag name, the attribute texts and the pointers to them.
    std::string m_name;
    std::string m_attributeText;
    std::vector<std::size_t> m_attributeOffsets;
    std::vector<const char*> m_attributes;
    std::vector<std::string> m_openElements;
    std::size_t m_openCount = 0;
};

#endif // READCORE_ENGINE_FOUNDATION_XML_XMLTEXTREPLAY_H
