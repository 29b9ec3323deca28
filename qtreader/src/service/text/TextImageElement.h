#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTIMAGEELEMENT_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTIMAGEELEMENT_H

#include <cstdint>
#include <string>

#include <QPointer>

#include "engine/qt/TextHyperlink.h"
#include "qtreader/src/service/text/QTTextStyle.h"
#include "qtreader/src/service/text/TextElement.h"

// One image of a paragraph, found by the archive that holds it and its member name (UTF-8 both); the decoder
// also records the block and the image's number within it, which the parse results key its display size by.
// Ownership: as TextWordElement (the paragraph owns it; the style is borrowed; the first element of a link to
// be destroyed deletes the link).
class TextImageElement : public TextElement
{
    Q_OBJECT
public:
    TextImageElement(const std::string& archivePath, const std::string& entryName, TextHyperlink* link,
                     QTTextStyle* style);
    ~TextImageElement() override;

    int32_t getKind() const override { return kImage; }
    QPointer<QTTextStyle> getTextStyle() const override { return style; }

    QPointer<TextHyperlink> link;
    QPointer<QTTextStyle> style;
    std::string entryName; // the image's member inside its archive
    std::string archivePath;
    int32_t blockIndex = 0;
    int32_t imageIndex = 0; // the image's number within its block
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTIMAGEELEMENT_H
