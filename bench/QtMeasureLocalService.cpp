#include "bench/QtMeasureLocalService.h"

#include <atomic>
#include <mutex>

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QImageReader>
#include <QString>

#include "engine/formats/images/ResourceDataService.h"

namespace {

// The widths measured in this process, by (pixel size, family), then by character; emptied when book fonts are
// registered (the generation counts those moments).
struct SharedWidths
{
    std::mutex mutex;
    std::map<std::pair<int32_t, std::string>, std::unordered_map<uint32_t, int32_t>> fonts;
};

SharedWidths& sharedWidths()
{
    static SharedWidths* const widths = new SharedWidths();
    return *widths;
}

std::atomic<uint64_t> s_fontGeneration {0};

} // namespace

QtMeasureLocalService::QtMeasureLocalService(MeasureHook onMeasure)
    : m_onMeasure(std::move(onMeasure))
{ }

QtMeasureLocalService::~QtMeasureLocalService() = default;

std::optional<ImageSize> QtMeasureLocalService::getImageSize(const BookInfo& book, const std::string& archivePath,
                                                             const std::string& memberPath)
{
    // The size stands in the image's first bytes (a JPEG's frame header follows its application segments, which
    // are mostly short): a few KiB are inflated first, more only when they do not hold the size, the whole member
    // last.
    constexpr int32_t kHeadSizes[] = {16 * 1024, 64 * 1024};
    ResourceDataService resources(book);
    const auto sizeOf = [](const char* bytes, int32_t size) -> std::optional<ImageSize> {
        QByteArray data = QByteArray::fromRawData(bytes, size);
        QBuffer buffer(&data);
        QImageReader reader(&buffer);
        const QSize imageSize = reader.size();
        if (!imageSize.isValid()) {
            return std::nullopt;
        }
        return ImageSize {imageSize.width(), imageSize.height()};
    };
    for (const int32_t headSize : kHeadSizes) {
        int32_t read = 0;
        const std::unique_ptr<char[]> head = resources.getData1(headSize, archivePath, memberPath, &read);
        if (!head || read <= 0) {
            return std::nullopt;
        }
        if (const std::optional<ImageSize> size = sizeOf(head.get(), read)) {
            return size;
        }
        if (read < headSize) {
            return std::nullopt; // that was the whole image
        }
    }
    int32_t size = 0;
    const std::unique_ptr<char[]> bytes = resources.getData2(&size, archivePath, memberPath);
    return bytes && size > 0 ? sizeOf(bytes.get(), size) : std::nullopt;
}

void QtMeasureLocalService::fontsChanged()
{
    SharedWidths& shared = sharedWidths();
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.fonts.clear();
    s_fontGeneration.fetch_add(1);
}

QtMeasureLocalService::Font& QtMeasureLocalService::fontFor(int32_t fontSize, const std::string& fontFamily)
{
    const uint64_t generation = s_fontGeneration.load(std::memory_order_relaxed);
    if (generation != m_fontGeneration) {
        // Fonts and widths from before the registration may no longer be the family's.
        m_fonts.clear();
        m_lastFont = nullptr;
        m_fontGeneration = generation;
    }
    if (m_lastFont != nullptr && fontSize == m_lastSize && fontFamily == m_lastFamily) {
        return *m_lastFont;
    }
    std::unique_ptr<Font>& font = m_fonts[{fontSize, fontFamily}];
    if (!font) {
        QFont qfont;
        if (!fontFamily.empty()) {
            qfont.setFamily(QString::fromStdString(fontFamily));
        }
        qfont.setPixelSize(fontSize > 0 ? fontSize : 1);
        font = std::make_unique<Font>(qfont);
    }
    m_lastSize = fontSize;
    m_lastFamily = fontFamily;
    m_lastFont = font.get();
    return *font;
}

int32_t QtMeasureLocalService::sharedWidth(int32_t fontSize, const std::string& fontFamily, Font& font, uint32_t key,
                                           const std::string& text)
{
    SharedWidths& shared = sharedWidths();
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        const auto byFont = shared.fonts.find({fontSize, fontFamily});
        if (byFont != shared.fonts.end()) {
            const auto known = byFont->second.find(key);
            if (known != byFont->second.end()) {
                return known->second;
            }
        }
    }
    if (!font.metrics) {
        font.metrics = std::make_unique<QFontMetrics>(font.font);
    }
    // One ASCII byte is measured as a character, anything else as a string (the two differ for control
    // characters).
    const bool ascii = text.size() == 1 && static_cast<unsigned char>(text[0]) < 128;
    const int32_t width = ascii
        ? font.metrics->horizontalAdvance(QLatin1Char(text[0]))
        : font.metrics->horizontalAdvance(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    std::lock_guard<std::mutex> lock(shared.mutex);
    // A width measured while book fonts were being registered may be the old font's: it is not shared.
    if (s_fontGeneration.load() == m_fontGeneration) {
        shared.fonts[{fontSize, fontFamily}].emplace(key, width);
    }
    return width;
}

int32_t QtMeasureLocalService::measureText(int32_t fontSize, const std::string& text, const std::string& fontFamily)
{
    ++m_measured;
    if (m_onMeasure) {
        m_onMeasure(m_measured);
    }
    // Most calls: an ASCII character of the font of the last call, measured before.
    if (text.size() == 1 && m_lastFont != nullptr && fontSize == m_lastSize
        && s_fontGeneration.load(std::memory_order_relaxed) == m_fontGeneration && fontFamily == m_lastFamily) {
        const auto byte = static_cast<unsigned char>(text[0]);
        if (byte < 128 && m_lastFont->ascii[byte] >= 0) {
            return m_lastFont->ascii[byte];
        }
    }
    Font& font = fontFor(fontSize, fontFamily);
    if (text.size() > 4) {
        if (!font.metrics) {
            font.metrics = std::make_unique<QFontMetrics>(font.font);
        }
        return font.metrics->horizontalAdvance(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    }
    uint32_t key = 0;
    for (const char byte : text) {
        key = (key << 8) | static_cast<unsigned char>(byte);
    }
    if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 128) {
        int32_t& width = font.ascii[static_cast<unsigned char>(text[0])];
        if (width < 0) {
            width = sharedWidth(fontSize, fontFamily, font, key, text);
        }
        return width;
    }
    const auto known = font.widths.find(key);
    if (known != font.widths.end()) {
        return known->second;
    }
    const int32_t width = sharedWidth(fontSize, fontFamily, font, key, text);
    font.widths.emplace(key, width);
    return width;
}
