#ifndef READCORE_ENGINE_FOUNDATION_XML_LENIENTHTMLREADER_H
#define READCORE_ENGINE_FOUNDATION_XML_LENIENTHTMLREADER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class XMLParser;

// Reads the rest of an HTML document that expat found not well-formed, with libxml2's HTML parser (which recovers
// from a stray "&", unclosed void elements, mismatched and missing end tags as browsers do), and hands its events
// to an XMLParser's handlers the way expat's are handed (XMLReaderInternal::deliverStart and its siblings).
//
// The handlers have seen the starts of the elements still open at the fault; the parser is first given those
// elements' start tags, which deliver nothing (names match without regard to case). Where its rules close some of
// them at once (a void element such as br, a p that cannot hold the element inside it), the handlers get those
// ends before the rest, and the starts (without attributes) of the elements inside them that the parser keeps open.
// From then on every start is delivered, and an end tag closes the innermost open element of its name together with
// every element inside it, each with an end event; an end tag of no open element delivers nothing. Elements the parser
// implies (html, body, head around a document without them) start and end like written ones.
//
// Attributes without a value ("hidden") arrive with an empty value; element and attribute names arrive in lower
// case; entities, HTML named ones included, arrive decoded; the text of a CDATA section arrives as text. The
// document's own encoding declarations are ignored: the text given is UTF-8.
//
// Text arrives in pieces as expat's does: a piece ends at markup, at a reference (its characters a piece of their
// own) and at each line end, a piece of its own. A line end arrives as it stands, a CR LF or a lone CR too (expat's
// are one "\n"): preformatted text has always kept the CR of a document read so, and stored positions count it.
// Where the parser cuts a run of text of its own accord (every 1000 bytes), the piece after the cut continues the one
// before (XMLParser::textContinues()).
//
// Thread-safety: one reader per thread; libxml2 is initialised once for the process.
class LenientHtmlReader
{
public:
    explicit LenientHtmlReader(XMLParser& owner); // `owner` must outlive the reader
    LenientHtmlReader(const LenientHtmlReader&) = delete;
    LenientHtmlReader& operator=(const LenientHtmlReader&) = delete;

    // Reads `text` (well-formed UTF-8) as the rest of a document inside `openElements` (outermost first). False
    // when libxml2 could not set up a parse (nothing was delivered); true otherwise. `base`: the offset in the
    // document's text where `text` stands, for the offsets of start tags (XMLParser::startTagOffset()); -1 when it
    // does not stand there as it is; `openOffsets` where the start tags of `openElements` stand there (an element
    // the parser starts again is handed over with its offset).
    bool read(const std::string& text, const std::vector<std::string>& openElements, int64_t base = -1,
              const std::vector<int64_t>& openOffsets = {});
    // Ends the reading at the current event (called from a handler): nothing further is delivered.
    void stop();

private:
    struct OpenElement
    {
        std::string name;
        bool delivered; // the handlers saw its start
    };

    static void onStart(void* context, const unsigned char* name, const unsigned char** attributes);
    static void onEnd(void* context, const unsigned char* name);
    static void onText(void* context, const unsigned char* text, int length);

    // The parser's position in the text given to it.
    std::size_t position() const;
    // An event other than text was delivered (or would have been) at the parser's position.
    void noteEvent();
    // Hands `length` bytes of text over, a piece per line; `goesOn`: they go on from the text of the last event, as
    // both stand in the document (no reference, markup or other event between).
    void deliverText(const char* text, std::size_t length, bool goesOn);
    // The offset in the document's text of the position `at` in the text given to the parser; -1 when unknown.
    int64_t documentOffset(std::size_t at) const;
    // Called before each event: once the parser is past the open elements' start tags, the handlers' elements
    // that the parser closed meanwhile are ended.
    bool pastPrefix();
    void closeDownTo(const std::string& name);

    XMLParser& m_owner;
    void* m_context = nullptr; // libxml2's parser context while read() runs
    bool m_stopped = false;
    std::size_t m_prefixSize = 0;
    bool m_inPrefix = false;
    std::vector<std::string> m_handed; // the elements the handlers saw open, outermost first
    std::vector<int64_t> m_handedOffsets; // where their start tags stand, when known
    std::vector<std::string> m_prefixStack; // the parser's open elements while it reads the prefix
    std::vector<OpenElement> m_open; // after the prefix: the parser's open elements, outermost first
    const std::string* m_given = nullptr; // the text given to the parser while read() runs
    // Where the parser stood at the last event; when that event was text as it stands in the document (no
    // reference, no markup), its last character, else 0.
    std::size_t m_eventAt = 0;
    char m_textEnd = 0;
    // Where the pieces of the document given to the parser unchanged begin, in the text given to it and in the
    // document's text (the CDATA sections between them are rewritten); empty when offsets are not known.
    std::vector<std::pair<std::size_t, int64_t>> m_pieces;
};

#endif // READCORE_ENGINE_FOUNDATION_XML_LENIENTHTMLREADER_H
