#ifndef READCORE_ENGINE_FOUNDATION_XML_XMLPARSER_H
#define READCORE_ENGINE_FOUNDATION_XML_XMLPARSER_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AppLogger;
class File;
class InputStream;
class Utf8Transcoder;
class XMLReaderInternal;
class XmlTextReplay;

// Base of every reader of a book's XML documents (container, package, contents, XHTML chapters). It reads a
// document from a stream in 2048-byte chunks through expat and turns expat's events into calls of the virtual
// handlers below; a subclass overrides the handlers it needs. One parser may read several documents one after
// another; each readDocument() starts afresh.
//
// Text: a text arrives in pieces that end at markup, at each line end (one "\n", whatever its kind) and at each
// entity or character reference (its characters); where the chunks of the stream end does not matter (expat is
// handed the document in pieces that end after a line end or before markup). A reader may also cut a text in pieces
// of its own (expat converting a windows-1252 or UTF-16 document, 1024 bytes of UTF-8 at a time; the lenient HTML
// reading below): each piece after such a cut says so (textContinues()).
//
// Encodings: a document is parsed as UTF-8 unless its first bytes say otherwise. A UTF-16 byte-order mark (or
// "<?" in UTF-16) selects UTF-16. A prolog declaring "iso-8859-1" in double quotes is read as windows-1252 (a
// superset). A document declared GBK, GB2312, GB18030 or Big5 is converted to UTF-8 before expat sees it.
// Whatever the declaration, the handlers always receive UTF-8.
//
// Entities that the document does not declare (an XHTML chapter's "&nbsp;" without a DOCTYPE) are dropped
// without ending the parse. Malformed XML ends the parse at the fault: the events delivered before stand and
// the document still counts as read; the fault is logged with the document, line and expat's error code (tag
// "XMLReaderInternal").
//
// HTML content (readsHtml() answers true): the named character references of HTML 4 and XHTML 1.x ("&mdash;",
// "&nbsp;") that the document does not declare arrive as their characters. A document that is not well-formed
// is read on from its fault to its end by libxml2's HTML parser, which recovers as browsers do (a stray "&" is
// text, void elements such as br, img, meta are closed, mismatched end tags close what they close), and the
// handlers receive its events as they would expat's: the elements the fault found open stay open, and each end
// they get closes one the handlers saw start. The fault is logged as above, with a line saying the document was
// read on leniently. What lies after the document's root element is not read. Its line ends arrive as they stand
// in the document (CR LF, CR or LF), each a piece of its own.
//
// Namespaces: when processNamespaces() answers true, every element's namespace declarations ("xmlns",
// "xmlns:p") are in force for testTag() and FullNamePredicate from its start tag to its end tag.
//
// Size: a document is read up to kMaxDocumentSize bytes of its stream; what lies beyond is cut off (logged) and
// the document counts as read up to there, as a malformed one does. No book's document comes near the limit; a
// member that inflates to hundreds of megabytes (a deflate bomb) is cut instead of parsed for seconds.
//
// Thread-safety: a parser belongs to the thread that reads with it; nothing is locked.
class XMLParser
{
public:
    // Tests an element or attribute name.
    class NamePredicate
    {
    public:
        NamePredicate() = default;
        virtual ~NamePredicate() = default;
        NamePredicate(const NamePredicate&) = delete;
        NamePredicate& operator=(const NamePredicate&) = delete;

        virtual bool accepts(const XMLParser& parser, const std::string& name) const = 0;
        virtual bool accepts(const XMLParser& parser, const char* name) const = 0;
    };

    // Accepts a name "prefix:local" (or "local", the default namespace) whose prefix the parser's current
    // namespace declarations map to exactly `namespaceUri`, and whose local part is `name`.
    class FullNamePredicate : public NamePredicate
    {
    public:
        FullNamePredicate(const std::string& namespaceUri, const std::string& name);

        bool accepts(const XMLParser& parser, const std::string& name) const override;
        bool accepts(const XMLParser& parser, const char* name) const override; // null is never accepted

    private:
        const std::string m_namespaceUri;
        const std::string m_name;
    };

    static constexpr int64_t kMaxDocumentSize = 16 * 1024 * 1024; // a multiple of the 2048-byte chunk

    // `encoding`: the expat parser's initial encoding, normally null. Every document is read with the
    // encoding its first bytes select (see above).
    explicit XMLParser(const char* encoding = nullptr);
    virtual ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    // An element starts. `tag` is the full name as written ("opf:item"); `attributes` is expat's list: name,
    // value, name, value, ..., then null. Empty in the base.
    virtual void startElementHandler(const char* tag, const char** attributes);
    // An element ends. Empty in the base.
    virtual void endElementHandler(const char* tag);
    // Text: `length` bytes of UTF-8, not terminated; one text may arrive in several calls. Empty in the base.
    virtual void characterDataHandler(const char* text, int length);
    // True to have the namespace declarations tracked (testTag, FullNamePredicate). False in the base.
    virtual bool processNamespaces();
    // Not called by anything; empty.
    virtual void reservedHandler(void* argument);
    // True when the documents this parser reads are HTML content (see above). False in the base.
    virtual bool readsHtml() const;

    // Reads the document `file` names (File::inputStream). Returns what the stream overload returns; false when
    // the file has no stream.
    bool readDocument(const File& file);

    // Opens `stream`, reads the document from it to its end and closes it; the stream stays the caller's.
    // `documentName` names the document in log lines (a path, or empty).
    // Returns true when the document was read, also when it turned out malformed (see above). False, with one
    // log line (tag "XMLParser::readDocument"), when `stream` is null, does not open, or starts with a prolog
    // that is not UTF-8 although it selects no other encoding; false also when a handler called interrupt(), when
    // expat refused the document for expanding its entities far beyond its size (refusalReason()), and when HTML
    // content that is not well-formed could not be read on (logged, tag "XMLReaderInternal").
    bool readDocument(InputStream* stream, const std::string& documentName = std::string());
    // Reads a document held in memory, `documentName` naming it in log lines, when it keeps to plain XML (see
    // XmlTextReplay): the handlers get the events, and *read the result, that readDocument() gives for a stream of
    // the same bytes, without expat. False, with nothing read and *read unchanged, for any other document.
    // With `trusted` the document's maker vouches that it is plain XML: it is read in one pass, and should it not
    // be plain after all it ends at the fault (logged), as a malformed document does with expat (the lenient HTML
    // reading on does not happen); true then.
    bool readPlainDocument(const std::string& document, const std::string& documentName, bool* read,
                           bool trusted = false);
    // The whole document being read, as its handlers' events are read from (after any conversion to UTF-8; the
    // bytes read of its stream, at most kMaxDocumentSize): called from a handler, for a look ahead at what is still
    // to come without parsing the document twice. No copy is made before the first call (a document that asks for
    // none costs no memory): its stream is read then from its start to its end, once, and the reading goes on from
    // the copy. Empty unless the parser allows the look ahead (keepDocumentText()); the text lives until the reading
    // of the document ends. A document read leniently from a fault on, and one
    // replayed from memory (readPlainDocument()), is there whole too.
    std::string_view documentText();
    // Called from startElementHandler(): the offset in documentText() of the "<" of the start tag being handled, or
    // a position inside that tag (up to its ">") once a document is read leniently from a fault on; -1 when not
    // known (an element the lenient reading implies or starts again, a document converted for that reading).
    int64_t startTagOffset() const { return m_startTagOffset; }
    // Why the last document read was refused (expat's text); empty when it was not.
    const std::string& refusalReason() const;

    // Stops the current document: called from a handler, no further handler is called for this document and
    // readDocument() returns false.
    void interrupt() { m_interrupted = true; }
    // Ends the current document where it stands, as if the rest were missing: called from a handler, no further
    // handler is called for this document, and readDocument() counts it as read (as it does a malformed one).
    void cutDocument();
    bool isInterrupted() const { return m_interrupted; }
    // Called from characterDataHandler(): true when the text handed over continues the text of the previous call
    // with nothing between, a run of characters the reader cut (see above); false for a piece that starts after a
    // line end, markup or a reference, and for every piece of a UTF-8 document read by expat or from memory.
    bool textContinues() const { return m_textContinues; }

    // The value of the first attribute named exactly `name`, or null. The text lives as long as `attributes`.
    static const char* attributeValue(const char** attributes, const char* name);
    // The value of the first attribute whose name `predicate` accepts, or null.
    const char* attributeValueByPredicate(const char** attributes, const NamePredicate& predicate) const;

    // Whether the element named `fullTag` is `name` in the namespace `namespaceUri`, by the declarations in
    // force: a `fullTag` equal to `name` when the default namespace is `namespaceUri`; a `fullTag` of
    // "prefix:" + `name` when that prefix is `namespaceUri`. False outside a document.
    bool testTag(const std::string& namespaceUri, const std::string& name, const std::string& fullTag) const;

    // Prepares the next document: resets expat for `encoding` ("utf-8" when null), clears the interrupt and
    // starts an empty set of namespace declarations. readDocument() calls it.
    void initialize(const char* encoding);

protected:
    // Lets documentText() copy the documents read from now on. Off in the base.
    void keepDocumentText() { m_keepText = true; }

private:
    friend class XMLReaderInternal;

    // Forgets the copy of the document read.
    void forgetText();

    // The declarations of one element that declares namespaces, over those of the elements around it.
    struct NamespaceScope
    {
        std::map<std::string, std::string> uris; // prefix ("" for the default namespace) -> URI
        std::shared_ptr<const NamespaceScope> parent;
    };

    // The URI the prefix stands for by the declarations in force, or null.
    const std::string* namespaceUri(const std::string& prefix) const;

    bool m_interrupted = false;
    bool m_textContinues = false; // see textContinues()
    int64_t m_startTagOffset = -1; // see startTagOffset()
    bool m_replaying = false; // readPlainDocument() is handing events over
    bool m_replayCut = false; // cutDocument() was called meanwhile
    AppLogger* const m_logger; // process-wide, not owned
    const std::unique_ptr<XMLReaderInternal> m_internal;
    std::vector<char> m_buffer; // one chunk of the document
    std::unique_ptr<XmlTextReplay> m_replay; // made at the first readPlainDocument()
    std::string_view m_replayText; // the document readPlainDocument() hands over
    // The copy of the document being read (documentText()): complete once the stream's end was read into it; the
    // stream and its transcoder while readDocument() reads them, and the bytes read of the stream.
    bool m_keepText = false;
    bool m_textComplete = false;
    std::string m_text;
    InputStream* m_stream = nullptr;
    Utf8Transcoder* m_transcoder = nullptr;
    const char* m_convertFrom = nullptr; // the encoding m_transcoder converts from
    std::size_t m_fed = 0; // the bytes (after conversion) of the document handed to expat so far
    const std::string* m_documentName = nullptr;
    int64_t m_readTotal = 0;
    // The scopes in force, innermost last: the document's own, then one per open element that declares
    // namespaces. An element that declares nothing shares the innermost scope: it only counts in `sharedBy`, the
    // open elements inside the scope's element that declare nothing (no entry, no copy of the pointer, per element).
    // Kept as a chain rather than copied maps, so deep nesting costs memory in proportion to the declarations only.
    struct OpenScope
    {
        std::shared_ptr<const NamespaceScope> scope;
        std::size_t sharedBy = 0;
    };
    std::vector<OpenScope> m_namespaces;
};

// Percent-decoding of a reference: a "%" with at least two characters after it is replaced by the byte the
// leading hexadecimal digits of those two give ("%20" -> " ", "%4g" -> 0x04), and the two are consumed. A "%"
// whose next character is no hexadecimal digit, and a "%" among the last two characters, is copied unchanged;
// so is every other byte.
std::string urlDecode(const std::string& text);

// The link type of a reference: kExternalLinkType for one starting with "http://", "https://", "ftp://" or
// "mailto:" (exact case), else kInternalLinkType.
constexpr int kInternalLinkType = 15;
constexpr int kExternalLinkType = 37;
int referenceLinkType(const std::string& href);

#endif // READCORE_ENGINE_FOUNDATION_XML_XMLPARSER_H
