/*
 * Checks whether a document falls in a narrow subset of XML: UTF-8, one root element, comments and
 * processing instructions, only the five predefined entities, and attribute values that need no
 * normalising. It also records the events expat would give for it. run() does the checking and
 * recording in one scan, storing compact Event records that point into the document, m_nameText
 * and m_attributeText. deliver() then replays them through XMLReaderInternal's deliver functions,
 * so namespaces and interruption work as they do with expat. Events are kept only in batches of
 * kEventBatch when they need not all be kept: when only checking, or in checked mode, which
 * replay() uses after a first pass has accepted the document and replayTrusted() uses directly.
 */
#include "engine/foundation/xml/XmlTextReplay.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/base/StringUtil.h"
#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/xml/XMLParser.h"
#include "engine/foundation/xml/XMLReaderInternal.h"

namespace {

// Where sniffing the document's encoding looks for a declaration (XMLParser reads this much first).
constexpr std::size_t kPrologSize = 256;

bool isBlank(char c)
{
    // The four XML white-space bytes; a form feed or a non-breaking space does not count.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameStart(char c)
{
    // ASCII only. A name holding another character ends early, and the checks that follow the name
    // then refuse the tag.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool isNameCharacter(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Whether the byte below 0x80 is an XML character.
bool isXmlByte(unsigned char c)
{
    // Below 0x80 this keeps tab, LF and CR and refuses every other control byte; 0x7F passes.
    return c >= 0x20 || c == '\t' || c == '\n' || c == '\r';
}

// The ASCII bytes of character data that end no piece: XML characters other than "&", "<", "]" and line ends.
struct PlainDataTable
{
    // Zero-initialised, so control bytes other than tab, CR and LF, and every byte from 0x80 up,
    // are not plain; the slower checks decide those.
    bool plain[256] = {};
    constexpr PlainDataTable()
    {
        for (int byte = 0x20; byte < 0x80; ++byte) {
            // "&", "<" and "]" stop the fast scan, because each of them can start an entity,
            // markup or "]]>".
            plain[byte] = byte != '&' && byte != '<' && byte != ']';
        }
        plain[static_cast<int>('\t')] = true;
    }
};
// Built at compile time and read through kPlainData by unsigned byte value.
constexpr PlainDataTable kPlainDataTable;
const bool* const kPlainData = kPlainDataTable.plain;

// The length of the well-formed UTF-8 XML character at text[at] (a byte of 0x80 or above), or 0 when there is
// none (U+FFFE and U+FFFF are no XML characters).
inline std::size_t characterLength(const std::string& text, std::size_t at)
{
    // Lead bytes E1 to EC and EE take any continuation byte 80 to BF in both positions, so two
    // pattern checks are enough. E0, ED, EF and the four-byte leads go through utf8SequenceLength
    // instead.
    const auto lead = static_cast<unsigned char>(text[at]);
    // The common three-byte character (no lead byte with a narrower second-byte range, no U+FFFE or U+FFFF)
    // without the call.
    if (((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE) && at + 2 < text.size()
        && (static_cast<unsigned char>(text[at + 1]) & 0xC0) == 0x80
        && (static_cast<unsigned char>(text[at + 2]) & 0xC0) == 0x80) {
        return 3;
    }
    bool valid = false;
    const std::size_t length = UnicodeUtil::utf8SequenceLength(text, at, &valid);
    if (!valid) {
        return 0;
    }
    // EF BF BE and EF BF BF encode U+FFFE and U+FFFF, which are refused; EF BF BD still gives 3.
    if (length == 3 && static_cast<unsigned char>(text[at]) == 0xEF && static_cast<unsigned char>(text[at + 1]) == 0xBF
        && static_cast<unsigned char>(text[at + 2]) >= 0xBE) {
        return 0;
    }
    return length;
}

// Whether text[from, to) holds XML characters only.
bool holdsXmlCharacters(const std::string& text, std::size_t from, std::size_t to)
{
    // A character that runs past `to` is refused, so a comment body cannot end inside a multi-byte
    // sequence.
    std::size_t at = from;
    while (at < to) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            if (!isXmlByte(byte)) {
                return false;
            }
            ++at;
            continue;
        }
        const std::size_t length = characterLength(text, at);
        if (length == 0 || at + length > to) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string asciiLower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Whether the encoding sniffing of XMLParser reads the document as UTF-8 without converting it, and its XML
// declaration (when it has one at its start) names UTF-8 or nothing. *declarationEnd receives the offset after
// the declaration (0 without one). False when the declaration is not closed.
bool readsAsUtf8(const std::string& document, std::size_t* declarationEnd)
{
    *declarationEnd = 0;
    // If "iso-8859-1" appears in any case before the first ">", and that ">" lies in the first
    // kPrologSize bytes, the document is refused, declaration or not.
    const std::size_t firstClose = document.find('>');
    if (firstClose != std::string::npos && firstClose < kPrologSize
        && asciiLower(document.substr(0, firstClose)).find("iso-8859-1") != std::string::npos) {
        return false;
    }
    // Only "<?xml" followed by a blank is a declaration: "<?xml-stylesheet" is not one, and that
    // document goes on from offset 0.
    if (document.compare(0, 5, "<?xml") != 0 || document.size() < 6 || !isBlank(document[5])) {
        return true;
    }
    const std::size_t close = document.find("?>", 5);
    if (close == std::string::npos) {
        return false;
    }
    // The declaration is compared lower-cased and must be printable ASCII or XML white space.
    const std::string declaration = asciiLower(document.substr(0, close));
    for (const char c : declaration) {
        if (static_cast<unsigned char>(c) >= 0x80 || !isXmlByte(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    if (declaration.find("version") == std::string::npos) {
        return false;
    }
    // Any encoding given must be quoted and equal to "utf-8" in any case. So encoding='UTF-8'
    // passes, while "utf8" or an unquoted value is refused.
    const std::size_t encoding = declaration.find("encoding");
    if (encoding != std::string::npos) {
        std::size_t at = encoding + 8;
        while (at < declaration.size() && isBlank(declaration[at])) {
            ++at;
        }
        if (at >= declaration.size() || declaration[at] != '=') {
            return false;
        }
        ++at;
        while (at < declaration.size() && isBlank(declaration[at])) {
            ++at;
        }
        if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) {
            return false;
        }
        const std::size_t end = declaration.find(declaration[at], at + 1);
        if (end == std::string::npos || declaration.compare(at + 1, end - at - 1, "utf-8") != 0) {
            return false;
        }
    }
    *declarationEnd = close + 2;
    return true;
}

// The character of a predefined entity, or 0.
char predefinedEntity(const std::string& text, std::size_t from, std::size_t to)
{
    // The match is exact and case-sensitive, so "&AMP;", "&#38;" and any declared entity give 0,
    // and the caller refuses the document.
    const std::size_t length = to - from;
    const char* name = text.data() + from;
    const auto is = [name, length](const char* entity) {
        return std::strlen(entity) == length && std::memcmp(name, entity, length) == 0;
    };
    if (is("amp")) {
        return '&';
    }
    if (is("lt")) {
        return '<';
    }
    if (is("gt")) {
        return '>';
    }
    if (is("quot")) {
        return '"';
    }
    if (is("apos")) {
        return '\'';
    }
    return 0;
}

// The characters entities and line ends stand for, handed over from here.
const char kEventCharacters[] = "&<>\"'\n";

} // namespace

XmlTextReplay::XmlTextReplay() = default;

// Without a parser, run() keeps at most one batch of events and only checks.
bool XmlTextReplay::accepts(const std::string& document)
{
    return run(document, nullptr, nullptr, false);
}

bool XmlTextReplay::replay(const std::string& document, XMLParser& parser, const bool* cut)
{
    // A short document is checked and recorded in one pass. Nothing is delivered until the whole
    // document has passed, so a refused document delivers nothing.
    if (document.size() <= kKeptDocumentSize) {
        return run(document, &parser, cut, false);
    }
    // A long document is checked first, so that its events need not be kept all at once.
    if (!run(document, nullptr, nullptr, false)) {
        return false;
    }
    // The first pass has already accepted these bytes; this one delivers batch by batch, and a
    // delivery stopped early still counts as success.
    static_cast<void>(run(document, &parser, cut, true));
    return true;
}

bool XmlTextReplay::replayTrusted(const std::string& document, XMLParser& parser, const bool* cut)
{
    // Batches go out before the whole document is known to be good.
    if (run(document, &parser, cut, true)) {
        return true;
    }
    // On refusal, the events buffered since the last batch are still delivered, so the parser has
    // received everything up to the point of refusal.
    static_cast<void>(deliver(document, parser, cut));
    m_events.clear();
    return false;
}

bool XmlTextReplay::run(const std::string& document, XMLParser* parser, const bool* cut, bool checked)
{
    const std::size_t size = document.size();
    // Empty documents and ones above XMLParser::kMaxDocumentSize are refused before any scanning.
    if (size == 0 || size > static_cast<std::size_t>(XMLParser::kMaxDocumentSize)) {
        return false;
    }
    std::size_t p = 0;
    // p starts after the XML declaration, if there is one.
    if (!readsAsUtf8(document, &p)) {
        return false;
    }
    // A text event stores only an offset and a length into the document, so the document must
    // outlive deliver().
    const auto deliverText = [this](std::size_t offset, std::size_t length) {
        m_events.push_back(Event {Event::kText, static_cast<uint32_t>(offset), static_cast<uint32_t>(length), 0});
    };
    // The character is stored as its index in kEventCharacters, so a line end is 5 and "&" is 0.
    const auto deliverCharacter = [this](char character) {
        m_events.push_back(Event {Event::kCharacter,
                                  static_cast<uint32_t>(std::strchr(kEventCharacters, character) - kEventCharacters), 0,
                                  0});
    };
    // The end of the name at `at` (ASCII only), or `at` when none starts there.
    const auto nameEnd = [&document, size](std::size_t at) {
        if (at >= size || !isNameStart(document[at])) {
            return at;
        }
        ++at;
        while (at < size && isNameCharacter(document[at])) {
            ++at;
        }
        return at;
    };
    const auto skipBlanks = [&document, size](std::size_t at) {
        while (at < size && isBlank(document[at])) {
            ++at;
        }
        return at;
    };

    // m_openNames and m_openNameLengths are not cleared; they only grow, and m_openCount marks how
    // many entries are in use.
    m_openCount = 0;
    m_events.clear();
    m_nameText.clear();
    // The name of the element that started last, in m_nameText: the next one most often has the same (paragraph after
    // paragraph), which is then not kept again.
    std::size_t lastNameOffset = 0;
    std::size_t lastNameLength = 0;
    m_attributeText.clear();
    m_attributeOffsets.clear();
    bool rootSeen = false;
    while (p < size) {
        // Delivery stopped by interruption or by *cut ends the run with true: the document counts
        // as done, not refused.
        if (m_events.size() >= kEventBatch && (parser == nullptr || checked)) {
            // Events that are not kept for later: handed over now, or forgotten when only checking.
            if (parser != nullptr && !deliver(document, *parser, cut)) {
                return true;
            }
            m_events.clear();
        }
        const char c = document[p];
        // Content means inside the root element; only there do text, entities and end tags belong.
        const bool content = m_openCount > 0;
        if (c == '<') {
            if (p + 1 >= size) {
                return false;
            }
            const char next = document[p + 1];
            if (next == '!') {
                // A comment; nothing else of the kind (no CDATA section, no document type).
                if (document.compare(p, 4, "<!--") != 0) {
                    return false;
                }
                // The first "--" after the opening must be followed by ">", so "<!-- a -- b -->"
                // is refused. Comments give no event.
                const std::size_t close = document.find("--", p + 4);
                if (close == std::string::npos || close + 2 >= size || document[close + 2] != '>'
                    || !holdsXmlCharacters(document, p + 4, close)) {
                    return false;
                }
                p = close + 3;
                continue;
            }
            if (next == '?') {
                const std::size_t close = document.find("?>", p + 2);
                // A processing instruction needs a name target that ends at a blank or at "?>",
                // and that is not "xml" in any case. Its body must hold XML characters, and it
                // gives no event.
                const std::size_t targetEnd = nameEnd(p + 2);
                if (close == std::string::npos || targetEnd == p + 2 || targetEnd > close
                    || (targetEnd < close && !isBlank(document[targetEnd]))
                    || asciiLower(document.substr(p + 2, targetEnd - p - 2)) == "xml"
                    || !holdsXmlCharacters(document, targetEnd, close)) {
                    return false;
                }
                p = close + 2;
                continue;
            }
            if (next == '/') {
                // An end tag must match the innermost open name byte for byte, with blanks allowed
                // only before ">".
                if (!content) {
                    return false;
                }
                const std::size_t nameStart = p + 2;
                const std::size_t nameStop = nameEnd(nameStart);
                const std::size_t openLength = m_openNameLengths[m_openCount - 1];
                if (nameStop - nameStart != openLength
                    || std::memcmp(document.data() + nameStart, m_nameText.data() + m_openNames[m_openCount - 1],
                                   openLength)
                        != 0) {
                    return false;
                }
                const std::size_t close = skipBlanks(nameStop);
                if (close >= size || document[close] != '>') {
                    return false;
                }
                --m_openCount;
                // The end event reuses the start's name offset in m_nameText.
                m_events.push_back(Event {Event::kEnd, static_cast<uint32_t>(m_openNames[m_openCount]), 0, 0});
                p = close + 1;
                continue;
            }
            // Markup before the root is handled above; any element after the root has closed is
            // refused.
            if (!content && rootSeen) {
                return false; // a second root element
            }
            const std::size_t nameStart = p + 1;
            std::size_t q = nameEnd(nameStart);
            if (q == nameStart) {
                return false;
            }
            const std::size_t nameLength = q - nameStart;
            // Every attribute takes two offsets in m_attributeOffsets, one for the name and one
            // for the value, both starting here.
            const std::size_t firstAttribute = m_attributeOffsets.size();
            bool empty = false;
            while (true) {
                const std::size_t afterBlanks = skipBlanks(q);
                if (afterBlanks >= size) {
                    return false;
                }
                if (document[afterBlanks] == '>') {
                    q = afterBlanks + 1;
                    break;
                }
                if (document[afterBlanks] == '/') {
                    if (afterBlanks + 1 >= size || document[afterBlanks + 1] != '>') {
                        return false;
                    }
                    q = afterBlanks + 2;
                    empty = true;
                    break;
                }
                // A name directly after the tag name or after a closing quote, with no blank
                // between, is refused.
                if (afterBlanks == q) {
                    return false; // attributes are set apart by white space
                }
                const std::size_t attributeStart = afterBlanks;
                const std::size_t attributeEnd = nameEnd(attributeStart);
                if (attributeEnd == attributeStart) {
                    return false;
                }
                std::size_t at = skipBlanks(attributeEnd);
                if (at >= size || document[at] != '=') {
                    return false;
                }
                at = skipBlanks(at + 1);
                if (at >= size || (document[at] != '"' && document[at] != '\'')) {
                    return false;
                }
                const std::size_t valueStart = at + 1;
                const std::size_t valueEnd = document.find(document[at], valueStart);
                if (valueEnd == std::string::npos) {
                    return false;
                }
                for (std::size_t v = valueStart; v < valueEnd; ++v) {
                    const char byte = document[v];
                    if (byte == '<' || byte == '&' || byte == '\t' || byte == '\r' || byte == '\n') {
                        return false; // expat would resolve or normalise it
                    }
                }
                if (!holdsXmlCharacters(document, valueStart, valueEnd)) {
                    return false;
                }
                // A name given twice is an error.
                const std::size_t nameLength = attributeEnd - attributeStart;
                for (std::size_t k = firstAttribute; k < m_attributeOffsets.size(); k += 2) {
                    const char* earlier = m_attributeText.data() + m_attributeOffsets[k];
                    if (std::strlen(earlier) == nameLength
                        && document.compare(attributeStart, nameLength, earlier, nameLength) == 0) {
                        return false;
                    }
                }
                // Name and value are each NUL-terminated in m_attributeText, so deliver() can hand
                // out plain C strings.
                m_attributeOffsets.push_back(m_attributeText.size());
                m_attributeText.append(document, attributeStart, nameLength).push_back('\0');
                m_attributeOffsets.push_back(m_attributeText.size());
                m_attributeText.append(document, valueStart, valueEnd - valueStart).push_back('\0');
                q = valueEnd + 1;
            }
            rootSeen = true;
            // The open-name stack grows only when a new depth is reached; for example, three
            // levels deep it holds three entries.
            if (m_openNames.size() <= m_openCount) {
                m_openNames.emplace_back();
                m_openNameLengths.emplace_back();
            }
            // Only the previous start's name is compared. So "<p>a</p><p>b</p>" keeps "p" once,
            // but "<p><b/></p><p>" stores "p" twice.
            std::size_t nameOffset = lastNameOffset;
            if (nameLength != lastNameLength
                || std::memcmp(document.data() + nameStart, m_nameText.data() + lastNameOffset, nameLength) != 0) {
                nameOffset = m_nameText.size();
                m_nameText.append(document, nameStart, nameLength).push_back('\0');
                lastNameOffset = nameOffset;
                lastNameLength = nameLength;
            }
            m_openNames[m_openCount] = nameOffset;
            m_openNameLengths[m_openCount++] = nameLength;
            // The start event holds a = name offset, b = first attribute offset index, c = number
            // of offsets (twice the attribute count), d = offset of "<".
            m_events.push_back(Event {Event::kStart, static_cast<uint32_t>(nameOffset),
                                      static_cast<uint32_t>(firstAttribute),
                                      static_cast<uint32_t>(m_attributeOffsets.size() - firstAttribute),
                                      static_cast<uint32_t>(nameStart - 1)});
            if (empty) {
                // Expat hands over the end with the start, whatever the start's handler did.
                m_events.push_back(Event {Event::kEmptyEnd, static_cast<uint32_t>(nameOffset), 0, 0});
                --m_openCount;
            }
            p = q;
            continue;
        }
        if (!content) {
            // Before and after the root element only white space stands between markup.
            if (!isBlank(c)) {
                return false;
            }
            ++p;
            continue;
        }
        if (c == '&') {
            // Only "&name;" forms with a predefined name pass. Each one gives one character event,
            // so "ab&amp;c" gives text "ab", "&", then text "c".
            const std::size_t close = document.find(';', p + 1);
            const char entity = close == std::string::npos ? 0 : predefinedEntity(document, p + 1, close);
            if (entity == 0) {
                return false;
            }
            deliverCharacter(entity);
            p = close + 1;
            continue;
        }
        // CR LF and a lone CR each become one "\n" event, as expat's line-end handling gives;
        // "\r\n" moves p by two.
        if (c == '\n' || c == '\r') {
            std::size_t q = p + 1;
            if (c == '\r') {
                if (q < size && document[q] == '\n') {
                    ++q;
                }
            }
            deliverCharacter('\n');
            p = q;
            continue;
        }
        // Character data up to the next markup, entity or line end.
        std::size_t q = p;
        // The first byte is checked separately because the fast loop below starts one byte on.
        const auto byte = static_cast<unsigned char>(c);
        if (c == ']') {
            // A leading "]]>" is refused; a leading single "]" is plain text.
            if (p + 1 < size && document[p + 1] == ']') {
                if (p + 2 < size && document[p + 2] == '>') {
                    return false;
                }
            }
            q = p + 1;
        } else if (byte >= 0x80) {
            const std::size_t length = characterLength(document, p);
            if (length == 0) {
                return false;
            }
            q = p + length;
        } else {
            if (!isXmlByte(byte)) {
                return false;
            }
            q = p + 1;
        }
        const char* const bytes = document.data();
        while (q < size) {
            if (kPlainData[static_cast<unsigned char>(bytes[q])]) {
                // A run of Latin text: eight bytes at a time, the rest one by one.
                q = skipPlainAscii(bytes, q + 1, size, '&', '<', ']');
                while (q < size && kPlainData[static_cast<unsigned char>(bytes[q])]) {
                    ++q;
                }
            }
            if (q >= size) {
                break;
            }
            const auto b = static_cast<unsigned char>(bytes[q]);
            if (b < 0x80) {
                // The run ends before an entity, markup or a line end; those are handled on the
                // next pass of the outer loop.
                if (b == '&' || b == '<' || b == '\r' || b == '\n') {
                    break;
                }
                if (b == ']') {
                    // A "]" in "]]>" is refused; one at the document's very end is not plain XML either.
                    if (q + 1 < size) {
                        if (document[q + 1] != ']') {
                            ++q;
                            continue;
                        }
                        if (q + 2 < size) {
                            if (document[q + 2] != '>') {
                                ++q;
                                continue;
                            }
                            return false;
                        }
                    }
                    break;
                }
                if (!isXmlByte(b)) {
                    return false;
                }
                ++q;
                continue;
            }
            // A run of the common three-byte characters (full-width forms too, but not U+FFFE or U+FFFF) without
            // the call.
            const std::size_t afterRun = skipCommonThreeByteCharacters(bytes, q, size);
            if (afterRun != q) {
                q = afterRun;
                continue;
            }
            std::size_t length = 0;
            // EF is accepted here only with a second byte other than BF, so U+FFFE and U+FFFF
            // still go through characterLength. For example, EF BC 81 is 3 bytes here.
            if (q + 2 < size
                && ((b >= 0xE1 && b <= 0xEC) || b == 0xEE
                    || (b == 0xEF && static_cast<unsigned char>(bytes[q + 1]) != 0xBF))
                && (static_cast<unsigned char>(bytes[q + 1]) & 0xC0) == 0x80
                && (static_cast<unsigned char>(bytes[q + 2]) & 0xC0) == 0x80) {
                length = 3;
            } else {
                length = characterLength(document, q);
                // A character that runs past the document's end is refused as well as an
                // ill-formed one.
                if (length == 0 || length > size - q) {
                    return false;
                }
            }
            q += length;
        }
        // Each run between markup, entities and line ends becomes one text event.
        deliverText(p, q - p);
        p = q;
    }
    // A document with no element, or with elements still open, is refused even though every byte
    // was read.
    if (!rootSeen || m_openCount != 0) {
        return false;
    }
    if (parser == nullptr) {
        return true;
    }
    if (parser != nullptr) {
        // Hands over the last batch in checked mode, or every kept event otherwise.
        static_cast<void>(deliver(document, *parser, cut));
    }
    return true;
}

bool XmlTextReplay::deliver(const std::string& document, XMLParser& parser, const bool* cut)
{
    for (const Event& event : m_events) {
        // The empty-element end is not skipped, so a delivered empty start is always followed by
        // its end, as with expat.
        if (event.kind != Event::kEmptyEnd && (parser.isInterrupted() || (cut != nullptr && *cut))) {
            return false;
        }
        switch (event.kind) {
        case Event::kText:
            XMLReaderInternal::deliverText(parser, document.data() + event.a, static_cast<int>(event.b));
            break;
        case Event::kCharacter:
            XMLReaderInternal::deliverText(parser, kEventCharacters + event.a, 1);
            break;
        case Event::kStart:
            // The attribute array is rebuilt for each start as name, value pairs followed by null.
            // It points into m_attributeText, so it holds only until that text changes.
            m_attributes.clear();
            for (std::size_t k = event.b; k < event.b + event.c; ++k) {
                m_attributes.push_back(m_attributeText.data() + m_attributeOffsets[k]);
            }
            m_attributes.push_back(nullptr);
            XMLReaderInternal::deliverStart(parser, m_nameText.data() + event.a, m_attributes.data(), event.d);
            break;
        // Both kEnd and kEmptyEnd land here and differ only in the check above.
        default:
            XMLReaderInternal::deliverEnd(parser, m_nameText.data() + event.a);
            break;
        }
    }
    return true;
}
