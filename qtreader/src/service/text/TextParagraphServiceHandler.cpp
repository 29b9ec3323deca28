/*
 * Caches decoded paragraphs in a two-level map, keyed by block index and then paragraph index,
 * each stamped with the use counter m_use. A lookup returns the cached paragraph or builds one
 * through the borrowed builder and caches it with the current stamp. keep() restamps a range so it
 * survives, and trim() evicts the oldest entries from earlier uses before advancing m_use. Entries
 * stamped with the current use are never evicted by trim().
 */
#include "qtreader/src/service/text/TextParagraphServiceHandler.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "engine/formats/pagination/CharBlockCachedStorage.h"
#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/text/ParagraphBuilder.h"
#include "qtreader/src/service/text/ParagraphProcessor.h"
#include "qtreader/src/service/text/TextParagraphService.h"

TextParagraphServiceHandler::TextParagraphServiceHandler(ParagraphBuilder* builder, ParseFinishData* parseResults)
    : m_tag(QStringLiteral("TextParagraphServiceHandler "))
    , m_builder(builder)
    , m_parseResults(parseResults)
{ }

TextParagraphServiceHandler::~TextParagraphServiceHandler() = default;

TextParagraphService* TextParagraphServiceHandler::getTextParagraphService(const Position& position)
{
    // A hit refreshes the entry's stamp, so a paragraph read in this use survives the next trim.
    const auto block = m_cache.find(position.getBlockIndex());
    if (block != m_cache.end()) {
        const auto cached = block->second.find(position.getParagraphIndex());
        if (cached != block->second.end()) {
            cached->second.lastUse = m_use;
            return cached->second.paragraph.get();
        }
    }
    std::unique_ptr<TextParagraphService> paragraph = buildTextParagraphService(position);
    // A failed build is not cached, so a later lookup tries again.
    if (!paragraph) {
        return nullptr;
    }
    TextParagraphService* const result = paragraph.get();
    m_cache[position.getBlockIndex()].emplace(position.getParagraphIndex(), Entry {std::move(paragraph), m_use});
    return result;
}

std::unique_ptr<TextParagraphService>
TextParagraphServiceHandler::buildTextParagraphService(const Position& position) const
{
    if (m_builder == nullptr) {
        return nullptr;
    }
    ParagraphData data;
    if (!m_builder->buildTextParagraph(&data, position)) {
        return nullptr; // not published yet: neither decoded nor cached
    }
    auto paragraph = std::make_unique<TextParagraphService>();
    // Its elements are made as they are asked for: the first page of a paragraph of a million characters needs
    // only its first few thousand.
    auto processor = std::make_unique<ParagraphProcessor>(m_parseResults, &data, &paragraph->elements);
    ParagraphProcessor* const decoder = processor.get();
    paragraph->decodeOnDemand(std::move(processor));
    // init runs after decodeOnDemand has started the decoder and reads the decoder's hasText and
    // hasImage.
    paragraph->init(position.getBlockIndex(), position.getParagraphIndex(), decoder->hasText, decoder->hasImage,
                    m_builder, m_parseResults);
    // Reading elements 0 and 1 here makes the first batch of elements.
    paragraph->checkParagraph();
    return paragraph;
}

void TextParagraphServiceHandler::clear()
{
    m_cache.clear();
}

void TextParagraphServiceHandler::keep(const Position& from, const Position& to)
{
    const int32_t firstBlock = from.getBlockIndex();
    const int32_t lastBlock = to.getBlockIndex();
    // A reversed range touches nothing.
    if (lastBlock < firstBlock || (lastBlock == firstBlock && to.getParagraphIndex() < from.getParagraphIndex())) {
        return;
    }
    for (auto block = m_cache.lower_bound(firstBlock); block != m_cache.end() && block->first <= lastBlock; ++block) {
        // Only the first block is cut at from's paragraph, and only the last block at to's
        // (inclusive); blocks in between are restamped whole. For example, from (2,5) to (4,1)
        // covers block 2 from paragraph 5, all of block 3, and block 4 up to paragraph 1.
        const auto first = block->first == firstBlock ? block->second.lower_bound(from.getParagraphIndex())
                                                      : block->second.begin();
        const auto end = block->first == lastBlock ? block->second.upper_bound(to.getParagraphIndex())
                                                   : block->second.end();
        for (auto paragraph = first; paragraph != end; ++paragraph) {
            paragraph->second.lastUse = m_use;
        }
    }
}

void TextParagraphServiceHandler::trim()
{
    // The paragraphs of earlier uses, least recently used first.
    std::vector<std::tuple<uint64_t, int32_t, int32_t>> older;
    std::size_t cached = 0;
    for (const auto& block : m_cache) {
        cached += block.second.size();
    }
    older.reserve(cached);
    std::size_t count = 0;
    int64_t elements = 0;
    for (const auto& [block, paragraphs] : m_cache) {
        for (const auto& [index, entry] : paragraphs) {
            // Entries of the current use are left out of both the candidates and the bounds, so
            // they are kept however many they are.
            if (entry.lastUse < m_use) {
                older.emplace_back(entry.lastUse, block, index);
                ++count;
                // With a decoder this is the paragraph's full element count, not how many have
                // been made.
                elements += entry.paragraph->getParagraphElementCount();
            }
        }
    }
    // Tuples sort by stamp first, then block and paragraph, so the oldest entries are evicted
    // first.
    std::sort(older.begin(), older.end());
    for (const auto& [lastUse, block, index] : older) {
        // Evicts while either bound is exceeded; for example, 300 older paragraphs holding 50000
        // elements lose their 44 oldest.
        if (count <= kKeptParagraphs && elements <= kKeptElements) {
            break;
        }
        auto& paragraphs = m_cache[block];
        const auto found = paragraphs.find(index);
        elements -= found->second.paragraph->getParagraphElementCount();
        --count;
        paragraphs.erase(found);
        // Empty blocks are removed so the outer map holds only blocks with cached paragraphs.
        if (paragraphs.empty()) {
            m_cache.erase(block);
        }
    }
    ++m_use;
}
