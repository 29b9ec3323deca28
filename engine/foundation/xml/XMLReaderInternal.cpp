/*
 * Wraps an expat parser for one XMLParser. init() resets and wires the parser for each document,
 * and parseBuffer() feeds it chunks. Expat's static callbacks recover the owner from the user data
 * and pass each event through the deliver functions, which do nothing once the owner is
 * interrupted. For HTML content the callbacks also keep a stack of open element names with their
 * start-tag offsets, plus the furthest byte any event reached. If expat fails before the root
 * ends, finish() converts the unread rest of the document to UTF-8 and hands it, with that stack,
 * to a LenientHtmlReader.
 */
#include "engine/foundation/xml/XMLReaderInternal.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/xml/HtmlEntityTable.h"
#include "engine/foundation/xml/LenientHtmlReader.h"
#include "engine/foundation/xml/Utf8Transcoder.h"
#include "engine/foundation/xml/XMLParser.h"

namespace {

// windows-1252 at 0x80-0x9F; every other byte stands for the code point of its own value. The five bytes the
// code page leaves undefined map to the C1 controls of the same value, as browsers read them.
constexpr int kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Only ASCII letters are folded; every other byte must match exactly. The final test is true only
// when both strings end together, so "utf-8" against "utf-8x" is false.
bool equalsIgnoringCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        const char la = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        const char lb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (la != lb) {
            return false;
        }
    }
    return *a == *b;
}

// Bytes 0x80 to 0x9F go through the table at index byte minus 0x80; any other byte is its own code
// point, so 0xE9 gives 0xE9.
uint32_t windows1252(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? static_cast<uint32_t>(kWindows1252High[byte - 0x80]) : byte;
}

// The byte count follows the code point's range. For example, 0xE9 is below 0x800, so it becomes
// 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9.
void appendUtf8(std::string& text, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | (codePoint >> 6));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xE0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (codePoint >> 18));
        text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// `text` as well-formed UTF-8: a byte that starts no well-formed character is taken as windows-1252, as
// browsers read undeclared bytes; NUL bytes, which no document holds as text, are dropped.
std::string wellFormedUtf8(const std::string& text)
{
    // Reserving the input size suits mostly-ASCII text; each repaired byte above 0x7F grows to two
    // or three bytes.
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        bool valid = false;
        // An ill-formed byte is converted on its own and the scan moves on by one byte, so the
        // next byte is checked as a possible lead byte.
        const std::size_t length = UnicodeUtil::utf8SequenceLength(text, at, &valid);
        if (!valid) {
            appendUtf8(result, windows1252(static_cast<unsigned char>(text[at])));
            ++at;
        } else {
            // A NUL that the length check accepts is skipped with its whole reported length
            // instead of being copied.
            if (text[at] != '\0') {
                result.append(text, at, length);
            }
            at += length;
        }
    }
    return result;
}

} // namespace

// The expat parser is created once here and reused for each document. If creation fails, m_parser
// stays null and init(), parseBuffer() and stop() do nothing with it.
XMLReaderInternal::XMLReaderInternal(XMLParser& owner, const char* encoding)
    : m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_tag("XMLReaderInternal")
    , m_owner(owner)
    , m_parser(XML_ParserCreate(encoding))
{ }

XMLReaderInternal::~XMLReaderInternal()
{
    if (m_parser != nullptr) {
        XML_ParserFree(m_parser);
    }
}

// The per-document bookkeeping is reset before the null-parser return, so it is fresh even when
// there is no parser. m_converts is true for any name other than utf-8. m_unitSize is 2 only for
// names starting with "utf-16": "UTF-16LE" gives 2, "windows-1252" gives 1.
void XMLReaderInternal::init(const char* encoding, bool html)
{
    m_html = html;
    m_recovering = false;
    m_rootEnded = false;
    m_eventEnd = 0;
    m_openElements.clear();
    m_openOffsets.clear();
    m_encoding = encoding != nullptr ? encoding : "utf-8";
    m_converts = !equalsIgnoringCase(m_encoding.c_str(), "utf-8");
    m_unitSize
        = m_converts && m_encoding.size() >= 6 && equalsIgnoringCase(m_encoding.substr(0, 6).c_str(), "utf-16") ? 2 : 1;
    m_textEnd = -1;
    if (m_parser == nullptr) {
        return;
    }
    // The first document uses the freshly created parser; later ones reset it. A reset clears the
    // handlers and the user data, which is why all of them are set again below on every call.
    if (m_initialised) {
        XML_ParserReset(m_parser, encoding);
    }
    m_initialised = true;
    m_stopped = false;
    m_refusal.clear();
    // As if the document had an external DTD that was not read: an entity it does not declare is skipped
    // instead of being a fatal error.
    XML_UseForeignDTD(m_parser, XML_TRUE);
    XML_SetUserData(m_parser, &m_owner);
    // With a name, expat uses it instead of the document's declaration. With null, expat's own
    // detection decides.
    if (encoding != nullptr) {
        XML_SetEncoding(m_parser, encoding);
    }
    XML_SetElementHandler(m_parser, &XMLReaderInternal::onStartElement, &XMLReaderInternal::onEndElement);
    XML_SetCharacterDataHandler(m_parser, &XMLReaderInternal::onCharacterData);
    XML_SetUnknownEncodingHandler(m_parser, &XMLReaderInternal::onUnknownEncoding, nullptr);
    // Only HTML content turns skipped entities into text and notes CDATA markers. Elsewhere an
    // undeclared entity is dropped without any event.
    if (html) {
        XML_SetSkippedEntityHandler(m_parser, &XMLReaderInternal::onSkippedEntity);
        XML_SetCdataSectionHandler(m_parser, &XMLReaderInternal::onCdataBoundary, &XMLReaderInternal::onCdataBoundary);
    }
}

bool XMLReaderInternal::parseBuffer(const char* data, int length)
{
    if (m_parser == nullptr) {
        return false;
    }
    // Each chunk goes in as non-final. Any status other than an error, including a suspension,
    // counts as success.
    if (XML_Parse(m_parser, data, length, XML_FALSE) != XML_STATUS_ERROR) {
        return true;
    }
    const XML_Error code = XML_GetErrorCode(m_parser);
    // stop() aborts expat through XML_StopParser, which shows up here as XML_ERROR_ABORTED.
    // m_stopped tells that case apart, so it is reported without a log line.
    if (m_stopped && code == XML_ERROR_ABORTED) {
        return false;
    }
    const char* text = XML_ErrorString(code);
    if (code == XML_ERROR_AMPLIFICATION_LIMIT_BREACH) {
        m_refusal = text != nullptr ? text : "entity expansion limit";
    }
    m_logger->error(m_tag,
                    "expat error in " + m_documentName + " line " + std::to_string(XML_GetCurrentLineNumber(m_parser))
                        + " column " + std::to_string(XML_GetCurrentColumnNumber(m_parser)) + " code "
                        + std::to_string(static_cast<int>(code)) + " : " + (text != nullptr ? text : ""));
    // Recovery needs HTML content, no amplification refusal, and a root that is still open. Once
    // the root has ended, no later bytes are content, so there is nothing to read on.
    if (!m_html || !m_refusal.empty() || m_rootEnded) {
        return false;
    }
    m_recovering = true;
    m_logger->info(m_tag,
                   m_documentName + " : not well-formed from line " + std::to_string(XML_GetCurrentLineNumber(m_parser))
                       + ", read on leniently");
    return false;
}

bool XMLReaderInternal::finish(const std::string& document)
{
    // With no fault recorded, expat has delivered everything. The flag is cleared first so that a
    // second call returns true at once.
    if (!m_recovering) {
        return true;
    }
    m_recovering = false;
    LenientHtmlReader reader(m_owner);
    // m_lenient points at the local reader only while read() runs, so a stop() from a handler
    // reaches that reader. It is reset before the reader goes out of scope.
    m_lenient = &reader;
    int64_t base = -1;
    const std::string rest = remainderAsUtf8(document, &base);
    // The open-element stack and offsets let the lenient reader continue inside the elements expat
    // left open. They are then cleared, since this document is finished.
    const bool read = reader.read(rest, m_openElements, base, m_openOffsets);
    m_lenient = nullptr;
    m_openElements.clear();
    m_openOffsets.clear();
    if (!read) {
        m_logger->error(m_tag, m_documentName + " : the HTML parser could not start, the document ends at its fault");
    }
    return read;
}

std::string XMLReaderInternal::remainderAsUtf8(const std::string& document, int64_t* base) const
{
    *base = -1;
    // Clamped so a stale event end past the document's size gives an empty rest instead of an
    // out-of-range substr.
    const auto start = static_cast<std::size_t>(std::min<int64_t>(m_eventEnd, static_cast<int64_t>(document.size())));
    const std::string rest = document.substr(start);
    std::string encoding;
    for (const char c : m_encoding) {
        encoding += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    std::string text;
    // The name is compared upper-cased, so "windows-1252" and "Windows-1252" both take the
    // byte-by-byte table path.
    if (encoding == "WINDOWS-1252") {
        for (const char c : rest) {
            appendUtf8(text, windows1252(static_cast<unsigned char>(c)));
        }
    } else if (encoding.rfind("UTF-16", 0) == 0) {
        // A byte-order mark (it leads the document) names the byte order; without one the encoding does.
        std::string from = encoding;
        // A plain "UTF-16" is read big-endian only when the document starts with FE FF; otherwise
        // it is read little-endian.
        if (encoding == "UTF-16") {
            from = document.rfind("\xFE\xFF", 0) == 0 ? "UTF-16BE" : "UTF-16LE";
        }
        std::size_t skip = 0;
        // A byte-order mark can only lead the document, so it is skipped only when the rest starts
        // at offset 0.
        if (start == 0 && (document.rfind("\xFE\xFF", 0) == 0 || document.rfind("\xFF\xFE", 0) == 0)) {
            skip = 2;
        }
        Utf8Transcoder transcoder(from.c_str());
        transcoder.convert(rest.data() + skip, rest.size() - skip, true, text);
    } else {
        text = rest;
        std::size_t skip = 0;
        // A UTF-8 mark at the start is dropped and counted in base; reading from offset 0 with a
        // mark gives base 3.
        if (start == 0 && text.rfind("\xEF\xBB\xBF", 0) == 0) {
            text.erase(0, 3);
            skip = 3;
        }
        std::string wellFormed = wellFormedUtf8(text);
        // base is given only when repair changed nothing, so the lenient reader's offsets map one
        // to one onto the document. For example, m_eventEnd 120 with clean text gives base 120.
        if (wellFormed == text) {
            *base = static_cast<int64_t>(start + skip); // the text stands in the document as it is
        }
        return wellFormed;
    }
    // Transcoded text is repaired the same way, but its offsets no longer match the document, so
    // base stays -1.
    return wellFormedUtf8(text);
}

void XMLReaderInternal::noteEvent()
{
    // The current event's first byte plus its byte count is where it ends. An index of -1 means
    // expat gives no position, and max keeps the end from moving back.
    const XML_Index at = XML_GetCurrentByteIndex(m_parser);
    if (at >= 0) {
        m_eventEnd = std::max<int64_t>(m_eventEnd, static_cast<int64_t>(at) + XML_GetCurrentByteCount(m_parser));
    }
}

void XMLReaderInternal::stop()
{
    // While finish() reads leniently, expat is already done with the document, so only the lenient
    // reader is stopped.
    if (m_lenient != nullptr) {
        m_lenient->stop();
        return;
    }
    if (m_parser != nullptr && !m_stopped) {
        m_stopped = true;
        // Not resumable: the running XML_Parse returns an error, and parseBuffer sees
        // XML_ERROR_ABORTED. m_stopped keeps a second stop() from calling expat again.
        XML_StopParser(m_parser, XML_FALSE);
    }
}

int XMLCALL XMLReaderInternal::onUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info)
{
    // Only windows-1252 (what ISO-8859-1 documents are read as) has a table; any other unknown name ends the
    // parse with expat's "unknown encoding" error.
    if (name == nullptr || !equalsIgnoringCase(name, "windows-1252")) {
        // Returning an error here makes expat end the parse with its unknown-encoding error.
        return XML_STATUS_ERROR;
    }
    // Each of the 256 entries maps one byte to one code point with the same table as
    // windows1252(). So no convert function, data or release is needed.
    for (int byte = 0; byte < 256; ++byte) {
        info->map[byte] = (byte >= 0x80 && byte < 0xA0) ? kWindows1252High[byte - 0x80] : byte;
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

void XMLCALL XMLReaderInternal::onSkippedEntity(void* userData, const XML_Char* name, int isParameterEntity)
{
    // The user data is the owning XMLParser, as set in init(); its m_internal leads back to this
    // object.
    XMLParser& parser = *static_cast<XMLParser*>(userData);
    XMLReaderInternal& internal = *parser.m_internal;
    if (isParameterEntity != 0 || name == nullptr) {
        return;
    }
    internal.noteEvent();
    // A decoded entity is its own piece, never a continuation, so the run of continuing text is
    // broken here.
    internal.m_textEnd = -1;
    const uint32_t codePoint = HtmlEntityTable::codePoint(name);
    // A name the table does not know gives 0 and produces no text at all.
    if (codePoint != 0) {
        std::string text;
        appendUtf8(text, codePoint);
        deliverText(parser, text.data(), static_cast<int>(text.size()));
    }
}

void XMLCALL XMLReaderInternal::onCdataBoundary(void* userData)
{
    // Only the event end moves, so a later recovery does not read the CDATA marker again.
    static_cast<XMLParser*>(userData)->m_internal->noteEvent();
}

void XMLCALL XMLReaderInternal::onStartElement(void* userData, const XML_Char* tag, const XML_Char** attributes)
{
    XMLParser& parser = *static_cast<XMLParser*>(userData);
    XMLReaderInternal& internal = *parser.m_internal;
    // The bytes expat is handed are the document's text (converted to UTF-8 when expat could not read it itself).
    const auto offset = static_cast<int64_t>(XML_GetCurrentByteIndex(internal.m_parser));
    // A start tag ends any run of text pieces, so the next character data cannot continue the text
    // before it.
    internal.m_textEnd = -1;
    if (internal.m_html) {
        internal.noteEvent();
        // The names and offsets are pushed together, so the two vectors stay the same length and
        // pair up by index.
        internal.m_openElements.emplace_back(tag);
        internal.m_openOffsets.push_back(offset);
    }
    deliverStart(parser, tag, attributes, offset);
}

void XMLCALL XMLReaderInternal::onEndElement(void* userData, const XML_Char* tag)
{
    XMLParser& parser = *static_cast<XMLParser*>(userData);
    XMLReaderInternal& internal = *parser.m_internal;
    // An end tag breaks text continuation, as a start tag does.
    internal.m_textEnd = -1;
    if (internal.m_html) {
        internal.noteEvent();
        // The guard keeps an end with no recorded start from popping an empty stack. The two
        // stacks are popped together.
        if (!internal.m_openElements.empty()) {
            internal.m_openElements.pop_back();
            internal.m_openOffsets.pop_back();
        }
        // True as soon as the outermost recorded element closes, which stops parseBuffer from
        // recovering after that.
        internal.m_rootEnded = internal.m_openElements.empty();
    }
    deliverEnd(parser, tag);
}

void XMLCALL XMLReaderInternal::onCharacterData(void* userData, const XML_Char* text, int length)
{
    XMLParser& parser = *static_cast<XMLParser*>(userData);
    XMLReaderInternal& internal = *parser.m_internal;
    if (internal.m_html) {
        internal.noteEvent();
    }
    // Only converted documents mark continuation; UTF-8 documents use the plain overload, so their
    // handler sees textContinues false.
    if (internal.m_converts && length > 0) {
        // A piece continues the previous one when both are character data of the document's text and the one
        // starts where the other ended. A line end's piece is not, nor a reference's: the units it stands for in
        // the document start with "&" (a character reference, "&amp;", or an entity the document declares, whose
        // text, however long, stands where its name does).
        const auto start = static_cast<int64_t>(XML_GetCurrentByteIndex(internal.m_parser));
        // For example, in UTF-16 a piece at byte 100 of 40 bytes sets m_textEnd to 140. A next
        // piece at 140 that starts with neither a line end nor "&" then continues it. A line-end
        // piece sets -1, so the piece after it starts fresh.
        const int count = XML_GetCurrentByteCount(internal.m_parser);
        const bool isText
            = start >= 0 && count >= internal.m_unitSize && text[0] != '\n' && !internal.startsWithAmpersand();
        const bool continues = isText && internal.m_textEnd >= 0 && start == internal.m_textEnd;
        internal.m_textEnd = isText ? start + count : -1;
        deliverText(parser, text, length, continues);
        return;
    }
    deliverText(parser, text, length);
}

bool XMLReaderInternal::startsWithAmpersand() const
{
    int offset = 0;
    int size = 0;
    // XML_GetInputContext gives expat's buffer and the current event's offset in it. A null buffer
    // or fewer than m_unitSize bytes counts as unknown.
    const char* buffer = XML_GetInputContext(m_parser, &offset, &size);
    if (buffer == nullptr || offset < 0 || size - offset < m_unitSize) {
        return true; // not known: taken as a reference's
    }
    const char* unit = buffer + offset;
    // A UTF-16 unit of "&" holds it and 0, in the document's byte order; either order is taken (the other is a
    // text starting with U+2600 at worst, which then starts a piece as before).
    return m_unitSize == 2 ? (unit[0] == '&' && unit[1] == '\0') || (unit[0] == '\0' && unit[1] == '&') : *unit == '&';
}

void XMLReaderInternal::deliverStart(XMLParser& parser, const char* tag, const char** attributes, int64_t offset)
{
    // An interrupted parser gets no events at all, from expat or from the lenient reader.
    if (parser.m_interrupted) {
        return;
    }
    if (parser.processNamespaces()) {
        std::vector<XMLParser::OpenScope>& scopes = parser.m_namespaces;
        std::shared_ptr<XMLParser::NamespaceScope> declared;
        // Only xmlns and xmlns:prefix attributes declare; a prefix given twice in one tag keeps
        // the last URI.
        for (const XML_Char** attribute = attributes; attribute[0] != nullptr; attribute += 2) {
            const char* name = attribute[0];
            std::string prefix;
            if (std::strcmp(name, "xmlns") == 0) {
                prefix.clear();
            } else if (std::strncmp(name, "xmlns:", 6) == 0) {
                prefix = name + 6;
            } else {
                continue;
            }
            if (declared == nullptr) {
                declared = std::make_shared<XMLParser::NamespaceScope>();
                declared->parent = scopes.empty() ? nullptr : scopes.back().scope;
            }
            declared->uris[prefix] = attribute[1];
        }
        // An element with declarations opens a scope whose parent is the innermost one. One
        // without declarations shares the innermost scope and increments sharedBy; the outermost
        // such element pushes a null scope. For <a xmlns="u"><b/></a>, a pushes a scope, b makes
        // sharedBy 1, b's end makes it 0 again, and a's end pops the scope.
        if (declared != nullptr) {
            scopes.push_back(XMLParser::OpenScope {std::move(declared), 0});
        } else if (scopes.empty()) {
            scopes.push_back(XMLParser::OpenScope {nullptr, 0});
        } else {
            ++scopes.back().sharedBy;
        }
    }
    // The start offset is visible to the handler only during this call; it reads -1 before and
    // after.
    parser.m_startTagOffset = offset;
    parser.startElementHandler(tag, attributes);
    parser.m_startTagOffset = -1;
}

void XMLReaderInternal::deliverEnd(XMLParser& parser, const char* tag)
{
    if (parser.m_interrupted) {
        return;
    }
    // The handler runs before the scope is popped, so it still sees the declarations of the
    // element that is ending.
    parser.endElementHandler(tag);
    if (parser.processNamespaces() && !parser.m_namespaces.empty()) {
        XMLParser::OpenScope& innermost = parser.m_namespaces.back();
        if (innermost.sharedBy > 0) {
            --innermost.sharedBy;
        } else {
            parser.m_namespaces.pop_back();
        }
    }
}

void XMLReaderInternal::deliverText(XMLParser& parser, const char* text, int length)
{
    if (parser.m_interrupted) {
        return;
    }
    parser.characterDataHandler(text, length);
}

void XMLReaderInternal::deliverText(XMLParser& parser, const char* text, int length, bool continues)
{
    if (parser.m_interrupted) {
        return;
    }
    // The destructor puts the flag back to false when this returns, even if the handler throws, so
    // only this call's handler sees `continues`.
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; } // whatever the handler does
    } reset {parser.m_textContinues};
    parser.m_textContinues = continues;
    parser.characterDataHandler(text, length);
}
