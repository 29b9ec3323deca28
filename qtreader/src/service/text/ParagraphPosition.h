#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_PARAGRAPHPOSITION_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_PARAGRAPHPOSITION_H

#include <cstdint>

#include <QPointer>
#include <QString>

#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/text/TextParagraphService.h"

// A position together with the decoded paragraph it lies in: where a laid-out page starts and where it ends.
// A new one is the zero position (0, 0, 0) with no paragraph.
// Thread-safety: none; used under the reading core's lock. The paragraph is not owned (the paragraph cache owns
// it) and reads as null once the cache has dropped it.
class ParagraphPosition : public Position
{
public:
    ParagraphPosition() = default;

    // Becomes (the paragraph's block, the paragraph's index, elementIndex) in `paragraph` (may be null: then
    // the position becomes (0, 0, elementIndex) without a paragraph).
    void set(TextParagraphService* paragraph, int32_t elementIndex);
    // Block and element index from `other`, the paragraph index from other's paragraph (0 when it has none),
    // and other's paragraph.
    void copyFrom(const ParagraphPosition& other);
    // The element count of the paragraph; 0 without one.
    int32_t paragraphElementCount() const;
    // False without a paragraph. True when the element index is 0 in a paragraph of no elements, or when the
    // element index (taken unsigned, so that a negative index counts as past the end) is not below the count.
    bool isParagraphEnd() const;
    // "blockIndex : <b> pIndex : <paragraph's index, 0 without one> eIndex : <e>", for the logs.
    QString dump() const;

    QPointer<TextParagraphService> paragraph;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_PARAGRAPHPOSITION_H
