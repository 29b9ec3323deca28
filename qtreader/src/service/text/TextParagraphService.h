#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTPARAGRAPHSERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTPARAGRAPHSERVICE_H

#include <cstdint>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "qtreader/src/service/text/TextElement.h"

class ParagraphBuilder;
class ParagraphProcessor;
class ParseFinishData;

// One decoded paragraph: its elements in reading order, element 0 the paragraph's control element and element 1
// its style element when the paragraph is well formed. An element's index is the element index of a Position.
// With a decoder (decodeOnDemand) the elements are made as far as they are asked for: a paragraph of a million
// characters costs what its shown pages read of it, and `elements` holds those made so far.
//
// Thread-safety: none; used under the reading core's lock (asking for an element may make it). Ownership: owns
// its word, image and style elements and deletes those that still exist with itself; control elements are shared
// by the process and never deleted. The builder and the parse results are borrowed.
class TextParagraphService : public QObject
{
    Q_OBJECT
public:
    TextParagraphService();
    ~TextParagraphService() override;

    void init(int32_t blockIndex, int32_t paragraphIndex, bool hasText, bool hasImage, ParagraphBuilder* builder,
              ParseFinishData* parseResults);

    // From now on the elements are made by `decoder` (started, appending to `elements`) as they are asked for.
    void decodeOnDemand(std::unique_ptr<ParagraphProcessor> decoder);

    // Logs a paragraph that is not shaped "control element, style element, ...". Reports nothing.
    void checkParagraph() const;

    // Element i; null when i is negative or not below the count.
    QPointer<TextElement> getParagraphElement(int32_t i) const;
    int32_t getParagraphElementCount() const;
    // The characters of the word elements in order (control, style and image elements add nothing).
    QString getText() const;

    ParagraphBuilder* getParagraphBuilder() const { return m_builder; }
    ParseFinishData* getParseFinishData() const { return m_parseResults; }

    int32_t blockIndex = 0;
    int32_t paragraphIndex = 0;
    bool hasText = false;
    bool hasImage = false;
    // The elements made so far (all of them without a decoder).
    std::vector<QPointer<TextElement>> elements;

private:
    // Makes the elements up to element i.
    void makeElement(int32_t i) const;

    std::unique_ptr<ParagraphProcessor> m_decoder;
    ParagraphBuilder* m_builder = nullptr; // borrowed
    ParseFinishData* m_parseResults = nullptr; // borrowed
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTPARAGRAPHSERVICE_H
