#ifndef READCORE_ENGINE_FOUNDATION_XML_XMLTEXTREPLAY_H
#define READCORE_ENGINE_FOUNDATION_XML_XMLTEXTREPLAY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class XMLParser;

// Reads a document held in memory without expat, when it keeps to plain XML: at most an XML declaration at its
// very start (no encoding, or UTF-8), comments and processing instructions outside the root element and inside
// it, one root element that ends, elements whose names are ASCII and whose attribute values are quoted and hold
// no "&", "<", tab or line end, character data of well-formed UTF-8 XML characters (no "]]>"), the five
// predefined entities and line ends of every kind. Such a document gives the handlers exactly the events expat
// gives when XMLParser::readDocument reads it: the same elements with the same attribute lists, and the same
// character data in the same pieces. A piece ends at markup, at each line end (handed over as one "\n", whatever
// its kind) and at each entity (handed over as its character); never where a chunk of the document ended.
//
// Thread-safety: an object is used by one thread at a time.
class XmlTextReplay
{
public:
    XmlTextReplay();
    XmlTextReplay(const XmlTextReplay&) = delete;
    XmlTextReplay& operator=(const XmlTextReplay&) = delete;

    // Whether `document` keeps to plain XML (see above); nothing is handed over.
    bool accepts(const std::string& document);
    // When `document` keeps to plain XML, hands its events to `parser` through XMLReaderInternal's delivery
    // (namespace declarations kept, nothing once the parser is interrupted) and returns true; it stops after the
    // event in which the parser was interrupted or `*cut` became true. False, with nothing handed over, otherwise.
    bool replay(const std::string& document, XMLParser& parser, const bool* cut);
    // Hands the events of `document`, which its maker vouches is plain XML, to `parser` as they are found, in
    // batches (one pass, memory bounded whatever its size). Should it not be plain after all, the events before the
    // fault stand and the document ends there, as with expat; false then.
    bool replayTrusted(const std::string& document, XMLParser& parser, const bool* cut);

private:
    // One event of the document, kept until the whole document has been found plain.
    struct Event
    {
        enum Kind : uint8_t { kText, kCharacter, kStart, kEnd, kEmptyEnd };
        Kind kind;
        // kText: the offset and length of the piece in the document. kCharacter: the character's index in the
        // characters entities and line ends stand for. kStart: the name's offset in m_nameText, the first of its
        // attribute offsets in m_attributeOffsets and their number, and `d` the offset of the tag's "<" in the
        // document. kEnd, kEmptyEnd: the name's offset.
        uint32_t a;
        uint32_t b;
        uint32_t c;
        uint32_t d = 0;
    };

    // A document up to this size is read once, its events kept until it turned out plain; a longer one is read
    // twice (checked, then handed over in batches), so that memory does not grow with it.
    static constexpr std::size_t kKeptDocumentSize = 256 * 1024;
    static constexpr std::size_t kEventBatch = 4096;

    // Reads the document and finds its events; hands them to `parser` (when not null) once the whole document
    // turned out plain XML, or batch by batch when `checked` says it is. False at the first thing that is not
    // plain XML.
    bool run(const std::string& document, XMLParser* parser, const bool* cut, bool checked);
    // Hands the events kept over to `parser`; false when it stopped on an interrupt or a cut.
    bool deliver(const std::string& document, XMLParser& parser, const bool* cut);

    // Reused from document to document: the events, the names, the attribute texts and the pointers to them.
    std::vector<Event> m_events;
    // The names of the document's elements, each ended by a NUL; an element named as the one that started before it
    // shares that one's.
    std::string m_nameText;
    // Per open element, its name's offset in m_nameText and its length (its end tag is matched against it).
    std::vector<std::size_t> m_openNames;
    std::vector<std::size_t> m_openNameLengths;
    std::string m_attributeText;
    std::vector<std::size_t> m_attributeOffsets;
    std::vector<const char*> m_attributes;
    std::size_t m_openCount = 0;
};

#endif // READCORE_ENGINE_FOUNDATION_XML_XMLTEXTREPLAY_H
