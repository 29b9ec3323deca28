#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTELEMENT_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTELEMENT_H

#include <cstdint>

#include <QObject>
#include <QPointer>

class QTTextStyle;

// One element of a decoded paragraph: a character (TextWordElement), an image (TextImageElement), a style change
// (TextStyleElement) or a control code (TextControlElement, shared process-wide). The layout places them on
// lines, the painters draw them, the selection and the search read their text.
// Thread-safety: none; elements are made and used under the reading core's lock.
class TextElement : public QObject
{
    Q_OBJECT
public:
    // Element kinds.
    static constexpr int32_t kWord = 0;
    static constexpr int32_t kControl = 1;
    static constexpr int32_t kImage = 2;
    static constexpr int32_t kStyle = 4;

    TextElement() = default;
    ~TextElement() override = default;

    // One of the kinds above.
    virtual int32_t getKind() const = 0;
    // The style that applies to the element; null when none (or when its owner is gone).
    virtual QPointer<QTTextStyle> getTextStyle() const = 0;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTELEMENT_H
