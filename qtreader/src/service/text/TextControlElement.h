#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTCONTROLELEMENT_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTCONTROLELEMENT_H

#include <cstdint>

#include "qtreader/src/service/text/TextElement.h"

// A control code of the text model (a paragraph, span, heading, list item, link ... begins): element 0 of every
// paragraph and the first element of every nested region. There is one instance per code for the whole
// process; paragraphs share it and never delete it.
// Thread-safety: getInstance() may be called from any thread; an instance never changes.
class TextControlElement : public TextElement
{
    Q_OBJECT
public:
    // The shared element of `code` (only its low 8 bits count), made on first use; never null, never destroyed.
    static TextControlElement* getInstance(int32_t code);

    int32_t getKind() const override { return kControl; }
    // Always null: a control code carries no style.
    QPointer<QTTextStyle> getTextStyle() const override;

    const int32_t code;

private:
    explicit TextControlElement(int32_t controlCode);
    ~TextControlElement() override;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTCONTROLELEMENT_H
