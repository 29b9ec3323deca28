#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_ABSTRACTPAGEPAINTSERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_ABSTRACTPAGEPAINTSERVICE_H

#include <cstdint>
#include <vector>

#include <QObject>
#include <QPoint>
#include <QPointer>

#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/text/AbstractTextStressBase.h"
#include "qtreader/src/service/text/ElementArea.h"
#include "qtreader/src/service/text/TextLine.h"

class PainterService;
class TextPage;
class TextPagePair;
class TextParagraphService;
class TextSelection;

// What the reading service asks of the page painting: lay out the spread of the current page index, paint the
// text of its pages, find the element under a point, and keep the text selection. PagePaintService implements
// it; see there for the details, the units and the thread-safety.
class AbstractPagePaintService : public QObject
{
    Q_OBJECT
public:
    explicit AbstractPagePaintService(QObject* parent = nullptr);
    ~AbstractPagePaintService() override;

    virtual void drawLineBackgrounds(TextPage* page, PainterService* painter) = 0;
    virtual void drawTextLine(TextPage* page, const QPointer<TextLine>& line, int32_t lineCount,
                              PainterService* painter)
        = 0;
    virtual void drawTextLines(TextPage* page, int32_t unused, PainterService* painter) = 0;
    virtual void applyWordStyle(const QPointer<ElementArea>& area, TextPage* page, PainterService* painter) = 0;
    virtual void drawPageNumber(int32_t x, int32_t y, int32_t currentPage, int32_t totalPages, PainterService* painter)
        = 0;
    virtual void preparePageByPageIndex() = 0;
    virtual TextPagePair* getTextPagePair() = 0;
    virtual TextParagraphService* getTextParagraphService(const Position& position) = 0;
    virtual QPointer<ElementArea> getElementAreaAt(bool exact, const QPoint& point) = 0;
    virtual bool startSelection(const QPointer<ElementArea>& area) = 0;
    virtual void setSelectionAnchor(const QPointer<ElementArea>& area) = 0;
    virtual TextSelection* getTextSelection() = 0;
    virtual void removeSelectionFromPages() = 0;
    virtual void addSelectionToPage(TextPage* page, std::vector<QPointer<AbstractTextStressBase>>* stresses) = 0;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_ABSTRACTPAGEPAINTSERVICE_H
