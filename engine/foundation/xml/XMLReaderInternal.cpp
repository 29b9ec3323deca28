#include "engine/foundation/xml/XMLReaderInternal.h"

#include <cstring>
#include <memory>

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/xml/XMLParser.h"

namespace {

// windows-1252 at 0x80-0x9F; every other byte stands for the code point of its own value. The five bytes the
// code page leaves undefined map to the C1 controls of the same value, as browsers read them.
constexpr int kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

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

} // namespace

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

void XMLReaderInternal::init(const char* encoding)
{
    if (m_parser == nullptr) {
        return;
    }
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
    if (encoding != nullptr) {
        XML_SetEncoding(m_parser, encoding);
    }
    XML_SetElementHandler(m_parser, &XMLReaderInternal::onStartElement, &XMLReaderInternal::onEndElement);
    XML_SetCharacterDataHandler(m_parser, &XMLReaderInternal::onCharacterData);
    XML_SetUnknownEncodingHandler(m_parser, &XMLReaderInternal::onUnknownEncoding, nullptr);
}

bool XMLReaderInternal::parseBuffer(const char* data, int length)
{
    if (m_parser == nullptr) {
        return false;
    }
    if (XML_Parse(m_parser, data, length, XML_FALSE) != XML_STATUS_ERROR) {
        return true;
    }
    const XML_Error code = XML_GetErrorCode(m_parser);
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
    return false;
}

void XMLReaderInternal::stop()
{
    if (m_parser != nullptr && !m_stopped) {
        m_stopped = true;
        XML_StopParser(m_parser, XML_FALSE);
    }
}

int XMLCALL XMLReaderInternal::onUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info)
{
    // Only windows-1252 (what ISO-8859-1 documents are read as) has a table; any other unknown name ends the
    // parse with expat's "unknown encoding" error.
    if (name == nullptr || !equalsIgnoringCase(name, "windows-1252")) {
        return XML_STATUS_ERROR;
    }
    for (int byte = 0; byte < 256; ++byte) {
        info->map[byte] = (byte >= 0x80 && byte < 0xA0) ? kWindows1252High[byte - 0x80] : byte;
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

void XMLCALL XMLReaderInternal::onStartElement(void* userData, const XML_Char* tag, const XML_Char** attributes)
{
    XMLParser& parser = *static_cast<XMLParser*>(userData);
    if (parser.m_interrupted) {
        return;
    }
    if (parser.processNamespaces()) {
        const std::shared_ptr<const XMLParser::NamespaceScope> outer
            = parser.m_namespaces.empty() ? nullptr : parser.m_namespaces.back();
        std::shared_ptr<XMLParser::NamespaceScope> declared;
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
                declared->parent = outer;
            }
            declared->uris[prefix] = attribute[1];
        }
        if (declared != nullptr) {
            parser.m_namespaces.push_back(std::move(declared));
        } else {
            parser.m_namespaces.push_back(outer);
        }
    }
    parser.startElementHandler(tag, attributes);
}

void XMLCALL XMLReaderInternal::onEndElement(void* userData, const XML_Char* tag)
{
    XMLParser& parser = *static_cast<XMLParser*>(userData);
    if (parser.m_interrupted) {
        return;
    }
    parser.endElementHandler(tag);
    if (parser.processNamespaces() && !parser.m_namespaces.empty()) {
        parser.m_namespaces.pop_back();
    }
}

void XMLCALL XMLReaderInternal::onCharacterData(void* userData, const XML_Char* text, int length)
{
    XMLParser& parser = *static_cast<XMLParser*>(userData);
    if (parser.m_interrupted) {
        return;
    }
    parser.characterDataHandler(text, length);
}
