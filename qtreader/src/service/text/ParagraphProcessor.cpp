#include "qtreader/src/service/text/ParagraphProcessor.h"

#include <limits>
#include <string>

#include <QDebug>

#include "engine/formats/client/ParseFinishData.h"
#include "engine/formats/pagination/CharBlockCachedStorage.h"
#include "engine/foundation/base/StringUtil.h"
#include "engine/foundation/io/FSManager.h"
#include "engine/foundation/text/PreformattedLineSpacing.h"
#include "engine/qt/TextHyperlink.h"
#include "qtreader/src/service/text/QTTextStyle.h"
#include "qtreader/src/service/text/TextControlElement.h"
#include "qtreader/src/service/text/TextImageElement.h"
#include "qtreader/src/service/text/TextStyleElement.h"
#include "qtreader/src/service/text/TextWordElement.h"

namespace {

// Record types of the text model.
constexpr int32_t kTextRecord = 1;
constexpr int32_t kImageRecord = 15;
constexpr int32_t kBeginRecord = 30;
constexpr int32_t kEndRecord = 31;
constexpr int32_t kStyleRecord = 60;

constexpr int32_t kLinkCode = 53;
// The paragraph code of preformatted text, and the element its text starts at (after the code and the style).
constexpr int32_t kPreformattedCode = PreformattedLineSpacing::kParagraphKind;
constexpr std::size_t kFirstTextElement = 2;

// Attribute keys of a link's begin record.
constexpr int32_t kLinkBlockKey = 1;
constexpr int32_t kLinkNumberKey = 2;
constexpr int32_t kLinkTypeKey = 3;

void logLine(const QString& text)
{
    qDebug().noquote() << text;
}

} // namespace

ParagraphProcessor::ParagraphProcessor(ParseFinishData* parseResults, const ParagraphData* data,
                                       std::vector<QPointer<TextElement>>* elements)
    : m_tag(QStringLiteral("ParagraphProcessor"))
    , m_data(data)
    , m_elements(elements)
    , m_parseResults(parseResults)
    , m_startOffset(data->start)
    , m_endOffset(data->end)
    , m_blockIndex(data->blockIndex)
    , m_paragraphIndex(data->paragraphIndex)
{ }

ParagraphProcessor::~ParagraphProcessor() = default;

void ParagraphProcessor::readParagraphDataBuildTextElement()
{
    decodeUntil(std::numeric_limits<std::size_t>::max());
}

void ParagraphProcessor::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    m_made.done = true;
    const ParagraphData* const data = m_data;
    m_data = nullptr; // borrowed no longer
    if (data->data == nullptr) {
        logLine(m_tag + QStringLiteral(" blockData == nullptr"));
        return;
    }
    // The offsets come from the parse results and the block from a file: both may be damaged.
    if (m_startOffset < 0) {
        logCorrupt(QStringLiteral("start below 0"), m_startOffset);
        return;
    }
    if (m_endOffset > data->blockSize) {
        logCorrupt(QStringLiteral("end past the block size ") + QString::number(data->blockSize), m_endOffset);
        return;
    }
    if (m_endOffset < m_startOffset) {
        logCorrupt(QStringLiteral("end before the start"), m_endOffset);
        return;
    }
    if (m_endOffset - m_startOffset < 4) {
        return;
    }
    // A copy: the block's bytes may be loaded again before the last element is made.
    m_bytes.assign(data->data + m_startOffset, static_cast<std::size_t>(m_endOffset - m_startOffset));

    const int32_t paragraphCode = static_cast<uint8_t>(byteAt(m_startOffset + 2));
    m_paragraphCode = paragraphCode;

    const int32_t cursor = m_startOffset + 4;
    logLine(QStringLiteral("+++++++++++++++++++++++++++++++++++readParagraphDataBuildTextElement blockIndex : ")
            + QString::number(m_blockIndex) + QStringLiteral(" paragraphIndex : ") + QString::number(m_paragraphIndex));
    if (cursor >= m_endOffset || static_cast<signed char>(byteAt(cursor)) != kStyleRecord) {
        logLine(QStringLiteral("illegal paragraph readParagraphDataBuildTextElement : Entry::STYLE_CSS != dataType")
                + QStringLiteral("blockIndex ") + QString::number(m_blockIndex)
                + QStringLiteral(" paragraphIndex : ") + QString::number(m_paragraphIndex)
                + QStringLiteral(" startFileIndex : ") + QString::number(m_startOffset)
                + QStringLiteral(" endFileIndex : ") + QString::number(m_endOffset));
    }
    if (m_paragraphIndex == 0 || m_paragraphIndex == 1) {
        logLine(QStringLiteral("readParagraphDataBuildTextElement fileName : ")
                + QString::fromStdString(data->fileName));
        logLine(QStringLiteral("readParagraphDataBuildTextElement startOffset : ") + QString::number(m_startOffset));
        logLine(QStringLiteral("readParagraphDataBuildTextElement endOffset : ") + QString::number(m_endOffset));
        logLine(QStringLiteral("readParagraphDataBuildTextElement blockSize : ") + QString::number(data->blockSize));
        logLine(QString(70, QLatin1Char('+')));
    }

    // The paragraph's control element, then its records from the first after the paragraph's begin record.
    Cursor first;
    first.regions.resize(1);
    first.regions.back().kind = paragraphCode;
    first.offset = static_cast<int64_t>(m_startOffset) + 4;
    first.count = 1;
    // Counted first, making nothing (the count alone logs what is damaged); then made on demand.
    Cursor count = first;
    decode(&count, std::numeric_limits<std::size_t>::max());
    m_elementCount = count.count;
    m_made = first;
    m_making = true;
    m_elements->push_back(TextControlElement::getInstance(paragraphCode));
}

void ParagraphProcessor::decodeUntil(std::size_t count)
{
    start();
    decode(&m_made, count);
}

void ParagraphProcessor::decode(Cursor* cursor, std::size_t count)
{
    const int32_t paragraphCode = m_paragraphCode;
    // Regions are kept on an explicit stack rather than by recursion: a block file may nest them arbitrarily
    // deep. 64-bit offsets: a record length added to an offset near the end of a large block must not overflow.
    std::vector<Region>& regions = cursor->regions;
    while (!cursor->done && cursor->count < count) {
        if (cursor->unit + 1 < cursor->textEnd) {
            readUnits(cursor, count);
            continue;
        }
        int64_t offset = cursor->offset;
        if (offset >= m_endOffset) {
            cursor->done = true;
            return;
        }
        const int32_t type = static_cast<signed char>(byteAt(offset));
        switch (type) {
        case kTextRecord:
            offset = readText(offset, cursor);
            break;
        case kImageRecord:
            offset = readImage(offset, cursor);
            break;
        case kStyleRecord:
            offset = readStyle(offset, cursor, regions.size() == 1);
            break;
        case kBeginRecord: {
            if (offset + 4 > m_endOffset) {
                logCorrupt(QStringLiteral("begin record crosses the paragraph end"), offset);
                cursor->done = true;
                return;
            }
            const int32_t code = static_cast<uint8_t>(byteAt(offset + 2));
            add(cursor, TextControlElement::getInstance(code));
            // A region starts without a style. Inside a link every nested region still belongs to the link, so
            // its characters keep it (a note number in a sup or span element inside an a element).
            Region inner;
            inner.kind = code;
            inner.link = regions.back().link;
            offset += 4;
            if (code == kLinkCode) {
                offset = readLinkAttributes(offset, &inner);
            }
            if (offset >= 0) {
                regions.push_back(inner);
            }
            break;
        }
        case kEndRecord:
            if (offset + 4 > m_endOffset) {
                if (regions.size() != 1) {
                    logCorrupt(QStringLiteral("end record crosses the paragraph end"), offset);
                }
                cursor->done = true;
                return;
            }
            if (regions.size() == 1) {
                if (static_cast<uint8_t>(byteAt(offset + 2)) == paragraphCode) {
                    cursor->done = true; // the paragraph's own end record
                    return;
                }
                // The end of an inline element that began in an earlier paragraph (it held a block, which
                // started this one): what follows is still this paragraph's text.
                offset += 4;
                break;
            }
            regions.pop_back();
            offset += 4;
            break;
        default:
            offset += 2;
            break;
        }
        if (offset < 0) {
            cursor->done = true;
            return;
        }
        cursor->offset = offset;
    }
}

int64_t ParagraphProcessor::readText(int64_t offset, Cursor* cursor)
{
    if (offset + 4 > m_endOffset) {
        logCorrupt(QStringLiteral("text header crosses the paragraph end"), offset);
        return -1;
    }
    const int32_t length = readU16(offset + 2);
    if (offset + 4 + length > m_endOffset) {
        logCorrupt(QStringLiteral("text crosses the paragraph end"), offset);
        return -1;
    }
    // The units are read by readUnits, as many at a time as asked for.
    cursor->unit = offset + 4;
    cursor->textEnd = offset + 4 + length;
    return offset + 4 + length;
}

void ParagraphProcessor::readUnits(Cursor* cursor, std::size_t count)
{
    const Region& region = cursor->regions.back();
    const int64_t end = cursor->textEnd;
    // One element per 16-bit unit, or per surrogate pair (as the engine counts characters); an odd last byte
    // belongs to no unit.
    while (cursor->unit + 1 < end && cursor->count < count) {
        const int64_t unit = cursor->unit;
        cursor->unit += 2;
        const uint16_t code = readU16(unit);
        const bool preStart = cursor->count == kFirstTextElement && m_paragraphCode == kPreformattedCode;
        if (code == '\n' && (preStart || cursor->preLineFeedDue)) {
            // A line feed (or CR LF) right after the start of preformatted text (the paragraph's control and
            // style) only separates the start tag from the text: it keeps its element, so that stored positions
            // of what follows stay right, but as a control that takes no room and opens no line, as pagination
            // counts it.
            cursor->preLineFeedDue = false;
            add(cursor, TextControlElement::getInstance(kPreformattedCode));
            continue;
        }
        cursor->preLineFeedDue = false;
        if (code == '\r' && (preStart || lineFeedFollows(unit + 2, end))) {
            // A CR right before a LF makes one line end with it, as HTML reads them: the CR keeps its element but
            // as a control that takes no room and ends no line, as pagination counts it. A lone CR ends a line,
            // but right after the start of preformatted text, where it is the line end HTML drops (as a LF).
            cursor->preLineFeedDue = preStart && lineFeedFollows(unit + 2, end);
            add(cursor, TextControlElement::getInstance(kPreformattedCode));
            continue;
        }
        const uint32_t high = code;
        const uint32_t low = unit + 3 < end ? static_cast<uint32_t>(readU16(unit + 2)) : 0;
        const bool pair = high >= 0xD800 && high <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF;
        if (pair) {
            cursor->unit += 2;
        }
        hasText = true;
        if (!m_making) {
            ++cursor->count;
            continue;
        }
        auto* word = new TextWordElement;
        word->textKind = region.kind;
        if (pair) {
            word->setCharacter(0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00), region.link, region.style);
        } else {
            word->setCharacter(high, region.link, region.style);
        }
        claimLink(region.link);
        add(cursor, word);
    }
}

bool ParagraphProcessor::lineFeedFollows(int64_t unit, int64_t end) const
{
    if (unit + 1 < end) {
        return readU16(unit) == '\n';
    }
    // The text goes on in the next record when one follows right away (a long text is written in several).
    return end + 6 <= m_endOffset && static_cast<signed char>(byteAt(end)) == kTextRecord && readU16(end + 2) >= 2
        && readU16(end + 4) == '\n';
}

int64_t ParagraphProcessor::readImage(int64_t offset, Cursor* cursor)
{
    if (offset + 6 > m_endOffset) {
        logCorrupt(QStringLiteral("image header crosses the paragraph end"), offset);
        return -1;
    }
    const int32_t imageIndex = readU16(offset + 2);
    const int32_t idLength = readU16(offset + 4);
    if (offset + 6 + idLength > m_endOffset) {
        logCorrupt(QStringLiteral("image id crosses the paragraph end"), offset);
        return -1;
    }
    // The record's own id is not used: the parse results know the image by block and number.
    if (!m_making) {
        const std::string path = m_parseResults->getImagePath(m_blockIndex, imageIndex);
        const std::vector<std::string> parts
            = splitString(path, FSManager::getInstance()->archiveDelimiters(), false);
        if (parts.size() == 2) {
            m_images.emplace(offset, std::make_pair(parts[0], parts[1]));
            hasImage = true;
            ++cursor->count;
        }
        return offset + 6 + idLength;
    }
    const auto found = m_images.find(offset);
    if (found != m_images.end()) {
        const Region& region = cursor->regions.back();
        auto* image = new TextImageElement(found->second.first, found->second.second, region.link, region.style);
        image->blockIndex = m_blockIndex;
        image->imageIndex = imageIndex;
        claimLink(region.link);
        add(cursor, image);
    }
    return offset + 6 + idLength;
}

int64_t ParagraphProcessor::readStyle(int64_t offset, Cursor* cursor, bool paragraphLevel)
{
    if (offset + 4 > m_endOffset) {
        logCorrupt(QStringLiteral("style header crosses the paragraph end"), offset);
        return -1;
    }
    const int32_t length = readU16(offset + 2);
    if (offset + 4 + length > m_endOffset) {
        logCorrupt(QStringLiteral("style crosses the paragraph end"), offset);
        return -1;
    }
    if (!m_making) {
        if (paragraphLevel) {
            logLine(QStringLiteral("STYLE_CSS length ; ") + QString::number(length));
        }
        ++cursor->count;
        return offset + 4 + length;
    }
    auto* element = new TextStyleElement;
    element->style->parseData(m_bytes.data(), static_cast<int32_t>(offset + 4 - m_startOffset), length);
    cursor->regions.back().style = element->style.data();
    add(cursor, element);
    return offset + 4 + length;
}

int64_t ParagraphProcessor::readLinkAttributes(int64_t offset, Region* region)
{
    std::map<int32_t, int32_t> attributes;
    for (;;) {
        if (offset + 2 > m_endOffset) {
            logCorrupt(QStringLiteral("link attributes cross the paragraph end"), offset);
            return -1;
        }
        if (byteAt(offset) != 1) {
            offset += 2;
            break;
        }
        if (offset + 6 > m_endOffset) {
            logCorrupt(QStringLiteral("link attribute crosses the paragraph end"), offset);
            return -1;
        }
        const int32_t key = static_cast<uint8_t>(byteAt(offset + 2));
        attributes[key] = static_cast<int16_t>(readU16(offset + 4));
        offset += 6;
    }
    if (!m_making) {
        return offset;
    }
    const auto attribute = [&attributes](int32_t key) {
        const auto found = attributes.find(key);
        return found == attributes.end() ? 0 : found->second;
    };
    auto link
        = std::make_unique<TextHyperlink>(attribute(kLinkTypeKey), attribute(kLinkBlockKey), attribute(kLinkNumberKey));
    region->link = link.get();
    m_unclaimedLinks.emplace(link.get(), std::move(link));
    return offset;
}

void ParagraphProcessor::add(Cursor* cursor, TextElement* element)
{
    ++cursor->count;
    if (m_making) {
        m_elements->push_back(element);
    }
}

void ParagraphProcessor::claimLink(TextHyperlink* link)
{
    if (link == nullptr) {
        return;
    }
    const auto unclaimed = m_unclaimedLinks.find(link);
    if (unclaimed != m_unclaimedLinks.end()) {
        // From now on the elements that hold the link delete it (the first of them to go).
        static_cast<void>(unclaimed->second.release());
        m_unclaimedLinks.erase(unclaimed);
    }
}

uint16_t ParagraphProcessor::readU16(int64_t offset) const
{
    return static_cast<uint16_t>(static_cast<uint8_t>(byteAt(offset))
                                 | (static_cast<uint16_t>(static_cast<uint8_t>(byteAt(offset + 1))) << 8));
}

void ParagraphProcessor::logCorrupt(const QString& what, int64_t offset) const
{
    if (m_making) {
        return; // the count logged it
    }
    logLine(m_tag + QStringLiteral(" corrupt paragraph data, decoding stops: ") + what
            + QStringLiteral(" blockIndex : ") + QString::number(m_blockIndex)
            + QStringLiteral(" paragraphIndex : ") + QString::number(m_paragraphIndex)
            + QStringLiteral(" offset : ") + QString::number(offset));
}
