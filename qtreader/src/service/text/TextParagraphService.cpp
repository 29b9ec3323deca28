/*
 * Holds one paragraph's elements and makes them lazily through an owned ParagraphProcessor that
 * appends to the public `elements` vector. Callers use init(), then decodeOnDemand(), then read
 * elements by index. Those reads call makeElement, which asks the decoder for a batch of elements.
 * With a decoder, the count reported is the decoder's full element count, not how many have been
 * made yet, so index checks cover elements still undecoded. The destructor deletes every made
 * element except control elements.
 */
#include "qtreader/src/service/text/TextParagraphService.h"

#include <algorithm>
#include <string>

#include <QDebug>

#include "qtreader/src/service/text/ParagraphProcessor.h"
#include "qtreader/src/service/text/TextWordElement.h"

namespace {

// Elements are made at least this many at a time.
constexpr std::size_t kDecodeStep = 256;

} // namespace

TextParagraphService::TextParagraphService() = default;

TextParagraphService::~TextParagraphService()
{
    for (const QPointer<TextElement>& element : elements) {
        // Control elements are skipped because they are shared and not owned; null entries are
        // skipped because the element may already be gone.
        if (!element.isNull() && element->getKind() != TextElement::kControl) {
            delete element.data();
        }
    }
    // The decoder goes after the elements: it frees the links no element holds.
}

void TextParagraphService::init(int32_t block, int32_t paragraph, bool text, bool image, ParagraphBuilder* builder,
                                ParseFinishData* parseResults)
{
    blockIndex = block;
    paragraphIndex = paragraph;
    hasText = text;
    hasImage = image;
    m_builder = builder;
    m_parseResults = parseResults;
}

void TextParagraphService::decodeOnDemand(std::unique_ptr<ParagraphProcessor> decoder)
{
    m_decoder = std::move(decoder);
    m_decoder->start();
    // Never moved while made: an element's slot stays where it is.
    elements.reserve(m_decoder->elementCount());
}

void TextParagraphService::makeElement(int32_t i) const
{
    // Returns early when no decoder exists, on a negative index, or when element i is already
    // made.
    if (m_decoder == nullptr || i < 0 || static_cast<std::size_t>(i) < elements.size()) {
        return;
    }
    // Decodes at least kDecodeStep past what exists, capped at the decoder's count; for example,
    // with 0 made and i = 10 it asks for 256, or 100 if the paragraph has only 100 elements.
    const std::size_t wanted = std::max(static_cast<std::size_t>(i) + 1, elements.size() + kDecodeStep);
    m_decoder->decodeUntil(std::min(wanted, m_decoder->elementCount()));
}

void TextParagraphService::checkParagraph() const
{
    const int32_t count = getParagraphElementCount();
    const QString where = QString::number(blockIndex) + QStringLiteral(" paragraphIndex : ")
        + QString::number(paragraphIndex) + QStringLiteral(" count : ") + QString::number(count);
    // Too short to hold both a control and a style element; nothing further is checked.
    if (count <= 1) {
        qDebug().noquote() << QStringLiteral("illegal paragraph blockIndex : ") + where;
        return;
    }
    const QPointer<TextElement> first = getParagraphElement(0);
    const QPointer<TextElement> second = getParagraphElement(1);
    // Only the first problem found is logged: the control check comes before the style check.
    if (first.isNull() || first->getKind() != TextElement::kControl) {
        qDebug().noquote() << QStringLiteral("illegal paragraph firstElement is not control,  blockIndex : ") + where;
    } else if (second.isNull() || second->getKind() != TextElement::kStyle) {
        qDebug().noquote() << QStringLiteral("illegal paragraph secondElement is not style,  blockIndex : ") + where;
    }
}

QPointer<TextElement> TextParagraphService::getParagraphElement(int32_t i) const
{
    if (i < 0) {
        return QPointer<TextElement>();
    }
    const auto index = static_cast<std::size_t>(i);
    if (index >= elements.size()) {
        // The decoder may stop short of i, so the size is checked again after decoding.
        makeElement(i);
        if (index >= elements.size()) {
            return QPointer<TextElement>();
        }
    }
    return elements[index];
}

int32_t TextParagraphService::getParagraphElementCount() const
{
    return static_cast<int32_t>(m_decoder != nullptr ? m_decoder->elementCount() : elements.size());
}

QString TextParagraphService::getText() const
{
    std::string text;
    // Decodes every remaining element first, so the text covers the whole paragraph; with a count
    // of 0 this passes -1 and makes nothing.
    makeElement(getParagraphElementCount() - 1);
    for (const QPointer<TextElement>& element : elements) {
        if (!element.isNull() && element->getKind() == TextElement::kWord) {
            text += static_cast<const TextWordElement*>(element.data())->text;
        }
    }
    return QString::fromStdString(text);
}
