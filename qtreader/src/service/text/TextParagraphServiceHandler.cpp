#include "qtreader/src/service/text/TextParagraphServiceHandler.h"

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
    const auto block = m_cache.find(position.getBlockIndex());
    if (block != m_cache.end()) {
        const auto cached = block->second.find(position.getParagraphIndex());
        if (cached != block->second.end()) {
            return cached->second.get();
        }
    }
    std::unique_ptr<TextParagraphService> paragraph = buildTextParagraphService(position);
    if (!paragraph) {
        return nullptr;
    }
    TextParagraphService* const result = paragraph.get();
    m_cache[position.getBlockIndex()].emplace(position.getParagraphIndex(), std::move(paragraph));
    return result;
}

std::unique_ptr<TextParagraphService>
TextParagraphServiceHandler::buildTextParagraphService(const Position& position) const
{
    if (m_builder == nullptr) {
        return nullptr;
    }
    ParagraphData data;
    m_builder->buildTextParagraph(&data, position);
    auto paragraph = std::make_unique<TextParagraphService>();
    ParagraphProcessor processor(m_parseResults, &data, &paragraph->elements);
    processor.readParagraphDataBuildTextElement();
    paragraph->init(position.getBlockIndex(), position.getParagraphIndex(), processor.hasText, processor.hasImage,
                    m_builder, m_parseResults);
    paragraph->checkParagraph();
    return paragraph;
}

void TextParagraphServiceHandler::clear()
{
    m_cache.clear();
}
