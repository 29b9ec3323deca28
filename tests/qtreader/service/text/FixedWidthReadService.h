#ifndef READCORE_TESTS_QTREADER_SERVICE_TEXT_FIXEDWIDTHREADSERVICE_H
#define READCORE_TESTS_QTREADER_SERVICE_TEXT_FIXEDWIDTHREADSERVICE_H

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <QString>

#include "qtreader/src/service/text/AbstractReadService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/TextPagePair.h"

class ConfigCoreService;
class QSettings;
class TextParagraphServiceHandler;

// A reading service for the layout tests: every UTF-16 unit of a measured text is `charWidth` pixels wide,
// whatever the size and family; font sizes and families follow the reading core's rules; paragraphs come from
// an attached paginated book through a real paragraph cache; the spread and the reader configuration are real.
// Operations the layout never calls do nothing. It records what it measured.
//
//     QSettings settings(folder.filePath("ReaderConfig.ini"), QSettings::IniFormat);
//     FixedWidthReadService service(&settings, 10);
//     service.config().setReaderAreaSize(QSize(320, 400));   // readWidth 200
//     service.attachBook(&results, &builder);
class FixedWidthReadService : public AbstractReadService
{
public:
    struct Measured
    {
        int32_t pixelSize;
        QString text;
        QString family;
        bool bold;
        bool italic;
    };

    // `settings` ("ReaderConfig.ini") is borrowed; the configuration is loaded from it.
    FixedWidthReadService(QSettings* settings, int32_t charWidth);
    ~FixedWidthReadService() override;

    ConfigCoreService& config() { return *m_config; }
    // Paragraphs are decoded from `results` and `builder` (borrowed) from now on; the cache starts empty.
    void attachBook(ParseFinishData* results, ParagraphBuilder* builder);
    const std::vector<Measured>& measured() const { return m_measured; }
    // getTextParagraphService and buildTextParagraphService answer null for this paragraph until the next
    // attachBook, as for a paragraph that cannot be built.
    void refuseParagraph(int32_t block, int32_t paragraph) { m_refused.emplace_back(block, paragraph); }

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
    bool isParseFinished() override { return false; }
    void setUserSelectedCatalog(bool) override { }
    PageIndexRecord* getPageIndexRecord() override { return &m_record; }
    TextPagePair* getTextPagePair() override { return &m_pair; }
    void preparePageByPageIndex() override { }
    void nextPageAndPrepare() override { }
    void previousPageAndPrepare() override { }
    bool handlePreviousPageIndex() override { return false; }
    bool setPageIndex(const PageAddress&) override { return false; }
    bool handleNextPageIndex() override { return false; }
    void savePositionAndPrepareData(const PageAddress&) override { }
    bool entryPageByNumber(int64_t) override { return false; }
    bool entryPageByPageIndex(int32_t) override { return false; }
    QPointer<ElementArea> getElementAreaAt(bool, const QPoint&) override { return nullptr; }
    bool startSelection(const QPointer<ElementArea>&) override { return true; }
    ReaderHandler* getReaderHandler() override { return nullptr; }
    ConfigCoreService* getConfigCoreService() override { return m_config.get(); }
    HandleHyperlinkService* getHyperlinkService() override { return nullptr; }
    BookResourceReader* getBookResourceReader() override { return nullptr; }
    QPointer<ElementArea> getStressStartArea(const QPointer<Stress>&) override { return nullptr; }
    QPointer<ElementArea> getStressEndArea(const QPointer<Stress>&) override { return nullptr; }
    bool isSelectionActive() override { return false; }
    TextSelection* getTextSelection() override { return nullptr; }
    QString getSelectedText() override { return QString(); }
    void removeSelectionFromPages() override { }
    QString getStressColor(const QPointer<Stress>&, bool) override { return QString(); }
    void repaint() override { }
    void emptyOperation(QPointer<QObject>) override { }
    QThreadPool* getReaderValue() override { return nullptr; }
    StressServiceImpl* getStressService() override { return nullptr; }
    // charWidth per UTF-16 unit.
    int32_t getTextWidth(int32_t pixelSize, const QString& text, const QString& family, bool bold = false,
                         bool italic = false) override;
    // The style's font size in pixels; the configured text size without a style or below 1.
    int32_t getFontPixelSize(const QPointer<QTTextStyle>& style) override;
    // The first name of the style's font family; empty without one.
    QString getFontFamily(const QPointer<QTTextStyle>& style) override;
    ReaderAccountInfo* getReaderAccountInfo() override { return nullptr; }
    CharData* getDefaultCharEntry() override { return nullptr; }
    bool isTraditional() override { return false; }
    void setTraditional(bool) override { }

private:
    bool isRefused(const Position& position) const;

    const int32_t m_charWidth;
    const std::unique_ptr<ConfigCoreService> m_config;
    ParseFinishData* m_results = nullptr;
    ParagraphBuilder* m_builder = nullptr;
    std::unique_ptr<TextParagraphServiceHandler> m_handler;
    PageIndexRecord m_record;
    TextPagePair m_pair;
    std::vector<Measured> m_measured;
    std::vector<std::pair<int32_t, int32_t>> m_refused;
};

#endif // READCORE_TESTS_QTREADER_SERVICE_TEXT_FIXEDWIDTHREADSERVICE_H
