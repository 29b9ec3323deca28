#include "engine/foundation/xml/LenientHtmlReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlmemory.h>

#include "engine/foundation/xml/XMLReaderInternal.h"

namespace {

htmlParserCtxtPtr parserContext(void* context)
{
    return static_cast<htmlParserCtxtPtr>(context);
}

const char* text(const xmlChar* value)
{
    return reinterpret_cast<const char*>(value);
}

// A name the handlers saw as the parser names it: HTML names are not case-sensitive, the parser's are lower case.
std::string lowerCase(std::string name)
{
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return name;
}

// Appends `document` to `all` with each CDATA section (XHTML's, which the HTML parser would show as text, markup
// and all) replaced by its text, escaped. Notes in *pieces where each piece appended unchanged begins in `all` and
// in `document`.
void appendWithoutCdata(std::string& all, const std::string& document,
                        std::vector<std::pair<std::size_t, std::size_t>>* pieces)
{
    static const std::string open = "<![CDATA[";
    static const std::string close = "]]>";
    std::size_t at = 0;
    while (at < document.size()) {
        const std::size_t start = document.find(open, at);
        if (start == std::string::npos) {
            break;
        }
        pieces->emplace_back(all.size(), at);
        all.append(document, at, start - at);
        const std::size_t begin = start + open.size();
        std::size_t end = document.find(close, begin);
        const bool closed = end != std::string::npos;
        if (!closed) {
            end = document.size(); // the section runs to the end of the document
        }
        for (std::size_t i = begin; i < end; ++i) {
            const char c = document[i];
            if (c == '&') {
                all += "&amp;";
            } else if (c == '<') {
                all += "&lt;";
            } else {
                all += c;
            }
        }
        at = closed ? end + close.size() : end;
    }
    if (at < document.size()) {
        pieces->emplace_back(all.size(), at);
        all.append(document, at, std::string::npos);
    }
}

} // namespace

LenientHtmlReader::LenientHtmlReader(XMLParser& owner)
    : m_owner(owner)
{ }

bool LenientHtmlReader::read(const std::string& document, const std::vector<std::string>& openElements, int64_t base,
                             const std::vector<int64_t>& openOffsets)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });

    std::string all;
    for (const std::string& name : openElements) {
        all.append("<").append(name).append(">");
    }
    m_prefixSize = all.size();
    m_inPrefix = m_prefixSize > 0;
    m_handed = openElements;
    m_handedOffsets = openOffsets;
    m_handedOffsets.resize(m_handed.size(), -1);
    m_prefixStack.clear();
    m_open.clear();
    m_stopped = false;
    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    appendWithoutCdata(all, document, &pieces);
    m_pieces.clear();
    if (base >= 0) {
        for (const auto& [given, original] : pieces) {
            m_pieces.emplace_back(given, base + static_cast<int64_t>(original));
        }
    }
    if (all.size() > static_cast<std::size_t>(INT32_MAX)) {
        return false;
    }

    htmlParserCtxtPtr context = htmlCreateMemoryParserCtxt(all.data(), static_cast<int>(all.size()));
    if (context == nullptr) {
        return false;
    }
    auto* handler = static_cast<htmlSAXHandler*>(xmlMalloc(sizeof(htmlSAXHandler)));
    if (handler == nullptr) {
        htmlFreeParserCtxt(context);
        return false;
    }
    std::memset(handler, 0, sizeof(htmlSAXHandler));
    handler->startElement = &LenientHtmlReader::onStart;
    handler->endElement = &LenientHtmlReader::onEnd;
    handler->characters = &LenientHtmlReader::onText;
    handler->ignorableWhitespace = &LenientHtmlReader::onText;
    handler->cdataBlock = &LenientHtmlReader::onText; // the text of script and style elements
    xmlFree(context->sax);
    context->sax = handler;
    context->userData = this;
    htmlCtxtUseOptions(context,
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET
                           | HTML_PARSE_NODEFDTD | HTML_PARSE_IGNORE_ENC);
    // The text is UTF-8 whatever the document declares (without this the parser guesses ISO-8859-1).
    static_cast<void>(xmlSwitchEncoding(context, XML_CHAR_ENCODING_UTF8));
    m_context = context;
    m_given = &all;
    m_eventAt = 0;
    m_textEnd = 0;
    // The result only says whether the document was well-formed HTML; what it held has been delivered.
    static_cast<void>(htmlParseDocument(context));
    if (m_inPrefix && !m_stopped) {
        pastPrefix();
    }
    m_context = nullptr;
    m_given = nullptr;
    htmlFreeParserCtxt(context);
    return true;
}

void LenientHtmlReader::stop()
{
    if (m_stopped) {
        return;
    }
    m_stopped = true;
    if (m_context != nullptr) {
        xmlStopParser(parserContext(m_context));
    }
}

std::size_t LenientHtmlReader::position() const
{
    const htmlParserCtxtPtr context = parserContext(m_context);
    if (context == nullptr || context->input == nullptr) {
        return 0;
    }
    return static_cast<std::size_t>(context->input->consumed)
        + static_cast<std::size_t>(context->input->cur - context->input->base);
}

void LenientHtmlReader::noteEvent()
{
    m_eventAt = position();
    m_textEnd = 0;
}

void LenientHtmlReader::deliverText(const char* text, std::size_t length, bool goesOn)
{
    // A line end of the text before ends its piece: the text after it starts a new one.
    bool continues = goesOn && m_textEnd != '\r' && m_textEnd != '\n';
    // Where the first `c` in [from, to) stands, `to` when none does.
    const auto next = [text](char c, std::size_t from, std::size_t to) {
        const void* found = std::memchr(text + from, c, to - from);
        return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - text) : to;
    };
    std::size_t at = 0;
    std::size_t lineFeed = next('\n', 0, length); // the first at or after `at`
    while (at < length && !m_stopped) {
        if (lineFeed < at) {
            lineFeed = next('\n', at, length);
        }
        const std::size_t end = next('\r', at, lineFeed);
        if (end > at) {
            XMLReaderInternal::deliverText(m_owner, text + at, static_cast<int>(end - at), continues);
        }
        if (end == length || m_stopped) {
            break;
        }
        const std::size_t lineEnd = text[end] == '\r' && end + 1 < length && text[end + 1] == '\n' ? 2 : 1;
        XMLReaderInternal::deliverText(m_owner, text + end, static_cast<int>(lineEnd));
        continues = false;
        at = end + lineEnd;
    }
}

int64_t LenientHtmlReader::documentOffset(std::size_t at) const
{
    // The last piece beginning at or before `at` holds it (no tag starts inside a rewritten section).
    auto piece = std::upper_bound(m_pieces.begin(), m_pieces.end(), at,
                                  [](std::size_t value, const auto& entry) { return value < entry.first; });
    if (piece == m_pieces.begin()) {
        return -1;
    }
    --piece;
    return piece->second + static_cast<int64_t>(at - piece->first);
}

bool LenientHtmlReader::pastPrefix()
{
    if (!m_inPrefix) {
        return true;
    }
    if (m_context != nullptr && position() < m_prefixSize) {
        return false;
    }
    m_inPrefix = false;
    std::size_t common = 0;
    while (common < m_handed.size() && common < m_prefixStack.size()
           && lowerCase(m_handed[common]) == m_prefixStack[common]) {
        ++common;
    }
    // The handlers' elements the parser's rules closed (or never opened) end here, innermost first.
    for (std::size_t i = m_handed.size(); i > common && !m_stopped; --i) {
        XMLReaderInternal::deliverEnd(m_owner, m_handed[i - 1].c_str());
    }
    // Those the parser holds open again (a div it moved out of a p) start again, so that their text stays apart
    // from what follows them.
    // (Each is one of the handlers' elements, in their order: it keeps where its start tag stands.)
    const char* none[] = {nullptr};
    std::size_t handed = common;
    for (std::size_t i = 0; i < m_prefixStack.size(); ++i) {
        m_open.push_back(OpenElement {m_prefixStack[i], true});
        if (i >= common && !m_stopped) {
            while (handed < m_handed.size() && lowerCase(m_handed[handed]) != m_prefixStack[i]) {
                ++handed;
            }
            const int64_t offset = handed < m_handed.size() ? m_handedOffsets[handed++] : -1;
            XMLReaderInternal::deliverStart(m_owner, m_prefixStack[i].c_str(), none, offset);
        }
    }
    m_prefixStack.clear();
    return true;
}

void LenientHtmlReader::closeDownTo(const std::string& name)
{
    std::size_t found = m_open.size();
    while (found > 0 && m_open[found - 1].name != name) {
        --found;
    }
    if (found == 0) {
        return; // an end tag of no open element
    }
    while (m_open.size() >= found && !m_stopped) {
        const OpenElement element = std::move(m_open.back());
        m_open.pop_back();
        if (element.delivered) {
            XMLReaderInternal::deliverEnd(m_owner, element.name.c_str());
        }
    }
}

void LenientHtmlReader::onStart(void* context, const xmlChar* name, const xmlChar** attributes)
{
    auto& reader = *static_cast<LenientHtmlReader*>(context);
    if (reader.m_stopped || name == nullptr) {
        return;
    }
    reader.noteEvent();
    if (!reader.pastPrefix()) {
        reader.m_prefixStack.emplace_back(text(name));
        return;
    }
    // Nothing may propagate through libxml2's C callbacks.
    try {
        std::vector<const char*> list;
        if (attributes != nullptr) {
            for (const xmlChar** attribute = attributes; attribute[0] != nullptr; attribute += 2) {
                list.push_back(text(attribute[0]));
                list.push_back(attribute[1] != nullptr ? text(attribute[1]) : "");
            }
        }
        list.push_back(nullptr);
        reader.m_open.push_back(OpenElement {text(name), true});
        // The parser hands a start over at the end of its tag's attributes (an element it implies, where the tag
        // that implies it stands).
        XMLReaderInternal::deliverStart(reader.m_owner, text(name), list.data(),
                                        reader.documentOffset(reader.position()));
    } catch (...) {
        reader.stop();
    }
}

void LenientHtmlReader::onEnd(void* context, const xmlChar* name)
{
    auto& reader = *static_cast<LenientHtmlReader*>(context);
    if (reader.m_stopped || name == nullptr) {
        return;
    }
    reader.noteEvent();
    try {
        if (!reader.pastPrefix()) {
            std::vector<std::string>& stack = reader.m_prefixStack;
            for (std::size_t i = stack.size(); i > 0; --i) {
                if (stack[i - 1] == text(name)) {
                    stack.resize(i - 1);
                    break;
                }
            }
            return;
        }
        reader.closeDownTo(text(name));
    } catch (...) {
        reader.stop();
    }
}

void LenientHtmlReader::onText(void* context, const xmlChar* characters, int length)
{
    auto& reader = *static_cast<LenientHtmlReader*>(context);
    if (reader.m_stopped || characters == nullptr || length <= 0) {
        return;
    }
    try {
        // Text as it stands in the document since the last event (the parser hands a run over at its end, at its
        // last character when it cuts it): none of a reference, nor text after markup the handlers do not see.
        const std::size_t at = reader.position();
        const std::string& given = *reader.m_given;
        const std::size_t from = std::min(reader.m_eventAt, given.size());
        const std::size_t to = std::min(std::max(at, from), given.size());
        const bool asItStands = to > from && std::memchr(given.data() + from, '&', to - from) == nullptr
            && std::memchr(given.data() + from, '<', to - from) == nullptr;
        reader.m_eventAt = at;
        if (reader.pastPrefix()) {
            reader.deliverText(text(characters), static_cast<std::size_t>(length), asItStands && reader.m_textEnd != 0);
        }
        reader.m_textEnd = asItStands ? text(characters)[length - 1] : 0;
    } catch (...) {
        reader.stop();
    }
}
