#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_PAGEPAINTSERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_PAGEPAINTSERVICE_H

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QCache>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>

#include "engine/formats/client/ReadAreaConfig.h"
#include "qtreader/common/src/ui/GlyphRunCache.h"
#include "qtreader/src/service/text/AbstractPagePaintService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/QTTextStyle.h"
#include "qtreader/src/service/text/TextPagePair.h"

class AbstractReadPaintService;
class ConfigCoreService;
class PixmapService;
class TextImageElement;
class TextPageService;
class TextTableCell;
struct BookInfo;
struct PageStyle;

// Lays out the spread of the reading service's current page index and paints the text of its pages: words in
// the theme's colours and in the font they were measured in, pictures (grey in a theme that greys them), list
// markers, paragraph boxes and borders, table cells and the page number. The overlays (highlights, search hits,
// the selection) are painted by the reading service between the line backgrounds and the text; words inside a
// fill overlay take the overlay's text colour. It also finds the element under a point and keeps the text
// selection.
//
// Coordinates are whole pixels of the reading area; a right page lies one screenWidth to the right of the left
// one. The theme is the reading area's current one, the sizes and the font those of the reader configuration,
// both read at every call: nothing is kept between paint passes but the pictures drawn, by picture, size and
// greyness (m_pictures).
//
// Ownership: owns the spread, the layout service, the selection and a pixmap service; the reading service and
// the book record are borrowed and must outlive it. The areas handed out belong to the spread and stay valid until
// the next preparation.
// Thread-safety: none. Preparation (on the page-preparation task) and painting, hit tests and the selection (on
// the interface thread) all run under the reading core's lock. The warming of the reader's faces and of the
// characters the engine hands ahead (TextAheadQueue, thread-safe), queued by the constructor, runs on the interface
// thread without the lock: it reads the configuration (locked of its own) and fills the glyph cache, which nothing
// but painting on that thread uses.
class PagePaintService : public AbstractPagePaintService
{
    Q_OBJECT
public:
    // `debugFlag` is not used: the layout's step-by-step logging stays off.
    PagePaintService(BookInfo* bookInfo, AbstractReadPaintService* readService, bool debugFlag);
    // Clears the spread before deleting it.
    ~PagePaintService() override;

    // Paints the background of every line whose paragraph has a background colour and a box, and of every table
    // cell with a background colour.
    void drawLineBackgrounds(TextPage* page, PainterService* painter) override;
    // Paints one line: a table row, or the list marker, the words and pictures and the borders of a text line.
    // `lineCount` is not used.
    void drawTextLine(TextPage* page, const QPointer<TextLine>& line, int32_t lineCount,
                      PainterService* painter) override;
    // drawTextLine() for every line of the page, in order. `unused` has no effect.
    void drawTextLines(TextPage* page, int32_t unused, PainterService* painter) override;
    // Sets the pen colour and the font of one word. Without `page` the overlays are not asked for a colour.
    void applyWordStyle(const QPointer<ElementArea>& area, TextPage* page, PainterService* painter) override;
    // "current / total" (only "current" when `total` is not above 0), centred on the page whose left edge is `x`,
    // textSize / 4 pixels below `y`, at half the text size (10 at least).
    void drawPageNumber(int32_t x, int32_t y, int32_t currentPage, int32_t totalPages,
                        PainterService* painter) override;
    // Clears the spread and the paragraph cache, lays out the page (or both pages) of the current page index and
    // lets the highlight store put its highlights on them.
    void preparePageByPageIndex() override;
    TextPagePair* getTextPagePair() override { return pagePair.get(); }

    // Spreads laid out ahead. While the reader is idle the spreads a page turn would show next (the one after the
    // shown spread and the one before it) are laid out into spreads of their own, each with the page record it
    // shows and the settings it was laid out with; a turn then takes one in place of a preparation. Their
    // overlays are found only when they are shown, so that highlights and search hits added meanwhile are there.
    // Every other preparation forgets them (what it is made for may have changed), and so does dropSpreadsAhead.
    //
    // After a page turn: shows the spread laid out ahead for the reading service's page record, when there is
    // one laid out with the present reading-area settings and font (the new one's overlays found as a
    // preparation finds them; the spread shown so far kept, its overlays and marks cleared, as the spread ahead
    // the other way, and the other spread ahead left to clearSpreadsLeft); else prepares it
    // (preparePageByPageIndex), which forgets every spread laid out ahead.
    void showTurnedSpread();
    // Lays out the spread of `record` ahead, as the spread after the shown one (`forward`) or before it. The
    // paragraphs the shown spread and the other spread ahead point into stay in the paragraph cache.
    void prepareSpreadAhead(bool forward, const PageIndexRecord& record);
    // Whether the spread after (`forward`) or before the shown one is laid out ahead for `record`, with the present
    // reading-area settings and font (as a turn would take it).
    bool hasSpreadAhead(bool forward, const PageIndexRecord& record) const;
    // Forgets the spreads laid out ahead, and that the shown spread may become one.
    void dropSpreadsAhead();
    // Clears what the last turn left in the spreads ahead (the spread shown before it, a spread ahead no longer
    // a step away): a turn leaves that to the idle time after it. True when there was something to clear.
    bool clearSpreadsLeft();
    // How many spreads were laid out (preparations and spreads ahead) since construction.
    int32_t spreadsLaidOutForTest() const { return m_spreadsLaidOut; }
    // The reading service's cached paragraph of `position`.
    TextParagraphService* getTextParagraphService(const Position& position) override;
    // The area under `point` on the page it falls on (x up to screenWidth: the left page): the first area of a
    // line that holds the point vertically, within wordSpace of the area's edges (in a table row: of a line of the
    // cell the point falls in). With `exact` false a point right of a line's last area gives that area, and a point
    // in a gap between two areas (before a run set at the line's right edge) the area before it. Null when nothing
    // is hit.
    QPointer<ElementArea> getElementAreaAt(bool exact, const QPoint& point) override;
    // Starts the selection at `area` (none for null). Always true.
    bool startSelection(const QPointer<ElementArea>& area) override;
    void setSelectionAnchor(const QPointer<ElementArea>& area) override;
    TextSelection* getTextSelection() override { return selection.get(); }
    // Takes the selection off the overlay lists of both pages.
    void removeSelectionFromPages() override;
    // Appends the selection to `stresses` (the page's overlay list) when it is not empty, meets the page and is
    // not there yet.
    void addSelectionToPage(TextPage* page, std::vector<QPointer<AbstractTextStressBase>>* stresses) override;

    // The position number whose page shows the position numbered `number`: itself, or for a position inside a
    // table row cut over pages the start of the row's part that shows it (TextPageService::cutRowPartStart).
    int64_t pageLookupNumber(int64_t number);

    // The text of a list marker of `kind` for item `number`, as drawn: "3." (decimal), "03." (leading zero),
    // "iv." (lower roman) and so on; "三" for CJK numbering; empty for kinds without a text marker.
    static QString listMarkerText(int32_t number, int32_t kind);

    // The glyphs of what the pages paint, kept per font (interface thread).
    GlyphRunCache* glyphCache() { return &m_glyphs; }

private:
    // Shapes a few characters in one of the faces a page of the reader's font and size is painted in (`step` 0: the
    // CJK face, 1: the Latin one, 2: the page number's, 3: the bookmark hint in its own), so that the first paint
    // finds the faces resolved, and queues the next step. On the interface thread only (where pages are painted);
    // queued by the constructor.
    void warmFonts(int step);
    // Draws into the scratch picture the next characters the engine handed ahead (TextAheadQueue, started by the
    // constructor), each in the font the page painting will draw it in, and queues itself again while more may
    // wait: while the opening pages are parsed and laid out, the interface thread, idle otherwise, loads the
    // glyphs their painting needs. Interface thread only.
    void warmTextAhead();
    // Ends warmTextAhead() for good: the first spread is painted (later ones are warmed as they are laid out ahead).
    void stopWarmingTextAhead();
    void paintTR(TextPage* page, TextLine* line, PainterService* painter);
    // The area under `point` in a cell of table-row `line` (as getElementAreaAt() finds it on a line, each line of
    // the cell the point falls in standing for a line); null when none.
    QPointer<ElementArea> cellAreaAt(const TextLine& line, bool exact, const QPoint& point) const;
    // The list marker a table-row line carries (a table standing for a list item), left of its first cell, and the
    // outer marker beside it (see TextLine::outerListType).
    void drawTableMarker(const TextLine& line, PainterService* painter);
    // The markers of the items further up whose first shown line `line` is (TextLine::outerListType and
    // fartherListTypes), each a multiple of the line's outerMarkerShift left of its own marker at `x` (right of it
    // when `rightOfItem`: the item reads right to left).
    void drawOuterMarkers(const TextLine& line, int32_t x, int32_t y, int32_t baseline, int32_t pixelSize,
                          const QColor& colour, const QPointer<QTTextStyle>& style, PainterService* painter,
                          bool rightOfItem = false);
    // The row below which nothing of `page` is drawn: the bottom of the text area when a line of the page is
    // taller than it; INT32_MAX otherwise.
    int32_t clipBottom(const TextPage& page) const;
    // Draws the borders of a cell (its background lies under the page's marks: drawLineBackgrounds()).
    void paintTableCell(TextTableCell* cell, PainterService* painter);
    // A list marker whose box is at `x`; its text ends before the item kMarkerOffset right of `x`, or, when
    // `rightOfItem`, starts after the item's right end kMarkerOffset left of the box's right side. Its text is
    // drawn in the face of the item's text, `style` being the style of the item's first word (null: none shown).
    void drawListMarker(int32_t number, int32_t kind, int32_t x, int32_t y, int32_t baseline, int32_t width,
                        int32_t height, int32_t pixelSize, const QColor& colour, const QPointer<QTTextStyle>& style,
                        PainterService* painter, bool rightOfItem = false);
    // The top of a shape marker's box (disc, circle, square) beside an item whose first line's text stands on
    // `baseline`, `lead` being the word it stands by (null: pictures only) in `pixelSize` and the face of `style`:
    // the box is centred on the middle of its letters (a Latin word's x-height, an ideograph's body), wherever the
    // line's margin and spacing put the line's edges.
    int32_t shapeMarkerTop(int32_t baseline, const ElementArea* lead, int32_t pixelSize,
                           const QPointer<QTTextStyle>& style);
    // The face a marker's text `text` is drawn in: the face the item's text takes for the same characters (the
    // book's family for `style`, else the reader's; its Latin partner for Latin letters and digits, its CJK face
    // for ideographs), whatever the painter drew last.
    QString markerFamily(const QPointer<QTTextStyle>& style, const QString& text);
    void drawLineBorders(TextLine* line, PainterService* painter);
    void drawBorderSide(int32_t side, const std::optional<QColor>& colour, int32_t width, int32_t code, TextLine* line,
                        PainterService* painter);
    int32_t getFontPixelSize(const QPointer<QTTextStyle>& style) const;
    QString getTextColorUnderStress(const QPointer<ElementArea>& area, TextPage* page);

    void drawWord(const QPointer<ElementArea>& area, TextPage* page, bool traditionalForms, PainterService* painter);
    // The area of a reordered line (TextLine::reordered) at `point` (on the line's band), as getElementAreaAt
    // finds one.
    static QPointer<ElementArea> reorderedAreaAt(const TextLine& line, bool exact, const QPoint& point,
                                                 int32_t tolerance);
    // The end (an index into `areas`, a line's list) of the word read right to left that starts at `first`: the
    // areas from `first` on of characters standing right to left (ElementArea::rightToLeft: letters and marks of
    // scripts written right to left, the punctuation among and beside them) up to a blank, of one style, face
    // and link (the pieces TextPageService::packJoinedWords gives their joined width). first + 1 when the area at
    // `first` stands left to right or is a blank.
    std::size_t rightToLeftWordEnd(const std::vector<QPointer<ElementArea>>& areas, std::size_t first);
    // Draws the characters of areas[first, end) (a word read right to left) as one text, so that letters that
    // join are joined, in the room their areas take (the layout made it as wide as the word drawn); the toolkit's
    // text layout sets it right to left. Letters the page's marks colour otherwise are not drawn apart: the whole
    // word is drawn in each colour, cut to the room of the letters of that colour.
    void drawRightToLeftWord(const std::vector<QPointer<ElementArea>>& areas, std::size_t first, std::size_t end,
                             TextPage* page, PainterService* painter);

    // How far left of its area's left edge a word's glyph stands: the kerning the layout measured it after the
    // character before it with (0 or less), beside that character on the line.
    int32_t kerningBefore(const ElementArea& area) const;
    void drawImage(const ElementArea& area, const TextImageElement& image, PainterService* painter);
    // The text drawn for a word: its own, or its first traditional form when those are shown.
    std::string displayText(const ElementArea& area, const std::string& text);
    // The text of a word (UTF-8) as the painter takes it, converted once: the same few characters fill every page.
    // Valid until the next call.
    const QString& paintedText(const std::string& text);
    const PageStyle* theme() const;
    QColor textColor() const;
    // A book's own text colour as drawn on the theme's page: on a dark page (light theme text) a dark book colour
    // would be unreadable, so it gives way to the theme's text colour unless the text has a background of its own.
    QColor bookTextColor(const QColor& bookColour, bool ownBackground) const;

    // A spread laid out ahead, the record it shows and the settings it was laid out with.
    struct SpreadAhead
    {
        std::unique_ptr<TextPagePair> pair = std::make_unique<TextPagePair>();
        PageIndexRecord record;
        ReadAreaConfig settings;
        QString fontName;
        bool laidOut = false;
        bool left = false; // holds a spread no turn takes, still to be cleared
    };
    // What the shown spread was laid out for, and whether a turn may keep it as a spread ahead (not when
    // dropSpreadsAhead forgot the spreads ahead since it was laid out).
    struct ShownSpread
    {
        PageIndexRecord record;
        ReadAreaConfig settings;
        QString fontName;
        bool reusable = false;
    };
    // Marks the cached paragraphs `spread`'s pages point into as used now (TextParagraphServiceHandler::keep).
    void keepParagraphsOf(const TextPagePair& spread);
    // Whether `ahead` was laid out with the reader's present settings and font.
    bool laidOutWithPresentSettings(const SpreadAhead& ahead) const;
    // Lets the highlight store put its overlays on the shown spread's pages.
    void findOverlays(bool twoPages);
    // Takes the overlays off `spread`'s pages and the highlight marks off its areas, as a layout leaves them.
    static void clearOverlaysOf(TextPagePair& spread);
    // Draws the text of `spread` into a scratch picture, on the thread that paints only: the glyphs it needs are
    // loaded into that thread's glyph caches (ours and the toolkit's) before a turn shows it.
    void warmGlyphsOf(TextPagePair& spread);

    const bool debug = false;
    BookInfo* const bookInfo; // borrowed
    const std::unique_ptr<TextPagePair> pagePair;
    AbstractReadPaintService* const readService; // borrowed
    ConfigCoreService* const config; // borrowed
    const std::unique_ptr<TextSelection> selection;
    const std::unique_ptr<TextPageService> pageService;
    const std::unique_ptr<PixmapService> pixmapService;
    // The family the last word of the current paint pass was drawn in, and the style and face it is that of.
    const QTTextStyle* m_familyStyle = nullptr;
    bool m_familyLatin = false;
    bool m_familyCjk = false;
    bool m_hasFamily = false;
    // The theme's text colour as textColor() read it last, and its name then.
    mutable bool m_hasTextColour = false;
    mutable QString m_textColourName;
    mutable QColor m_textColour;
    QString m_family;
    // What the last word's style set the painter to, while it holds (valid): the adapter, its count of state changes
    // right after, and the word's style, link, face and whether it was a CJK character.
    struct AppliedWordStyle
    {
        bool valid = false;
        const PainterService* painter = nullptr;
        quint64 changes = 0;
        const QTTextStyle* style = nullptr;
        bool linked = false;
        bool latin = false;
        bool cjk = false;
    };
    AppliedWordStyle m_applied;
    // The height of the letters' middle above the baseline shapeMarkerTop() measured last, for its face and size.
    struct LetterMiddle
    {
        QString family;
        int32_t pixelSize = 0;
        bool ideographs = false;
        qreal height = 0;
    };
    LetterMiddle m_letterMiddle;
    // The pictures drawImage() drew, as it drew them (scaled to their area in device pixels, grey or not; a null
    // pixmap for one that could not be read), by picture, size, greyness and the stamp of the picture's file: a page
    // turned to again is drawn without reading or drawing its pictures anew. Bounded by their pixels' bytes
    // (kMaxPictureKiB), the pictures drawn longest ago dropped first.
    static constexpr int kMaxPictureKiB = 48 * 1024; // each open book has its own: ~9 pictures filling 1400x900
    QCache<QString, QPixmap> m_pictures;
    // The size and time of change ("size@ms") of each file drawImage() drew a picture of, as it found them last.
    QHash<QString, QString> m_fileStamps;
    // The texts paintedText() converted, by their UTF-8 (it forgets them all once it holds kMaxPaintedTexts).
    static constexpr std::size_t kMaxPaintedTexts = 8192;
    std::unordered_map<std::string, QString> m_paintedTexts;
    // Those of one character, by its code (forgotten all at once like the others).
    QHash<uint32_t, QString> m_paintedCharacters;
    // The widths of the right-to-left words drawn (drawRightToLeftWord), by font and text; forgotten all at once
    // like the painted texts.
    QHash<QFont, QHash<QString, int32_t>> m_rightToLeftWidths;
    std::size_t m_rightToLeftWidthCount = 0;
    // The glyphs of the characters painted, per font (interface thread).
    GlyphRunCache m_glyphs;
    // The spreads laid out ahead: [0] the one after the shown spread, [1] the one before it.
    std::array<SpreadAhead, 2> m_ahead;
    int32_t m_spreadsLaidOut = 0;
    ShownSpread m_shown;
    bool m_warming = false; // warmGlyphsOf is drawing: pictures are left out
    // What warmGlyphsOf draws into: one pixel of the format pages are painted in (the glyphs are cached whatever
    // the picture's size).
    QImage m_scratch;
    bool m_warmingTextAhead = false; // the engine hands the text it paginates ahead to us
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_PAGEPAINTSERVICE_H
