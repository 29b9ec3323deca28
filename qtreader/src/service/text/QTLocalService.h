#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_QTLOCALSERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_QTLOCALSERVICE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <QString>

#include "engine/formats/client/LocalService.h"
#include "qtreader/src/service/text/TextWidthCache.h"

class ParseFinishData;
class TextAheadQueue;

// The engine's platform services on the reader side: image sizes decoded by the toolkit, and text widths in the
// reader's fonts, the same widths the page layout uses (TextWidthCache).
//
// measureText receives the style's CSS font-family text; it measures in the family that text stands for in the
// run's weight and style (BookFontService::fontFamilyOf: the first name of the list that the book embeds, that
// names a generic family or that this machine has), or in the reader's configured font when the style names
// none it can draw: the family the page layout measures and paints in.
//
// Thread-safety: the engine makes one object per pagination direction and calls each from one thread at a time;
// the objects of both directions share the width cache, which is safe for that. Needs a QGuiApplication.
// Ownership: the engine owns each object. The cache and the parse results are borrowed and must outlive it.
class QTLocalService : public LocalService
{
public:
    // `widths`: the open book's width cache. `parseResults`: the open book's parse results, for the families its
    // embedded fonts were registered under (may be null: CSS names are then used as they are). `defaultFamily`:
    // the configured reading font (empty: the application font). `textAhead`: where the text about to be paginated
    // goes for the painting to get ready (may be null: nowhere).
    QTLocalService(TextWidthCache* widths, ParseFinishData* parseResults, const QString& defaultFamily,
                   TextAheadQueue* textAhead = nullptr);
    ~QTLocalService() override;

    // The pixel size of an image member of the book's archive, read from its header where the toolkit can,
    // from the whole member otherwise; none when the member cannot be read or is no picture the toolkit reads.
    std::optional<ImageSize> getImageSize(const BookInfo& book, const std::string& archivePath,
                                          const std::string& memberPath) override;
    // The width of `text` (UTF-8) at `fontSize` pixels in the family `fontFamily` (CSS text, UTF-8) stands for,
    // bold and italic as asked. A size below 1 is logged ("QTLocalService::measureText fontSize : " and the size)
    // and measured anyway.
    // `latinFace`: in the Latin partner of that family (TextWidthCache::latinPartnerOf).
    int32_t measureText(int32_t fontSize, const std::string& text, const std::string& fontFamily, bool bold = false,
                        bool italic = false, bool latinFace = false) override;
    // The same font; the width of the pair less that of `previous` (TextWidthCache::textWidthAfter).
    int32_t measureTextAfter(int32_t fontSize, const std::string& previous, const std::string& text,
                             const std::string& fontFamily, bool bold = false, bool italic = false,
                             bool latinFace = false) override;
    // 20, whatever the engine asks.
    int32_t reserved3() override { return 20; }
    // false for any two texts.
    bool reserved4(const std::string&, const std::string&) override { return false; }
    // Nothing: the widths are safe for both threads either way.
    void setMultiThreadMode(bool) override { }
    // While the queue given wants characters (TextAheadQueue::wanted).
    bool wantsTextAhead() override;
    // Hands the text to the queue in the family the CSS family stands for (as measureText finds it; empty: the
    // reader's font).
    void textAhead(int32_t fontSize, const std::string& text, const std::string& fontFamily, bool bold,
                   bool italic) override;

private:
    // The font of a measuring: that of a recent one of the same size, CSS family, family it stands for and face.
    TextWidthCache::Font* fontOf(int32_t fontSize, const std::string& fontFamily, bool bold, bool italic, bool latin);

    TextWidthCache* const m_widths;
    ParseFinishData* const m_parseResults;
    const QString m_defaultFamily;
    TextAheadQueue* const m_textAhead; // borrowed; may be null
    // The fonts of the last few styles measured: the engine measures runs of characters in one style, and a page of
    // formulas or notes goes back and forth between a few. Only the thread that calls this object touches them.
    struct RecentFont
    {
        int32_t size = 0;
        std::string cssFamily;
        bool bold = false;
        bool italic = false;
        QString family; // the family the CSS family stands for
        TextWidthCache::Font* font = nullptr;
        TextWidthCache::Font* latinFont = nullptr; // its Latin partner's, made on first use
    };
    static constexpr std::size_t kRecentFonts = 4;
    std::array<RecentFont, kRecentFonts> m_recent;
    std::size_t m_recentCount = 0; // places of m_recent in use
    std::size_t m_latest = 0; // the place of the style measured last
    std::size_t m_nextPlace = 0; // the place a new style takes once all are in use
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_QTLOCALSERVICE_H
