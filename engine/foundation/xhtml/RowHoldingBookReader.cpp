/*
 * Passes each book reader call on to the sink, or, after hold(), keeps the frame calls as Held
 * entries with cloned styles. A call that writes content runs release(), which replays the kept
 * calls in order before that call goes through; drop() and dropAfter() forget them instead. Text,
 * attributes, images, setting the link counter and any region outside the row kinds always release
 * first. Queries go to the sink, and the paragraph counter adds the held paragraph starts.
 */
#include "engine/foundation/xhtml/RowHoldingBookReader.h"

#include <utility>

#include "engine/foundation/text/TextStyle.h"

namespace {

// The regions of a table's start, of a table row and of its cells: the start, a header cell, the row, a cell.
bool isRowRegion(int32_t kind)
{
    // Only these four kinds are held; starting any other region while holding releases.
    return kind == 80 || kind == 81 || kind == 82 || kind == 83;
}

} // namespace

RowHoldingBookReader::RowHoldingBookReader(AbstractBookReader* sink)
    : m_sink(sink)
{ }

RowHoldingBookReader::~RowHoldingBookReader() = default;

void RowHoldingBookReader::hold()
{
    m_holding = true;
}

void RowHoldingBookReader::dropAfter(std::size_t count)
{
    // Entries are removed from the back so that m_heldParagraphs stays equal to the BeginParagraph
    // entries that remain.
    while (m_held.size() > count) {
        if (m_held.back().call == Call::BeginParagraph) {
            --m_heldParagraphs;
        }
        m_held.pop_back();
    }
}

void RowHoldingBookReader::releaseHeld()
{
    // The list is moved out and the count zeroed before the replay, so getParagraphCounter counts
    // each replayed paragraph once, through the sink. clear() leaves the moved-from vector surely
    // empty.
    std::vector<Held> held = std::move(m_held);
    m_held.clear();
    m_heldParagraphs = 0;
    for (Held& each : held) {
        switch (each.call) {
        case Call::BeginParagraph:
            m_sink->beginParagraph(each.kind);
            break;
        case Call::EndParagraph:
            m_sink->endParagraph();
            break;
        case Call::ParagraphStyle:
            m_sink->addParagraphStyle(*each.style);
            break;
        case Call::Style:
            // Style and StyleOnly restore the toParser flag of the original addStyle call.
            m_sink->addStyle(*each.style, true);
            break;
        case Call::StyleOnly:
            m_sink->addStyle(*each.style, false);
            break;
        case Call::StartType:
            m_sink->startTextType(each.kind);
            break;
        case Call::EndType:
            m_sink->endTextType(each.kind);
            break;
        case Call::Pass:
            m_sink->passDataToParser();
            break;
        case Call::Flush:
            m_sink->flushData();
            break;
        case Call::Anchor:
            m_sink->addRowAnchor(each.key);
            break;
        }
    }
}

void RowHoldingBookReader::drop()
{
    m_holding = false;
    m_held.clear();
    m_heldParagraphs = 0;
}

void RowHoldingBookReader::keep(Call call, int32_t kind, const TextStyle* style)
{
    // Styles are borrowed for the call only, so a held entry keeps its own clone until it is
    // replayed or dropped.
    m_held.push_back(Held {call, kind, style != nullptr ? style->clone() : nullptr, std::string()});
}

void RowHoldingBookReader::beginParagraph(int32_t kind)
{
    if (m_holding) {
        keep(Call::BeginParagraph, kind);
        // Counted so that queries give the index the paragraph will have once it is released.
        ++m_heldParagraphs;
        return;
    }
    m_sink->beginParagraph(kind);
}

void RowHoldingBookReader::endParagraph()
{
    if (m_holding) {
        keep(Call::EndParagraph);
        return;
    }
    m_sink->endParagraph();
}

void RowHoldingBookReader::addParagraphStyle(const TextStyle& style)
{
    if (m_holding) {
        keep(Call::ParagraphStyle, 0, &style);
        return;
    }
    m_sink->addParagraphStyle(style);
}

void RowHoldingBookReader::addKeptParagraphStyle(const TextStyle& style, uint64_t keptStyle)
{
    if (m_holding) {
        // Held as a plain paragraph style: keptStyle is not stored, so the replay goes through
        // addParagraphStyle.
        keep(Call::ParagraphStyle, 0, &style);
        return;
    }
    m_sink->addKeptParagraphStyle(style, keptStyle);
}

void RowHoldingBookReader::addStyle(const TextStyle& style, bool toParser)
{
    if (m_holding) {
        keep(toParser ? Call::Style : Call::StyleOnly, 0, &style);
        return;
    }
    m_sink->addStyle(style, toParser);
}

void RowHoldingBookReader::startTextType(int32_t kind)
{
    // Any other region starts content, so the held frame reaches the sink before it.
    if (m_holding && isRowRegion(kind)) {
        keep(Call::StartType, kind);
        return;
    }
    release();
    m_sink->startTextType(kind);
}

void RowHoldingBookReader::endTextType(int32_t kind)
{
    // Every region end is held while holding, whether or not it is a row region.
    if (m_holding) {
        keep(Call::EndType, kind);
        return;
    }
    m_sink->endTextType(kind);
}

void RowHoldingBookReader::addData(const std::string& text)
{
    // Returns before release(), so an empty piece neither writes anything nor ends holding.
    if (text.empty()) {
        return; // the sink ignores it too
    }
    release();
    m_sink->addData(text);
}

void RowHoldingBookReader::takeData(std::string&& text)
{
    if (text.empty()) {
        return;
    }
    release();
    m_sink->takeData(std::move(text));
}

void RowHoldingBookReader::passDataToParser()
{
    if (m_holding) {
        keep(Call::Pass);
        return;
    }
    m_sink->passDataToParser();
}

void RowHoldingBookReader::flushData()
{
    if (m_holding) {
        keep(Call::Flush);
        return;
    }
    m_sink->flushData();
}

void RowHoldingBookReader::addIsExistAttribute(bool flag)
{
    release();
    m_sink->addIsExistAttribute(flag);
}

void RowHoldingBookReader::addAttribute(int32_t key, int32_t value)
{
    release();
    m_sink->addAttribute(key, value);
}

std::optional<ImageSize> RowHoldingBookReader::addImage(const std::string& archivePath, const std::string& memberPath,
                                                        const TextStyle& style, int32_t maxWidth, int32_t maxHeight)
{
    release();
    return m_sink->addImage(archivePath, memberPath, style, maxWidth, maxHeight);
}

int64_t RowHoldingBookReader::getParagraphCounter() const
{
    // For example, a sink at paragraph 4 with two paragraph starts held gives 6.
    return m_sink->getParagraphCounter() + m_heldParagraphs;
}

void RowHoldingBookReader::setLinkCounter(int32_t counter)
{
    // Setting the link counter counts as writing a link, so the held frame is released first.
    release();
    m_sink->setLinkCounter(counter);
}

void RowHoldingBookReader::addRowAnchor(const std::string& key)
{
    if (m_holding) {
        // keep() takes no string, so the key is stored on the entry just pushed.
        keep(Call::Anchor);
        m_held.back().key = key;
        return;
    }
    m_sink->addRowAnchor(key);
}
