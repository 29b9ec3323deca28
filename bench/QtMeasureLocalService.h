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
// image sizes from the image headers through QImageReader. One object per pagination direction; it keeps one
// QFontMetrics per (pixel size, family) it was asked for, and the width of every character it measured in it:
// the engine asks for one character at a time, and shaping each one again costs far more than the rest of the
// layout. `onMeasure`, when set, runs at every measured character with the number of characters this object has
// measured so far.
// Thread-safety: each object is used by one thread at a time (the engine's contract); measured() may be read
// once the parse that used the object has returned.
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

private:
    // One font: its metrics and the widths measured in it, by the character's UTF-8 bytes packed into a number.
    struct Font
    {
        explicit Font(const QFont& font)
            : metrics(font)
        {
            ascii.fill(-1);
        }
        QFontMetrics metrics;
        std::array<int32_t, 128> ascii; // -1: not measured yet
        std::unordered_map<uint32_t, int32_t> widths;
    };

    Font& fontFor(int32_t fontSize, const std::string& fontFamily);

    const MeasureHook m_onMeasure;
    int64_t m_measured = 0;
    std::map<std::pair<int32_t, std::string>, std::unique_ptr<Font>> m_fonts;
    // The font of the last call: the engine measures runs of characters in one font.
    int32_t m_lastSize = -1;
    std::string m_lastFamily;
    Font* m_lastFont = nullptr;
};

#endif // READCORE_BENCH_QTMEASURELOCALSERVICE_H
