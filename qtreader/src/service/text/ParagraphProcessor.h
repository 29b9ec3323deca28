#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_PARAGRAPHPROCESSOR_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_PARAGRAPHPROCESSOR_H

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "qtreader/src/service/text/TextElement.h"

class ParseFinishData;
class QTTextStyle;
class TextHyperlink;
struct ParagraphData;

// Decodes the records of one paragraph of a block into elements: the paragraph's control element (element 0),
// its style element (element 1), then one word element per UTF-16 unit of text, one image element per image,
// one style element per style record and one control element per region that begins inside it. Regions nest;
// a region starts without a style, and the characters and images inside a link region share one
// TextHyperlink. Decoding ends at an end record of the paragraph's own code outside any region; an end record
// of another code there (an inline element that began in an earlier paragraph and held a block) is skipped.
//
// The paragraph's bytes come from a block cache file, outside input: every record is checked against the
// paragraph's end, and decoding stops, with a log line, at a range that does not lie inside the block or at a
// record that would cross the paragraph's end. Elements made up to then stay.
//
// One processor per decoding run. Thread-safety: none; used under the reading core's lock.
// Ownership: the parse results, the paragraph data and the element list are borrowed and must outlive the run;
// the elements appended belong to whoever owns the list (the paragraph), the control elements to the process.
class ParagraphProcessor : public QObject
{
    Q_OBJECT
public:
    ParagraphProcessor(ParseFinishData* parseResults, const ParagraphData* data,
                       std::vector<QPointer<TextElement>>* elements);
    ~ParagraphProcessor() override;

    // Decodes the paragraph, appending to the element list. Afterwards hasText and hasImage tell whether a
    // word or an image element was made.
    void readParagraphDataBuildTextElement();

    bool hasText = false;
    bool hasImage = false;

private:
    struct Region;

    void decodeRecords(int32_t paragraphCode);
    // Each returns the offset after its record, or -1 when the record would cross the paragraph's end.
    int64_t readText(int64_t offset, const Region& region);
    int64_t readImage(int64_t offset, const Region& region);
    // Whether a line feed is the text's next unit: the one at `unit`, before `end` (its text record's end), or the
    // first of a text record right after that record.
    bool lineFeedFollows(int64_t unit, int64_t end) const;
    int64_t readStyle(int64_t offset, Region* region, bool paragraphLevel);
    // Reads a link's attribute list at `offset` and makes the region's link; the offset after it, or -1.
    int64_t readLinkAttributes(int64_t offset, Region* region);
    // `link` (may be null) is now held by an element: the elements share it from here on.
    void claimLink(TextHyperlink* link);
    uint16_t readU16(int64_t offset) const;
    void logCorrupt(const QString& what, int64_t offset) const;

    const QString m_tag;
    const ParagraphData* const m_data; // borrowed
    std::vector<QPointer<TextElement>>* const m_elements; // borrowed
    ParseFinishData* const m_parseResults; // borrowed
    const int32_t m_startOffset;
    const int32_t m_endOffset;
    int32_t m_paragraphCode = -1; // the paragraph's control code, once read
    std::size_t m_firstElement = 0; // the index of the paragraph's control element in the list
    // The CR of a CR LF right after the start of preformatted text was read: the line feed after it takes no room
    // either.
    bool m_preLineFeedDue = false;
    // Links made for regions whose elements do not hold them yet; whatever is left is freed with the processor.
    std::map<const TextHyperlink*, std::unique_ptr<TextHyperlink>> m_unclaimedLinks;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_PARAGRAPHPROCESSOR_H
