/*
 * Keeps a Position's block and paragraph index in step with the decoded paragraph it points at,
 * and answers element-count and end-of-paragraph questions through that paragraph.
 */
#include "qtreader/src/service/text/ParagraphPosition.h"

void ParagraphPosition::set(TextParagraphService* service, int32_t elementIndex)
{
    paragraph = service;
    setBlockIndex(service != nullptr ? service->blockIndex : 0);
    setParagraphIndex(service != nullptr ? service->paragraphIndex : 0);
    setElementIndex(elementIndex);
}

void ParagraphPosition::copyFrom(const ParagraphPosition& other)
{
    setBlockIndex(other.getBlockIndex());
    // The index comes from other's paragraph, not from other's stored index, so a position whose
    // paragraph the cache dropped copies as paragraph 0 of the same block.
    setParagraphIndex(other.paragraph.isNull() ? 0 : other.paragraph->paragraphIndex);
    setElementIndex(other.getElementIndex());
    paragraph = other.paragraph;
}

int32_t ParagraphPosition::paragraphElementCount() const
{
    return paragraph.isNull() ? 0 : paragraph->getParagraphElementCount();
}

bool ParagraphPosition::isParagraphEnd() const
{
    if (paragraph.isNull()) {
        return false;
    }
    const int32_t count = paragraph->getParagraphElementCount();
    if (getElementIndex() == 0 && count == 0) {
        return true;
    }
    // Index -1 becomes 4294967295 and so counts as the end; in a paragraph of 5 elements, index 3
    // is not the end and index 5 is.
    return static_cast<uint32_t>(getElementIndex()) >= static_cast<uint32_t>(count);
}

QString ParagraphPosition::dump() const
{
    // Like copyFrom, this reports the paragraph's own index rather than the stored one, so a
    // dropped paragraph logs as 0.
    const int32_t paragraphIndex = paragraph.isNull() ? 0 : paragraph->paragraphIndex;
    return QStringLiteral("blockIndex : ") + QString::number(getBlockIndex()) + QStringLiteral(" pIndex : ")
        + QString::number(paragraphIndex) + QStringLiteral(" eIndex : ") + QString::number(getElementIndex());
}
