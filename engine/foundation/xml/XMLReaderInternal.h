#ifndef READCORE_ENGINE_FOUNDATION_XML_XMLREADERINTERNAL_H
#define READCORE_ENGINE_FOUNDATION_XML_XMLREADERINTERNAL_H

#include <cstdint>
#include <expat.h>
#include <memory>
#include <string>
#include <vector>

class AppLogger;
class LenientHtmlReader;
class XMLParser;

// The expat side of an XMLParser: owns the expat parser, sets it up for each document and forwards expat's
// callbacks to the owning XMLParser (its user data). For HTML content it also decodes the HTML named entities
// expat skips, keeps the elements open and where the last event ended, and when expat
// finds a fault, reads the rest of the document with a LenientHtmlReader instead. Log tag "XMLReaderInternal".
// Thread-safety: that of its owner.
class XMLReaderInternal
{
public:
    // `owner` must outlive this object; `encoding` (may be null) is the expat parser's initial encoding.
    XMLReaderInternal(XMLParser& owner, const char* encoding);
    ~XMLReaderInternal();
    XMLReaderInternal(const XMLReaderInternal&) = delete;
    XMLReaderInternal& operator=(const XMLReaderInternal&) = delete;

    // Prepares expat for a new document read in `encoding` (overriding the document's declaration):
    // undeclared entities are dropped instead of ending the parse, and the windows-1252 encoding that expat
    // does not know itself is supplied as a table. With `html`, the document is HTML content (see
    // XMLParser::readsHtml()).
    void init(const char* encoding, bool html);

    // Names the document in the log lines of errors (a path, or empty).
    void setDocumentName(const std::string& name) { m_documentName = name; }

    // Hands `length` bytes to expat (never as the final chunk). False when expat reports an error; the error
    // is logged with the document's name, line, column and expat's code. In HTML content an error before the
    // root element ends is logged the same way, and recovering() then answers true.
    bool parseBuffer(const char* data, int length);
    // Whether the document has a fault that finish() reads on from.
    bool recovering() const { return m_recovering; }
    // Ends the document: after a fault in HTML content, reads the rest of `document` (all the bytes handed to
    // parseBuffer, read again, which XMLParser::documentText() gives) leniently (see XMLParser). False when that
    // reading could not start (logged); true otherwise.
    bool finish(const std::string& document);
    // Expat's text when it gave up on the current document because its entities expand far beyond its size (a
    // "billion laughs" document); empty otherwise.
    const std::string& refusal() const { return m_refusal; }
    // Forgets the refusal of an earlier document (one that fails before init() must not report it).
    void forgetRefusal() { m_refusal.clear(); }
    // Ends the document at the current callback (called from one): the rest is not parsed, and parseBuffer()
    // reports false without logging an error.
    void stop();

    static void XMLCALL onStartElement(void* userData, const XML_Char* tag, const XML_Char** attributes);
    static void XMLCALL onEndElement(void* userData, const XML_Char* tag);
    static void XMLCALL onCharacterData(void* userData, const XML_Char* text, int length);

    // Hand one event to `parser`'s handlers, keeping its namespace declarations; nothing once it is interrupted.
    // Both expat's callbacks and the lenient reader's go through them. `offset`: where the start tag lies in the
    // document's text (XMLParser::startTagOffset()), -1 when not known.
    static void deliverStart(XMLParser& parser, const char* tag, const char** attributes, int64_t offset = -1);
    static void deliverEnd(XMLParser& parser, const char* tag);
    static void deliverText(XMLParser& parser, const char* text, int length);
    // `continues`: the text continues that of the previous event, a run of characters the reader cut
    // (XMLParser::textContinues()); the overload above hands over text that does not.
    static void deliverText(XMLParser& parser, const char* text, int length, bool continues);

private:
    static int XMLCALL onUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info);
    static void XMLCALL onSkippedEntity(void* userData, const XML_Char* name, int isParameterEntity);
    static void XMLCALL onCdataBoundary(void* userData);

    // HTML content: an event ends where expat is now.
    void noteEvent();
    // Whether the document's text of the current event starts with "&" (true when it cannot be seen).
    bool startsWithAmpersand() const;
    // The bytes of `document` from where the last event ended, as UTF-8; *base the offset in `document` of the
    // first byte returned when the bytes are returned as they stand there, -1 when they are not.
    std::string remainderAsUtf8(const std::string& document, int64_t* base) const;

    AppLogger* const m_logger; // process-wide, not owned
    const std::string m_tag;
    XMLParser& m_owner;
    const XML_Parser m_parser; // null when expat could not allocate one; nothing is parsed then
    bool m_initialised = false;
    bool m_stopped = false; // stop() was called for the current document
    std::string m_documentName;
    std::string m_refusal;
    std::string m_encoding; // the current document's, as handed to expat
    // Expat converts the document to UTF-8 (windows-1252, UTF-16: bytes per unit 1 or 2), and hands a text over in
    // pieces of what fits its conversion buffer: where the last piece of character data ended in the document when
    // the last event was one, -1 otherwise.
    bool m_converts = false;
    int m_unitSize = 1;
    int64_t m_textEnd = -1;

    // HTML content only.
    bool m_html = false;
    bool m_recovering = false; // expat found a fault: the rest is read leniently
    bool m_rootEnded = false; // the root element has ended: nothing after it is content
    int64_t m_eventEnd = 0; // the offset in the document after the last event delivered
    std::vector<std::string> m_openElements; // outermost first
    std::vector<int64_t> m_openOffsets; // where their start tags stand in the document, likewise
    LenientHtmlReader* m_lenient = nullptr; // while finish() reads leniently
};

#endif // READCORE_ENGINE_FOUNDATION_XML_XMLREADERINTERNAL_H
