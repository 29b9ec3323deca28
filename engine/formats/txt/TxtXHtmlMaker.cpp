#include "engine/formats/txt/TxtXHtmlMaker.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <unistd.h>
#include <utility>

#include <sys/mman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/formats/txt/FileOperService.h"
#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/StringUtil.h"
#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/io/FSManager.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/xml/XmlTextReplay.h"

namespace {

constexpr char kIdeographicSpace[] = "\xE3\x80\x80";
constexpr int32_t kIdeographicSpaceSize = 3;
constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

// The ASCII bytes that go into the file as they are: every one but "&", "<", ">" and the C0 controls other than
// tab, line feed and carriage return.
struct PlainAsciiTable
{
    bool plain[256] = {};
    constexpr PlainAsciiTable()
    {
        for (int byte = 0x20; byte < 0x80; ++byte) {
            plain[byte] = byte != '&' && byte != '<' && byte != '>';
        }
        plain[static_cast<int>('\t')] = true;
        plain[static_cast<int>('\n')] = true;
        plain[static_cast<int>('\r')] = true;
    }
};
constexpr PlainAsciiTable kPlainAsciiTable;
const bool* const kPlainAscii = kPlainAsciiTable.plain;

// A chapter text from this size on is written into fresh pages of its own (the C library maps a block this large
// apart): they are asked for at once instead of one trap into the kernel per page as the text reaches them.
constexpr std::size_t kPrefaultedSize = 128 * 1024;

void prefault(std::string* text)
{
#if defined(MADV_POPULATE_WRITE)
    if (text->capacity() < kPrefaultedSize) {
        return;
    }
    const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(text->data());
    const uintptr_t first = (begin + pageSize - 1) / pageSize * pageSize;
    const uintptr_t last = (begin + text->capacity()) / pageSize * pageSize;
    // Nothing is written: a kernel without it (or any failure) leaves the pages to come one by one as before.
    static_cast<void>(madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE));
#else
    static_cast<void>(text);
#endif
}

// Blanks that trimming a line takes off its ends.
bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The first position from `from` up to `to` of a byte that does not go into the file as it is by kPlainAscii (a
// byte of 0x80 or above, a C0 control, "&", "<" or ">"), or `to` when there is none. The bytes up to `readable`
// (at least `to`) may be read: sixteen at a time, also past `to` where the text goes on, so that the end of a line
// is not looked at byte by byte.
std::size_t nextStop(const char* bytes, std::size_t from, std::size_t to, std::size_t readable)
{
    std::size_t at = from;
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(0x20); // compared signed: the bytes of 0x80 and above are below it too
    const __m128i ampersand = _mm_set1_epi8('&');
    const __m128i less = _mm_set1_epi8('<');
    const __m128i greater = _mm_set1_epi8('>');
    const auto stopsAt = [&](std::size_t offset) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + offset));
        const __m128i stops
            = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(sixteen, below), _mm_cmpeq_epi8(sixteen, ampersand)),
                           _mm_or_si128(_mm_cmpeq_epi8(sixteen, less), _mm_cmpeq_epi8(sixteen, greater)));
        return static_cast<unsigned>(_mm_movemask_epi8(stops));
    };
    while (at <= to && to - at >= 16) {
        const unsigned mask = stopsAt(at);
        if (mask != 0) {
            return at + static_cast<std::size_t>(__builtin_ctz(mask));
        }
        at += 16;
    }
    if (at < to && readable - at >= 16) {
        // The last bytes with those after them, which are not the line's.
        const unsigned mask = stopsAt(at) & ((1u << (to - at)) - 1);
        return mask != 0 ? at + static_cast<std::size_t>(__builtin_ctz(mask)) : to;
    }
#else
    static_cast<void>(readable); // only the line's own bytes are looked at, one by one
#endif
    while (at < to && kPlainAscii[static_cast<unsigned char>(bytes[at])]) {
        ++at;
    }
    return at < to ? at : to;
}

// Writes a chapter text straight into room at the end of its string, kRoom bytes at a time (a run longer than the
// room is appended as it is): a write of a few bytes is then a copy, not a call that checks and grows the string.
// finish() cuts the string to what was written. (Room is zero-filled when it is made: it is made a little at a time,
// not for the whole chapter at once.)
class ChapterWriter
{
public:
    explicit ChapterWriter(std::string* text)
        : m_text(text)
        , m_size(text->size())
    {
        m_text->resize(m_size + kRoom);
    }

    void put(const char* bytes, std::size_t count)
    {
        if (count <= m_text->size() - m_size) {
            std::memcpy(&(*m_text)[m_size], bytes, count);
            m_size += count;
            return;
        }
        m_text->resize(m_size);
        m_text->append(bytes, count);
        m_size = m_text->size();
        m_text->resize(m_size + kRoom);
    }
    void finish() { m_text->resize(m_size); }

private:
    static constexpr std::size_t kRoom = 1024;
    std::string* const m_text;
    std::size_t m_size;
};

// TxtXHtmlMaker::appendXmlText() of `text` through `out`; the bytes up to `readable` from text's start (at least
// its size) may be read.
void writeXmlText(std::string_view text, std::size_t readable, ChapterWriter& out)
{
    const char* const bytes = text.data();
    const std::size_t size = text.size();
    std::size_t kept = 0; // the bytes from here to i stay as they are and are copied at once
    std::size_t i = 0;
    while ((i = nextStop(bytes, i, size, readable)) < size) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            if (kPlainAscii[byte]) {
                ++i; // a tab
                continue;
            }
            out.put(bytes + kept, i - kept);
            switch (byte) {
            case '&':
                out.put("&amp;", 5);
                break;
            case '<':
                out.put("&lt;", 4);
                break;
            case '>':
                out.put("&gt;", 4);
                break;
            default:
                // Other C0 controls (a form feed, a NUL) would end the XML parse of the whole chapter.
                break;
            }
            kept = ++i;
            continue;
        }
        // A run of the common three-byte characters (no lead byte with a narrower second-byte range, no U+FFFE or
        // U+FFFF): they stay as they are, without the call.
        const std::size_t afterRun = skipCommonThreeByteCharacters(bytes, i, size);
        if (afterRun != i) {
            i = afterRun;
            continue;
        }
        bool valid = false;
        const std::size_t length = UnicodeUtil::utf8SequenceLength(text, i, &valid);
        // U+FFFE and U+FFFF are not XML characters.
        const bool nonCharacter = valid && length == 3 && byte == 0xEF
            && static_cast<unsigned char>(bytes[i + 1]) == 0xBF && static_cast<unsigned char>(bytes[i + 2]) >= 0xBE;
        if (valid && !nonCharacter) {
            i += length;
            continue;
        }
        out.put(bytes + kept, i - kept);
        if (!valid) {
            out.put(kReplacementCharacter, sizeof(kReplacementCharacter) - 1);
        }
        i += length;
        kept = i;
    }
    out.put(bytes + kept, size - kept);
}

} // namespace

TxtXHtmlMaker::TxtXHtmlMaker(const BookInfo& book, const char* textBuffer, int32_t textSize,
                             const std::string& templateText, const std::string& tail)
    : m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_tag()
    , m_bookTitle(book.bookTitle)
    , m_textBuffer(textBuffer)
    , m_textSize(textBuffer == nullptr ? 0 : std::max(textSize, 0))
    , m_templateText(templateText)
    , m_tail(tail)
    , tailSize(static_cast<int32_t>(tail.size()))
    , m_plainTemplate(XmlTextReplay().accepts(templateText + "<h4>t</h4>\n<p></p>\n<p>&amp;&lt;&gt;</p>\n" + tail))
{ }

void TxtXHtmlMaker::appendXmlText(std::string_view text, std::string* out)
{
    ChapterWriter writer(out);
    writeXmlText(text, text.size(), writer);
    writer.finish();
}

bool TxtXHtmlMaker::isComplete(const std::string& path)
{
    if (!File(path).exists()) {
        return false;
    }
    std::unique_ptr<InputStream> stream = FSManager::getInstance()->createPlainInputStream(path);
    if (!stream || !stream->open()) {
        return false;
    }
    const int size = stream->size();
    if (size < tailSize) {
        m_logger->info(m_tag, "loadContentToXHtmlFile checkXHtmlFileExist size < tailSize");
        stream->close();
        return false;
    }
    std::string last(static_cast<std::size_t>(tailSize), '\0');
    stream->seek(size - tailSize, true);
    const int read = tailSize == 0 ? 0 : stream->read(&last[0], tailSize);
    stream->close();
    return read == tailSize && last == m_tail;
}

bool TxtXHtmlMaker::loadContentToXHtmlFile(int32_t start, int32_t end, const std::string& path)
{
    // A file whose block broke off without waiting for it has nothing to report to this one.
    static_cast<void>(waitChapterFile());
    if (isComplete(path)) {
        return true;
    }
    if (!makeChapterText(start, end)) {
        // Without the template the file would be no XHTML document at all.
        m_logger->info(m_tag, "loadContentToXHtmlFile template text is empty : " + path);
        return false;
    }
    if (!m_plainTemplate) {
        // Written at once: the parse reads a chapter of a template that is not plain XML from its file.
        FileOperService files;
        const bool written = files.writeFile(*m_content, path);
        logWritten(written, path);
        return written;
    }
    m_writer.start(m_content, path);
    m_writtenPath = path;
    return true;
}

bool TxtXHtmlMaker::waitChapterFile()
{
    const bool written = m_writer.wait();
    if (!m_writtenPath.empty()) {
        logWritten(written, m_writtenPath);
        m_writtenPath.clear();
    }
    return written;
}

void TxtXHtmlMaker::logWritten(bool written, const std::string& path)
{
    m_logger->info(m_tag,
                   (written ? "loadContentToXHtmlFile success : " : "loadContentToXHtmlFile cannot write : ") + path);
}

std::shared_ptr<const std::string> TxtXHtmlMaker::takeChapterText(int32_t start, int32_t end)
{
    if (!m_plainTemplate || !makeChapterText(start, end)) {
        return nullptr;
    }
    m_hasContent = false;
    return std::move(m_content);
}

bool TxtXHtmlMaker::makeChapterText(int32_t start, int32_t end)
{
    if (m_templateText.empty()) {
        return false;
    }
    start = std::min(std::max(start, 0), m_textSize);
    end = std::min(std::max(end, start), m_textSize);
    if (m_hasContent && m_contentStart == start && m_contentEnd == end) {
        return true;
    }
    m_hasContent = false;
    m_content = std::make_shared<std::string>();
    std::string& content = *m_content;
    // The text with a few tags per line: room for it from the start, so that a long chapter is not copied each
    // time the string would grow.
    content.reserve(m_templateText.size() + static_cast<std::size_t>(end - start) / 8 * 9 + 4096 + m_tail.size());
    prefault(&content);
    content = m_templateText;
    ChapterWriter writer(&content);
    // Whether a line shows anything but blanks.
    bool shown = false;
    // Line by line straight from the book's text, each line trimmed by its bounds: no copy of a line is made (a
    // line of a TXT book may be megabytes long). A line ends at LF, CR, CR LF or CR CR; the spaces it starts with
    // go, and a line with nothing else is skipped.
    const char* const text = m_textBuffer;
    int32_t position = start;
    bool first = true;
    while (position < end) {
        int32_t lineStart = position;
        while (lineStart < end && text[lineStart] == ' ') {
            ++lineStart;
        }
        const int32_t lineEnd = FileOperService::findLineEnd(text, lineStart, end);
        position = lineEnd;
        if (position < end) {
            const char lineBreak = text[position++];
            if (lineBreak == '\r' && position < end && (text[position] == '\n' || text[position] == '\r')) {
                ++position;
            }
        }
        if (lineEnd == lineStart) {
            continue;
        }
        int32_t from = lineStart;
        int32_t to = lineEnd;
        while (to > from && isAsciiSpace(text[to - 1])) {
            --to;
        }
        while (from < to && isAsciiSpace(text[from])) {
            ++from;
        }
        int32_t shownFrom = from;
        while (to - shownFrom >= kIdeographicSpaceSize
               && std::memcmp(text + shownFrom, kIdeographicSpace, kIdeographicSpaceSize) == 0) {
            shownFrom += kIdeographicSpaceSize;
        }
        if (shownFrom < to) {
            // A line of ideographic spaces alone keeps them; before anything else they go.
            from = shownFrom;
            shown = true;
        }
        const std::string_view line(text + from, static_cast<std::size_t>(to - from));
        // (The text past the line may be read while its bytes are looked at, up to the text's end.)
        const auto readable = static_cast<std::size_t>(m_textSize - from);
        if (first) {
            // The title shows once, as the heading. Its paragraph stays, empty, so that every later
            // paragraph keeps its index (and the positions stored in it).
            writer.put("<h4>", 4);
            writeXmlText(line, readable, writer);
            writer.put("</h4>\n<p></p>\n", 14);
            first = false;
            continue;
        }
        writer.put("<p>", 3);
        writeXmlText(line, readable, writer);
        writer.put("</p>\n", 5);
    }
    writer.finish();
    if (!shown) {
        content = m_templateText;
        if (end >= m_textSize) {
            // A book without text shows its title.
            content.append("<h4>");
            appendXmlText(m_bookTitle, &content);
            content.append("</h4>\n");
        }
        // A chapter of blanks followed by text is the opening before the book's first title: no paragraph at all,
        // so that it shows no blank page.
    }
    content.append(m_tail);
    m_contentStart = start;
    m_contentEnd = end;
    m_hasContent = true;
    return true;
}
