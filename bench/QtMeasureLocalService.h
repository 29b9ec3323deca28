#ifndef READCORE_BENCH_QTMEASURELOCALSERVICE_H
#define READCORE_BENCH_QTMEASURELOCALSERVICE_H

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include <QFontMetrics>

#include "engine/formats/client/LocalService.h"

// The benchmark's LocalService: text widths from Qt's font metrics (the platform's real fonts, offscreen),
// image sizes from the image headers through QImageReader. One object per pagination direction.
//
// Widths are kept: the engine asks for one character at a time, and shaping each one again through Qt costs far
// more than the rest of the layout. Every object keeps the widths it used, per (pixel size, family), in front of a
// process-wide table that all objects share, so that a new opening, or a pagination thread that Qt has not yet
// loaded a font for, measures a character only once per process. The widths of a family can change when a book
// registers a font under its name: fontsChanged() forgets every width measured before.
//
// `onMeasure`, when set, runs at every measured character with the number of characters this object has
// measured so far.
// Thread-safety: each object is used by one thread at a time (the engine's contract); the shared table takes
// its own lock; measured() may be read once the parse that used the object has returned.
class QtMeasureLocalService : public LocalService
{
public:
    using MeasureHook = std::function<void(int64_t)>;

    explicit QtMeasureLocalService(MeasureHook onMeasure);
    ~QtMeasureLocalService() override;

    std::optional<ImageSize> getImageSize(const BookInfo& book, const std::string& archivePath,
                                          const std::string& memberPath) override;
    int32_t measureText(int32_t fontSize, const std::string& text, const std::string& fontFamily) override;
    int32_t reserved3() override { return 20; }
    bool reserved4(const std::string&, const std::string&) override { return false; }
    void setMultiThreadMode(bool) override { }

    // Characters measured so far.
    int64_t measured() const { return m_measured; }

    // Book fonts were registered: widths measured before may belong to another font of the same family name.
    static void fontsChanged();

private:
    // One font: the widths this object used in it, by the character's UTF-8 bytes packed into a number, and its
    // metrics once a width had to be measured.
    struct Font
    {
        explicit Font(const QFont& font)
            : font(font)
        {
            ascii.fill(-1);
        }
        QFont font;
        std::unique_ptr<QFontMetrics> metrics;
        std::array<int32_t, 128> ascii; // -1: not known yet
        std::unordered_map<uint32_t, int32_t> widths;
    };

    Font& fontFor(int32_t fontSize, const std::string& fontFamily);
    // The width of `text` in `font`: from the shared table, else measured and added to it.
    int32_t sharedWidth(int32_t fontSize, const std::string& fontFamily, Font& font, uint32_t key,
                        const std::string& text);

    const MeasureHook m_onMeasure;
    int64_t m_measured = 0;
    uint64_t m_fontGeneration = 0; // of the widths this object keeps
    std::map<std::pair<int32_t, std::string>, std::unique_ptr<Font>> m_fonts;
    // The font of the last call: the engine measures runs of characters in one font.
    int32_t m_lastSize = -1;
    std::string m_lastFamily;
    Font* m_lastFont = nullptr;
};

#endif // READCORE_BENCH_QTMEASURELOCALSERVICE_H
