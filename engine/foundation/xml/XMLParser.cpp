#include "engine/foundation/xml/XMLParser.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/StringUtil.h"
#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/xml/Utf8Transcoder.h"
#include "engine/foundation/xml/XMLReaderInternal.h"
#include "engine/foundation/xml/XmlTextReplay.h"

namespace {

constexpr int kChunkSize = 2048;
constexpr int kPrologSize = 256;

// How a document is to be read, from its first bytes.
struct DocumentEncoding
{
    const char* expatEncoding = nullptr; // handed to expat; null: UTF-8
    const char* convertFrom = nullptr; // converted to UTF-8 from this iconv encoding before expat sees it
    // The bytes of the text expat is handed: one per ASCII character, or two (UTF-16) in this order.
    std::size_t unitSize = 1;
    bool bigEndian = false;
};

std::string asciiLower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// The value of the encoding declaration of an XML declaration, lower-cased; empty when there is none.
std::string declaredEncoding(const std::string& prolog)
{
    std::string text = asciiLower(prolog);
    if (startsWith(text, "\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }
    if (!startsWith(text, "<?xml")) {
        return std::string();
    }
    std::size_t at = text.find("encoding");
    if (at == std::string::npos) {
        return std::string();
    }
    at += 8;
    const auto skipBlanks = [&text](std::size_t position) {
        while (
            position < text.size()
            && (text[position] == ' ' || text[position] == '\t' || text[position] == '\r' || text[position] == '\n')) {
            ++position;
        }
        return position;
    };
    at = skipBlanks(at);
    if (at >= text.size() || text[at] != '=') {
        return std::string();
    }
    at = skipBlanks(at + 1);
    if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) {
        return std::string();
    }
    const std::size_t end = text.find(text[at], at + 1);
    if (end == std::string::npos) {
        return std::string();
    }
    return text.substr(at + 1, end - at - 1);
}

// Decides how the document whose first bytes are `prolog` is read. Nothing when the prolog selects no other
// encoding and is not UTF-8: the document is then not read (`cutProlog` holds what was tested).
std::optional<DocumentEncoding> sniffEncoding(const std::string& prolog, std::string& cutProlog)
{
    DocumentEncoding result;
    const auto startsWithBytes = [&prolog](const char* bytes, std::size_t size) {
        return prolog.size() >= size && std::memcmp(prolog.data(), bytes, size) == 0;
    };
    // UTF-16: a byte-order mark (expat follows it), or "<?" without one.
    if (startsWithBytes("\xFF\xFE", 2) || startsWithBytes("\xFE\xFF", 2)) {
        result.expatEncoding = "UTF-16";
        result.unitSize = 2;
        result.bigEndian = prolog[0] == '\xFE';
        return result;
    }
    if (startsWithBytes("<\0?\0", 4)) {
        result.expatEncoding = "UTF-16LE";
        result.unitSize = 2;
        return result;
    }
    if (startsWithBytes("\0<\0?", 4)) {
        result.expatEncoding = "UTF-16BE";
        result.unitSize = 2;
        result.bigEndian = true;
        return result;
    }

    const std::size_t end = prolog.find('>');
    if (end == std::string::npos || end == 0) {
        return result;
    }
    cutProlog = prolog.substr(0, end);
    if (!UnicodeUtil::isUtf8String(cutProlog)) {
        return std::nullopt;
    }
    const std::string lower = UnicodeUtil::toLower(cutProlog);
    const std::size_t latin1 = lower.find("\"iso-8859-1\"");
    if (lower.size() >= 12 && latin1 != std::string::npos && latin1 > 0) {
        // windows-1252 is a superset of ISO-8859-1 that documents labelled so often use.
        result.expatEncoding = "windows-1252";
        return result;
    }
    const std::string declared = declaredEncoding(cutProlog);
    if (declared == "gbk" || declared == "gb2312" || declared == "gb18030") {
        // GB18030 contains GBK, which contains GB2312: documents labelled with the smaller sets often use the
        // larger ones.
        result.convertFrom = "GB18030";
    } else if (declared == "big5") {
        result.convertFrom = "BIG5";
    }
    return result;
}

// Where the bytes handed to expat may end, so that no piece of character data ends there that would not end there
// anyway: after a line feed (expat hands a line end over as a piece of its own), or before a "<" that follows
// anything but a "]" (expat keeps a "]" at the end back, for the "]]>" it may start). Expat hands over the
// character data up to the end of what it was handed at once: an end in the middle of a text would split the text
// in two pieces, and a piece's leading white space reads differently (see the XHTML reader). The last such end in
// (`from`, `size`] of `data`, or 0 when there is none (`from`: the bytes before it were looked at before). `data`
// holds whole characters of `encoding`'s units from its start on (UTF-16: two bytes each, a line feed or "<" never
// one of a pair's).
std::size_t lastTextBoundary(const char* data, std::size_t from, std::size_t size, const DocumentEncoding& encoding)
{
    const std::size_t unit = encoding.unitSize;
    if (unit == 1) {
        // Line feeds and "<" looked for with the library's search: a long run holding neither is passed over at once.
        std::size_t result = 0;
        const auto each = [data, size](std::size_t at, char c, auto&& take) {
            while (at < size) {
                const void* found = std::memchr(data + at, c, size - at);
                if (found == nullptr) {
                    return;
                }
                at = static_cast<std::size_t>(static_cast<const char*>(found) - data);
                take(at);
                ++at;
            }
        };
        each(from > 0 ? from - 1 : 0, '\n', [&result](std::size_t at) { result = at + 1; });
        each(std::max<std::size_t>(std::max<std::size_t>(from, 1), result), '<', [data, &result](std::size_t at) {
            if (data[at - 1] != ']') {
                result = std::max(result, at);
            }
        });
        return result;
    }
    // The ASCII character `c` is the unit ending at `end`.
    const auto isAt = [data, &encoding](std::size_t end, char c) {
        const char low = encoding.bigEndian ? data[end - 1] : data[end - 2];
        const char high = encoding.bigEndian ? data[end - 2] : data[end - 1];
        return low == c && high == '\0';
    };
    for (std::size_t at = size - size % 2; at >= 2 && at >= from; at -= 2) {
        if (isAt(at, '\n') || (at + 2 <= size && isAt(at + 2, '<') && !isAt(at, ']'))) {
            return at;
        }
    }
    return 0;
}

} // namespace

XMLParser::FullNamePredicate::FullNamePredicate(const std::string& namespaceUri, const std::string& name)
    : m_namespaceUri(namespaceUri)
    , m_name(name)
{ }

bool XMLParser::FullNamePredicate::accepts(const XMLParser& parser, const std::string& name) const
{
    const std::size_t colon = name.find(':');
    const std::string prefix = colon == std::string::npos ? std::string() : name.substr(0, colon);
    const std::string local = colon == std::string::npos ? name : name.substr(colon + 1);
    const std::string* uri = parser.namespaceUri(prefix);
    return uri != nullptr && *uri == m_namespaceUri && local == m_name;
}

bool XMLParser::FullNamePredicate::accepts(const XMLParser& parser, const char* name) const
{
    return name != nullptr && accepts(parser, std::string(name));
}

XMLParser::XMLParser(const char* encoding)
    : m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_internal(std::make_unique<XMLReaderInternal>(*this, encoding))
    , m_buffer(kChunkSize)
{ }

XMLParser::~XMLParser() = default;

void XMLParser::startElementHandler(const char*, const char**) { }

void XMLParser::endElementHandler(const char*) { }

void XMLParser::characterDataHandler(const char*, int) { }

bool XMLParser::processNamespaces()
{
    return false;
}

void XMLParser::reservedHandler(void*) { }

bool XMLParser::readsHtml() const
{
    return false;
}

bool XMLParser::readDocument(const File& file)
{
    File document(file);
    const std::unique_ptr<InputStream> stream = document.inputStream();
    return readDocument(stream.get(), document.path());
}

bool XMLParser::readDocument(InputStream* stream, const std::string& documentName)
{
    const std::string tag = "XMLParser::readDocument";
    m_internal->forgetRefusal();
    if (stream == nullptr) {
        m_logger->info(tag, std::string("inputStream == 0"));
        return false;
    }
    if (!stream->open()) {
        m_logger->info(tag, std::string("inputStream->open() == false"));
        return false;
    }

    const int prologSize = stream->read(m_buffer.data(), kPrologSize);
    const std::string prolog(m_buffer.data(), static_cast<std::size_t>(prologSize > 0 ? prologSize : 0));
    stream->seek(0, true);
    std::string cutProlog;
    const std::optional<DocumentEncoding> encoding = sniffEncoding(prolog, cutProlog);
    if (!encoding.has_value()) {
        m_logger->info(tag, "!UnicodeUtil::isUtf8String(abc) : " + cutProlog);
        return false;
    }

    initialize(encoding->expatEncoding);
    m_internal->setDocumentName(documentName);
    std::unique_ptr<Utf8Transcoder> transcoder;
    if (encoding->convertFrom != nullptr) {
        transcoder = std::make_unique<Utf8Transcoder>(encoding->convertFrom);
        if (!transcoder->isValid()) {
            m_logger->error(tag, documentName + " : no converter from " + encoding->convertFrom + ", read as UTF-8");
            transcoder.reset();
        }
    }

    m_text.clear();
    m_textComplete = false;
    m_readTotal = 0;
    m_fed = 0;
    m_stream = stream;
    m_transcoder = transcoder.get();
    m_convertFrom = encoding->convertFrom;
    m_documentName = &documentName;
    // However the reading ends (a handler may throw), no look ahead reads the stream afterwards.
    struct StreamEnd
    {
        XMLParser& parser;
        ~StreamEnd()
        {
            parser.m_stream = nullptr;
            parser.m_transcoder = nullptr;
            parser.m_convertFrom = nullptr;
            parser.m_documentName = nullptr;
        }
    };
    const StreamEnd streamEnd {*this};
    // What was read but not handed to expat yet: the document goes to expat in pieces of about a chunk that end
    // where no text is split (lastTextBoundary), so that the pieces of text its handlers get do not depend on where
    // the chunks of the stream end.
    std::string held;
    const auto chunkSize = static_cast<std::size_t>(kChunkSize);
    while (true) {
        const char* piece = nullptr;
        std::size_t size = 0;
        bool last = false;
        if (m_textComplete) {
            // The rest was read ahead (documentText()): it is handed over from there, what was held with it.
            held.clear();
            piece = m_text.data() + m_fed;
            const std::size_t rest = m_text.size() - m_fed;
            size = std::min(rest, chunkSize);
            std::size_t looked = 0;
            while (size < rest) {
                const std::size_t boundary = lastTextBoundary(piece, looked, size, *encoding);
                if (boundary > 0) {
                    size = boundary;
                    break;
                }
                looked = size;
                size = std::min(rest, size + chunkSize);
            }
            m_fed += size;
            last = m_fed == m_text.size();
        } else {
            int count = stream->read(m_buffer.data(), kChunkSize);
            if (count < 0) {
                count = 0;
            }
            // The limit is a multiple of the chunk size: a document cut there loses whole chunks only.
            const bool cut = m_readTotal + count > kMaxDocumentSize;
            if (cut) {
                m_logger->info(tag, documentName + " : cut after " + std::to_string(kMaxDocumentSize) + " bytes");
                if (held.empty()) {
                    break;
                }
                count = 0;
            }
            m_readTotal += count;
            last = cut || count < kChunkSize;
            const std::size_t looked = held.size();
            if (transcoder != nullptr && !cut) {
                transcoder->convert(m_buffer.data(), static_cast<std::size_t>(count), last, held);
            } else {
                held.append(m_buffer.data(), static_cast<std::size_t>(count));
            }
            size = held.size();
            if (!last) {
                size = lastTextBoundary(held.data(), looked, held.size(), *encoding);
                if (size == 0) {
                    continue; // no place to end yet: it is read on
                }
            }
            piece = held.data();
            m_fed += size;
        }
        const bool parsed = m_internal->parseBuffer(piece, static_cast<int>(size));
        if (!m_textComplete) {
            held.erase(0, size);
        }
        // The last chunk is not marked final: elements still open at the end are no error.
        if (!parsed || last || m_interrupted) {
            break;
        }
    }
    m_stream = nullptr;
    m_transcoder = nullptr;
    m_convertFrom = nullptr;
    // HTML content that is not well-formed is read on from its fault: the document is read again (expat's
    // offsets count the bytes it was handed), only in that case, so that no other document costs a copy.
    bool finished = true;
    if (m_internal->recovering() && !m_interrupted && m_textComplete) {
        // (Read ahead already: the copy is the document.)
        finished = m_internal->finish(m_text);
    } else if (m_internal->recovering() && !m_interrupted) {
        std::string document;
        stream->seek(0, true);
        std::unique_ptr<Utf8Transcoder> again;
        if (transcoder != nullptr) {
            again = std::make_unique<Utf8Transcoder>(encoding->convertFrom);
        }
        int64_t size = 0;
        while (size < kMaxDocumentSize) {
            const int count = stream->read(m_buffer.data(), kChunkSize);
            if (count <= 0) {
                break;
            }
            size += count;
            if (again != nullptr) {
                again->convert(m_buffer.data(), static_cast<std::size_t>(count), count < kChunkSize, document);
            } else {
                document.append(m_buffer.data(), static_cast<std::size_t>(count));
            }
            if (count < kChunkSize) {
                break;
            }
        }
        if (m_keepText) {
            m_text.swap(document);
            m_textComplete = true;
            finished = m_internal->finish(m_text);
        } else {
            finished = m_internal->finish(document);
        }
    }
    stream->close();
    m_namespaces.clear();
    forgetText();
    // A document that expands its entities without end is hostile: nothing of it counts.
    return !m_interrupted && m_internal->refusal().empty() && finished;
}

bool XMLParser::readPlainDocument(const std::string& document, const std::string& documentName, bool* read,
                                  bool trusted)
{
    if (m_replay == nullptr) {
        m_replay = std::make_unique<XmlTextReplay>();
    }
    m_internal->forgetRefusal();
    initialize(nullptr);
    m_internal->setDocumentName(documentName);
    m_replaying = true;
    m_replayCut = false;
    m_replayText = document;
    // However the reading ends (a handler may throw), cuts go to expat again and no scope outlives the document.
    struct ReplayEnd
    {
        XMLParser& parser;
        ~ReplayEnd()
        {
            parser.m_replaying = false;
            parser.m_replayText = std::string_view();
            parser.m_namespaces.clear();
        }
    };
    const ReplayEnd replayEnd {*this};
    bool plain = true;
    if (trusted) {
        if (!m_replay->replayTrusted(document, *this, &m_replayCut)) {
            m_logger->error("XMLReaderInternal",
                            documentName + " : not plain XML as its maker said, read up to the fault");
        }
    } else {
        plain = m_replay->replay(document, *this, &m_replayCut);
    }
    if (!plain) {
        return false;
    }
    *read = !m_interrupted;
    return true;
}

std::string_view XMLParser::documentText()
{
    if (m_replaying) {
        return m_replayText;
    }
    if (!m_keepText) {
        return std::string_view();
    }
    if (!m_textComplete && m_stream != nullptr) {
        // No copy is made while a document is read (most hold nothing that asks for one): the stream is read from
        // its start, as the reading loop reads it (its chunk is being parsed: another buffer, another converter),
        // to its end; the reading goes on from the copy, past the m_fed bytes expat was handed.
        m_stream->seek(0, true);
        m_readTotal = 0;
        std::unique_ptr<Utf8Transcoder> transcoder;
        if (m_transcoder != nullptr) {
            transcoder = std::make_unique<Utf8Transcoder>(m_convertFrom);
        }
        std::vector<char> piece(kChunkSize);
        while (true) {
            int count = m_stream->read(piece.data(), kChunkSize);
            if (count < 0) {
                count = 0;
            }
            if (m_readTotal + count > kMaxDocumentSize) {
                m_logger->info("XMLParser::readDocument",
                               *m_documentName + " : cut after " + std::to_string(kMaxDocumentSize) + " bytes");
                break;
            }
            m_readTotal += count;
            const bool last = count < kChunkSize;
            if (transcoder != nullptr) {
                transcoder->convert(piece.data(), static_cast<std::size_t>(count), last, m_text);
            } else {
                m_text.append(piece.data(), static_cast<std::size_t>(count));
            }
            if (last) {
                break;
            }
        }
        m_textComplete = true;
    }
    return m_text;
}

void XMLParser::forgetText()
{
    std::string().swap(m_text);
    m_textComplete = false;
}

const std::string& XMLParser::refusalReason() const
{
    return m_internal->refusal();
}

void XMLParser::cutDocument()
{
    if (m_replaying) {
        m_replayCut = true;
        return;
    }
    m_internal->stop();
}

const char* XMLParser::attributeValue(const char** attributes, const char* name)
{
    if (attributes == nullptr || name == nullptr) {
        return nullptr;
    }
    for (const char** attribute = attributes; attribute[0] != nullptr; attribute += 2) {
        if (std::strcmp(attribute[0], name) == 0) {
            return attribute[1];
        }
    }
    return nullptr;
}

const char* XMLParser::attributeValueByPredicate(const char** attributes, const NamePredicate& predicate) const
{
    if (attributes == nullptr) {
        return nullptr;
    }
    for (const char** attribute = attributes; attribute[0] != nullptr; attribute += 2) {
        if (predicate.accepts(*this, attribute[0])) {
            return attribute[1];
        }
    }
    return nullptr;
}

const std::string* XMLParser::namespaceUri(const std::string& prefix) const
{
    if (m_namespaces.empty()) {
        return nullptr;
    }
    for (const NamespaceScope* scope = m_namespaces.back().scope.get(); scope != nullptr; scope = scope->parent.get()) {
        const auto found = scope->uris.find(prefix);
        if (found != scope->uris.end()) {
            return &found->second;
        }
    }
    return nullptr;
}

bool XMLParser::testTag(const std::string& namespaceUri, const std::string& name, const std::string& fullTag) const
{
    const std::string* uri = nullptr;
    if (fullTag == name) {
        uri = this->namespaceUri(std::string());
    } else if (fullTag.size() >= name.size() + 2 && endsWith(fullTag, name)
               && fullTag[fullTag.size() - name.size() - 1] == ':') {
        uri = this->namespaceUri(fullTag.substr(0, fullTag.size() - name.size() - 1));
    }
    return uri != nullptr && *uri == namespaceUri;
}

void XMLParser::initialize(const char* encoding)
{
    m_internal->init(encoding != nullptr ? encoding : "utf-8", readsHtml());
    m_interrupted = false;
    m_textContinues = false;
    m_namespaces.clear();
    m_namespaces.push_back(OpenScope {std::make_shared<NamespaceScope>(), 0});
}

std::string urlDecode(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            const int high = hexDigitValue(text[i + 1]);
            // Without a digit there is no byte to decode: a NUL made of it would cut paths short.
            if (high >= 0) {
                const int low = hexDigitValue(text[i + 2]);
                result += static_cast<char>(low >= 0 ? high * 16 + low : high);
                i += 2;
                continue;
            }
        }
        result += c;
    }
    return result;
}

int referenceLinkType(const std::string& href)
{
    if (startsWith(href, "http://") || startsWith(href, "https://") || startsWith(href, "ftp://")
        || startsWith(href, "mailto:")) {
        return kExternalLinkType;
    }
    return kInternalLinkType;
}
