#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTSTYLEELEMENT_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTSTYLEELEMENT_H

#include <QPointer>

#include "qtreader/src/service/text/QTTextStyle.h"
#include "qtreader/src/service/text/TextElement.h"

// A style change: the style record of a paragraph (its element 1) or of a region. The style applies to the
// following elements of its level until the region ends.
// Ownership: the element creates its style and owns it; word and image elements only point at it. The paragraph
// owns the element.
class TextStyleElement : public TextElement
{
    Q_OBJECT
public:
    // Creates the element with a new style at its defaults.
    TextStyleElement();
    ~TextStyleElement() override;

    int32_t getKind() const override { return kStyle; }
    QPointer<QTTextStyle> getTextStyle() const override { return style; }

    QPointer<QTTextStyle> style;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTSTYLEELEMENT_H
