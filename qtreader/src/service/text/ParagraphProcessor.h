#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_PARAGRAPHPROCESSOR_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_PARAGRAPHPROCESSOR_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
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
// Decoding may go in steps, so that a paragraph of a million characters costs only the elements its shown pages
// need: start() checks the range, keeps a copy of the paragraph's bytes and counts its elements without making
// any (the count, hasText and hasImage are known from then on); decodeUntil() makes them in reading order. The
// elements made in steps are the elements made at once.
//
// Thread-safety: none; used under the reading core's lock.
// Ownership: the parse results and the element list are borrowed and must outlive the processor; the paragraph
// data only until start() (or readParagraphDataBuildTextElement()) returns. The elements appended belong to
// whoever owns the list (the paragraph), the control elements to the process.
class ParagraphProcessor : public QObject
{
    Q_OBJECT
public:
    ParagraphProcessor(ParseFinishData* parseResults, const ParagraphData* data,
                       std::vector<QPointer<TextElement>>* elements);
    ~ParagraphProcessor() override;

    // Decodes the whole paragraph, appending to the element list. Afterwards hasText and hasImage tell whether a
    // word or an image element was made.
    void readParagraphDataBuildTextElement();

    // Checks and copies the paragraph and counts its elements; the paragraph's control element (the first) is
    // appended. Later calls do nothing.
    void start();
    // Appends the paragraph's next elements until `count` of them have been made or the paragraph ends. Starts
    // first when start() was not called.
    void decodeUntil(std::size_t count);
    // The number of elements the paragraph decodes to (after start()) and the number made so far.
    std::size_t elementCount() const { return m_elementCount; }
    std::size_t madeCount() const { return m_made.count; }

    bool hasText = false;
    bool hasImage = false;

private:
    // One open region while decoding: the paragraph itself at the bottom, nested regions above it.
    struct Region
    {
        int32_t kind = 0; // the text kind of the characters inside
        TextHyperlink* link = nullptr; // the link in force; shared by the elements that hold it
        QTTextStyle* style = nullptr; // the current style; owned by its style element in the list
    };
    // Where decoding stands: the open regions, the next record, the rest of the text record being read.
    struct Cursor
    {
        std::vector<Region> regions;
        int64_t offset = 0; // the next record
        int64_t unit = 0; // the next 16-bit unit of the text record being read, before textEnd while one is
        int64_t textEnd = 0;
        // The CR of a CR LF right after the start of preformatted text was read: the line feed after it takes no
        // room either.
        bool preLineFeedDue = false;
        std::size_t count = 0; // elements made (or counted) so far
        bool done = false;
    };

    // Runs `cursor` on until it holds `count` elements or the paragraph ends. Elements are made only while
    // m_making; otherwise they are counted.
    void decode(Cursor* cursor, std::size_t count);
    void readUnits(Cursor* cursor, std::size_t count);
    // Each returns the offset after its record, or -1 when the record would cross the paragraph's end.
    int64_t readText(int64_t offset, Cursor* cursor);
    int64_t readImage(int64_t offset, Cursor* cursor);
    // Whether a line feed is the text's next unit: the one at `unit`, before `end` (its text record's end), or the
    // first of a text record right after that record.
    bool lineFeedFollows(int64_t unit, int64_t end) const;
    int64_t readStyle(int64_t offset, Cursor* cursor, bool paragraphLevel);
    // Reads a link's attribute list at `offset` and (when making) makes the region's link; the offset after it,
    // or -1.
    int64_t readLinkAttributes(int64_t offset, Region* region);
    void add(Cursor* cursor, TextElement* element);
    // `link` (may be null) is now held by an element: the elements share it from here on.
    void claimLink(TextHyperlink* link);
    char byteAt(int64_t offset) const { return m_bytes[static_cast<std::size_t>(offset - m_startOffset)]; }
    uint16_t readU16(int64_t offset) const;
    void logCorrupt(const QString& what, int64_t offset) const;

    const QString m_tag;
    const ParagraphData* m_data; // borrowed until start() returns
    std::vector<QPointer<TextElement>>* const m_elements; // borrowed
    ParseFinishData* const m_parseResults; // borrowed
    const int32_t m_startOffset;
    const int32_t m_endOffset;
    int32_t m_blockIndex = 0;
    int32_t m_paragraphIndex = 0;
    std::string m_bytes; // the paragraph's bytes [m_startOffset, m_endOffset)
    int32_t m_paragraphCode = -1; // the paragraph's control code, once read
    bool m_started = false;
    bool m_making = false; // false while start() counts
    std::size_t m_elementCount = 0;
    Cursor m_made; // the decoding that makes the elements
    // The images of the paragraph that make an element, by record offset: the archive and the path in it, as the
    // count found them (the parse results are asked once).
    std::map<int64_t, std::pair<std::string, std::string>> m_images;
    // Links made for regions whose elements do not hold them yet; whatever is left is freed with the processor.
    std::map<const TextHyperlink*, std::unique_ptr<TextHyperlink>> m_unclaimedLinks;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_PARAGRAPHPROCESSOR_H
