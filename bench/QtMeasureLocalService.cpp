#include "bench/QtMeasureLocalService.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QImageReader>
#include <QString>

#include "engine/formats/images/ResourceDataService.h"

QtMeasureLocalService::QtMeasureLocalService(MeasureHook onMeasure)
    : m_onMeasure(std::move(onMeasure))
{ }

QtMeasureLocalService::~QtMeasureLocalService() = default;

std::optional<ImageSize> QtMeasureLocalService::getImageSize(const BookInfo& book, const std::string& archivePath,
                                                             const std::string& memberPath)
{
    // The size stands in the image's first bytes; the whole member is read only when they do not hold it.
    constexpr int32_t kHeadBytes = 64 * 1024;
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
    int32_t read = 0;
    const std::unique_ptr<char[]> head = resources.getData1(kHeadBytes, archivePath, memberPath, &read);
    if (!head || read <= 0) {
        return std::nullopt;
    }
    if (const std::optional<ImageSize> size = sizeOf(head.get(), read)) {
        return size;
    }
    if (read < kHeadBytes) {
        return std::nullopt; // that was the whole image
    }
    int32_t size = 0;
    const std::unique_ptr<char[]> bytes = resources.getData2(&size, archivePath, memberPath);
    return bytes && size > 0 ? sizeOf(bytes.get(), size) : std::nullopt;
}

QtMeasureLocalService::Font& QtMeasureLocalService::fontFor(int32_t fontSize, const std::string& fontFamily)
{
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

int32_t QtMeasureLocalService::measureText(int32_t fontSize, const std::string& text, const std::string& fontFamily)
{
    ++m_measured;
    if (m_onMeasure) {
        m_onMeasure(m_measured);
    }
    Font& font = fontFor(fontSize, fontFamily);
    if (text.size() > 4) {
        return font.metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    }
    if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 128) {
        int32_t& width = font.ascii[static_cast<unsigned char>(text[0])];
        if (width < 0) {
            width = font.metrics.horizontalAdvance(QLatin1Char(text[0]));
        }
        return width;
    }
    uint32_t key = 0;
    for (const char byte : text) {
        key = (key << 8) | static_cast<unsigned char>(byte);
    }
    const auto known = font.widths.find(key);
    if (known != font.widths.end()) {
        return known->second;
    }
    const int32_t width = font.metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    font.widths.emplace(key, width);
    return width;
}
