#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_ABSTRACTREADPAINTSERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_ABSTRACTREADPAINTSERVICE_H

#include <cstdint>
#include <vector>

#include <QPointer>
#include <QRect>
#include <QString>
#include <QVector>

#include "qtreader/src/service/text/AbstractReadService.h"
#include "qtreader/src/service/text/AbstractTextStressBase.h"
#include "qtreader/src/service/text/Stress.h"

class PainterService;
class TextPage;

// The reading core of one open EPUB or TXT book, as far as it is common to every reading core: here, the
// painting of the overlays of a page (highlights, notes, bookmarks, translation marks, search hits, the sentence
// read aloud and the selection) in the current theme, and the palette colours of records.
//
// Kinds of records and what they paint (fills lie under the words, at alpha 180):
//   -1 selection, 3 background, 5 note, 11, 13 read aloud: a filled rectangle (5 adds the note icon);
//   4, 7, 8: the fill is set, nothing is drawn;  12 search hit: a fill and a label with the keyword;
//   2 underline, 51 underline with a note: a line 2 px below each rectangle (51 adds the note icon);
//   10 wave, 52 wave with a note: arcs below each rectangle (52 adds the note icon);
//   6 translation: a dotted base line and the translation above;  1 bookmark: the bookmark icon in the top band.
//
// The theme comes from the reading area (ReaderHandler::pageStyle), the text size and font from the reader
// configuration. Coordinates are pixels of the reading area; a right page is painted one screenWidth to the right.
// Thread-safety: the interface thread, inside the paint pass, under the reading core's lock.
class AbstractReadPaintService : public AbstractReadService
{
    Q_OBJECT
public:
    explicit AbstractReadPaintService(QObject* parent = nullptr);
    ~AbstractReadPaintService() override;

    // Paints the overlays of `stresses` (normally the page's own list) over `page`, whose left edge is at `x0`,
    // in list order. An entry that is gone, has no record, or cannot be placed on the page (a bookmark whose start
    // is not on the spread, an overlay without a start or an end) is skipped; the others are still painted.
    void paintStresses(PainterService* painter, TextPage* page, int32_t x0,
                       const std::vector<QPointer<AbstractTextStressBase>>& stresses);
    // Draws the shapes of one overlay's `rectangles` (one per line) and its note icon, with the pen and brush
    // paintStresses set for the record's kind.
    void drawStress(const QVector<QRect>& rectangles, const QPointer<Stress>& stress, PainterService* painter);

    // Entry i of the theme's highlight palette (`highlightPalette`) or of its alternate palette, i being the
    // record's `background` read as a decimal integer; entry 0 when that is not a valid index (or there is no
    // record). Empty without a theme or with an empty palette.
    QString getStressColor(const QPointer<Stress>& stress, bool highlightPalette) override;

    // Icons of the overlays, in the application's resources.
    static QString bookmarkIconPath(bool greyImages);
    // The note icon of theme `key` ("1" to "4").
    static QString noteIconPath(const QString& key);
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_ABSTRACTREADPAINTSERVICE_H
