#ifndef READCORE_TESTS_QTREADER_SERVICE_TEXT_PAINTINGREADSERVICE_H
#define READCORE_TESTS_QTREADER_SERVICE_TEXT_PAINTINGREADSERVICE_H

#include <cstdint>
#include <memory>
#include <string>

#include <QString>

#include "qtreader/src/chars/CharData.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/ReaderAccountInfo.h"
#include "tests/support/RecordingReaderHandler.h"

class BookResourceReader;
class ConfigCoreService;
class StressServiceImpl;
struct BookInfo;
class PagePaintService;
class QSettings;
class TextParagraphServiceHandler;
class TextWidthCache;

// A reading core for the painting tests: the overlay painting of the reading core, a real page painting service
// with its spread and selection, a real reader configuration, the recording reading area, text measured in real
// fonts, and (when attached) the paragraphs of a paginated book, the pictures of its archive and a highlight store.
// Operations the painting never calls do nothing.
//
//     QSettings settings(folder.filePath("ReaderConfig.ini"), QSettings::IniFormat);
//     PaintingReadService service(&settings);
//     service.config().setReaderAreaSize(QSize(400, 600));
//     service.handler().useStyle("4");
class PaintingReadService : public AbstractReadPaintService
{
public:
    // `settings` ("ReaderConfig.ini") is borrowed; the configuration is loaded from it.
    explicit PaintingReadService(QSettings* settings);
    ~PaintingReadService() override;

    ConfigCoreService& config() { return *m_config; }
    RecordingReaderHandler& handler() { return m_handler; }
    PagePaintService& pagePaint() { return *m_pagePaint; }
    // The widths text is measured with; the engine's pagination may share them.
    TextWidthCache& widths() { return *m_usedWidths; }
    // From now on text is measured with `widths` (borrowed; it must outlive the service's use of it) instead of the
    // service's own cache: the widths a book kept for several cases was paginated with.
    void useWidths(TextWidthCache* widths) { m_usedWidths = widths; }
    // From now on a real highlight store of `book` (borrowed) for the user "7" puts its marks on every prepared
    // spread. REQUIRES: the reader database path is set.
    StressServiceImpl& useStore(const BookInfo* book);
    // Paragraphs come from `results` and `builder` (borrowed; null detaches) and pictures from `bookPath`'s
    // archive from now on; the cache starts empty.
    void attachBook(ParseFinishData* results, ParagraphBuilder* builder, const std::string& bookPath);

    void createParagraphBuilder() override { }
    ParagraphBuilder* getParagraphBuilder() override { return m_builder; }
    ParseFinishData* getParseFinishData() override { return m_results; }
    void paintPage(PainterService*, int32_t) override { }
    void setSelecting(bool) override { }
    void keyPressEvent(QKeyEvent*) override { }
    void keyReleaseEvent(QKeyEvent*) override { }
    void mousePressEvent(int32_t, int32_t, const QString&) override { }
    void copySelection(int32_t, int32_t) override { }
    void mouseMoveEvent(int32_t, int32_t) override { }
    void reservedPointerOperation1(int32_t, int32_t) override { }
    void reservedPointerOperation2(int32_t, int32_t) override { }
    void mouseReleaseEvent(int32_t, int32_t) override { }
    void mouseDoubleClickEvent(int32_t, int32_t) override { }
    void rightPressEvent(int32_t, int32_t) override { }
    void previousPage() override { }
    void nextPage() override { }
    void clearParagraphCache() override;
    std::unique_ptr<TextParagraphService> buildTextParagraphService(const Position& position) override;
    TextParagraphService* getTextParagraphService(const Position& position) override;
    void setParseFinished(bool) override { }
    bool isParseFinished() override { return true; }
    void setUserSelectedCatalog(bool) override { }
    PageIndexRecord* getPageIndexRecord() override { return &m_record; }
    TextPagePair* getTextPagePair() override;
    void preparePageByPageIndex() override;
    void nextPageAndPrepare() override { }
    void previousPageAndPrepare() override { }
    bool handlePreviousPageIndex() override { return false; }
    bool setPageIndex(const PageAddress&) override { return false; }
    bool handleNextPageIndex() override { return false; }
    void savePositionAndPrepareData(const PageAddress&) override { }
    bool entryPageByNumber(int64_t) override { return false; }
    bool entryPageByPageIndex(int32_t) override { return false; }
    QPointer<ElementArea> getElementAreaAt(bool exact, const QPoint& point) override;
    bool startSelection(const QPointer<ElementArea>& area) override;
    ReaderHandler* getReaderHandler() override { return &m_handler; }
    ConfigCoreService* getConfigCoreService() override { return m_config.get(); }
    HandleHyperlinkService* getHyperlinkService() override { return nullptr; }
    BookResourceReader* getBookResourceReader() override { return m_resources.get(); }
    QPointer<ElementArea> getStressStartArea(const QPointer<Stress>&) override { return nullptr; }
    QPointer<ElementArea> getStressEndArea(const QPointer<Stress>&) override { return nullptr; }
    bool isSelectionActive() override { return false; }
    TextSelection* getTextSelection() override;
    QString getSelectedText() override { return QString(); }
    void removeSelectionFromPages() override;
    void repaint() override { }
    void emptyOperation(QPointer<QObject>) override { }
    QThreadPool* getReaderValue() override { return nullptr; }
    StressServiceImpl* getStressService() override { return m_store.get(); }
    // The width in the real font (the reader's font when `family` is empty), as the reading core measures.
    int32_t getTextWidth(int32_t pixelSize, const QString& text, const QString& family, bool bold = false,
                         bool italic = false) override;
    // The same font: after `previous`, with the kerning between the two.
    int32_t getTextWidthAfter(int32_t pixelSize, const QString& previous, const QString& text, const QString& family,
                              bool bold = false, bool italic = false) override;
    TextWidthCache* getWidthCache() override { return m_usedWidths; }
    int32_t getFontPixelSize(const QPointer<QTTextStyle>& style) override;
    // The family the style's font family stands for, as the reader resolves it (the attached book's embedded
    // faces included); empty for the reader's font.
    QString getFontFamily(const QPointer<QTTextStyle>& style) override;
    ReaderAccountInfo* getReaderAccountInfo() override { return &m_account; }
    CharData* getDefaultCharEntry() override { return &m_defaultCharEntry; }
    bool isTraditional() override { return m_traditional; }
    void setTraditional(bool traditional) override { m_traditional = traditional; }

private:
    const std::unique_ptr<ConfigCoreService> m_config;
    RecordingReaderHandler m_handler;
    const std::unique_ptr<TextWidthCache> m_widths;
    TextWidthCache* m_usedWidths; // m_widths unless useWidths() gave another
    std::unique_ptr<PagePaintService> m_pagePaint;
    ParseFinishData* m_results = nullptr;
    ParagraphBuilder* m_builder = nullptr;
    std::unique_ptr<TextParagraphServiceHandler> m_paragraphs;
    std::unique_ptr<BookResourceReader> m_resources;
    PageIndexRecord m_record;
    ReaderAccountInfo m_account;
    std::unique_ptr<StressServiceImpl> m_store;
    CharData m_defaultCharEntry;
    bool m_traditional = false;
};

#endif // READCORE_TESTS_QTREADER_SERVICE_TEXT_PAINTINGREADSERVICE_H
