#ifndef READCORE_ENGINE_FOUNDATION_XML_XMLREADERINTERNAL_H
#define READCORE_ENGINE_FOUNDATION_XML_XMLREADERINTERNAL_H

#include <expat.h>
#include <string>

class AppLogger;
class XMLParser;

// The expat side of an XMLParser: owns the expat parser, sets it up for each document and forwards expat's
// callbacks to the owning XMLParser (its user data). Log tag "XMLReaderInternal".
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
    // does not know itself is supplied as a table.
    void init(const char* encoding);

    // Names the document in the log lines of errors (a path, or empty).
    void setDocumentName(const std::string& name) { m_documentName = name; }

    // Hands `length` bytes to expat (never as the final chunk). False when expat reports an error; the error
    // is logged with the document's name, line, column and expat's code.
    bool parseBuffer(const char* data, int length);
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

private:
    static int XMLCALL onUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info);

    AppLogger* const m_logger; // process-wide, not owned
    const std::string m_tag;
    XMLParser& m_owner;
    const XML_Parser m_parser; // null when expat could not allocate one; nothing is parsed then
    bool m_initialised = false;
    bool m_stopped = false; // stop() was called for the current document
    std::string m_documentName;
    std::string m_refusal;
};

#endif // READCORE_ENGINE_FOUNDATION_XML_XMLREADERINTERNAL_H
