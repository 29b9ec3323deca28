#ifndef READCORE_TESTS_QTREADER_SERVICE_TEXT_HANDBUILTPAGE_H
#define READCORE_TESTS_QTREADER_SERVICE_TEXT_HANDBUILTPAGE_H

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/text/QTTextStyle.h"

class ElementArea;
class TextElement;
class TextHyperlink;
class TextLine;
class TextPage;
class TextPagePair;

// Lines of words placed by hand on a page of a spread, for the painting tests: every character is one word
// element `charWidth` pixels wide, its area registered in the spread's area map under its position. The words
// and styles belong to this object; the lines (and their areas) to the page.
//
//     HandBuiltPage text(&pair);
//     TextLine* line = text.addLine(&pair.leftPage, "abc", Position(0, 3, 2), {60, 100, 118});
//     // areas at x 60, 70, 80; top 100, baseline 118, bottom 122
class HandBuiltPage
{
public:
    // Where a line lies: its first area's left edge and the line's top and baseline; bottom = baseline + 4.
    struct Place
    {
        int32_t left;
        int32_t top;
        int32_t baseline;
    };

    static constexpr int32_t kCharWidth = 10;

    // `pair` is borrowed and must outlive the lines added (or be cleared first).
    explicit HandBuiltPage(TextPagePair* pair);
    ~HandBuiltPage();
    HandBuiltPage(const HandBuiltPage&) = delete;
    HandBuiltPage& operator=(const HandBuiltPage&) = delete;

    // A new style owned by this object.
    QTTextStyle* newStyle();
    // A new link, owned (as in a decoded paragraph) by the elements that take it: pass it to addLine.
    static TextHyperlink* newLink();

    // Appends a line of the characters of `text` (UTF-8, one element per character) to `page`, elements numbered
    // from `start`, each with `style` (may be null) and `link` (may be null). Characters of three UTF-8 bytes are
    // wide. The line's style is `lineStyle`.
    TextLine* addLine(TextPage* page, const QString& text, const Position& start, Place place,
                      QTTextStyle* style = nullptr, TextHyperlink* link = nullptr, QTTextStyle* lineStyle = nullptr);
    // Appends an image area of `width` x `height` at (left, top) for member `entry` of the archive `archive`.
    TextLine* addImage(TextPage* page, const std::string& archive, const std::string& entry, const Position& position,
                       int32_t left, int32_t top, int32_t width, int32_t height);
    // Sets the page's start and end positions.
    static void setRange(TextPage* page, const Position& start, const Position& end);

private:
    TextPagePair* const m_pair;
    std::vector<std::unique_ptr<QTTextStyle>> m_styles;
    std::vector<std::unique_ptr<TextElement>> m_elements;
};

#endif // READCORE_TESTS_QTREADER_SERVICE_TEXT_HANDBUILTPAGE_H
