#include "qtreader/src/service/text/TextParagraphService.h"

#include <string>

#include <QDebug>

#include "qtreader/src/service/text/TextWordElement.h"

TextParagraphService::~TextParagraphService()
{
    for (const QPointer<TextElement>& element : elements) {
        if (!element.isNull() && element->getKind() != TextElement::kControl) {
            delete element.data();
        }
    }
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

void TextParagraphService::checkParagraph() const
{
    const int32_t count = getParagraphElementCount();
    const QString where = QString::number(blockIndex) + QStringLiteral(" paragraphIndex : ")
        + QString::number(paragraphIndex) + QStringLiteral(" count : ") + QString::number(count);
    if (count <= 1) {
        qDebug().noquote() << QStringLiteral("illegal paragraph blockIndex : ") + where;
        return;
    }
    if (elements[0].isNull() || elements[0]->getKind() != TextElement::kControl) {
        qDebug().noquote() << QStringLiteral("illegal paragraph firstElement is not control,  blockIndex : ") + where;
    } else if (elements[1].isNull() || elements[1]->getKind() != TextElement::kStyle) {
        qDebug().noquote() << QStringLiteral("illegal paragraph secondElement is not style,  blockIndex : ") + where;
    }
}

QPointer<TextElement> TextParagraphService::getParagraphElement(int32_t i) const
{
    if (i < 0 || static_cast<std::size_t>(i) >= elements.size()) {
        return QPointer<TextElement>();
    }
    return elements[static_cast<std::size_t>(i)];
}

int32_t TextParagraphService::getParagraphElementCount() const
{
    return static_cast<int32_t>(elements.size());
}

QString TextParagraphService::getText() const
{
    std::string text;
    for (const QPointer<TextElement>& element : elements) {
        if (!element.isNull() && element->getKind() == TextElement::kWord) {
            text += static_cast<const TextWordElement*>(element.data())->text;
        }
    }
    return QString::fromStdString(text);
}
