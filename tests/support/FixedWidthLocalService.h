#ifndef READCORE_TESTS_SUPPORT_FIXEDWIDTHLOCALSERVICE_H
#define READCORE_TESTS_SUPPORT_FIXEDWIDTHLOCALSERVICE_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/formats/client/LocalService.h"
#include "engine/foundation/base/Mutex.h"

// A LocalService for engine tests: every measured character is equally wide, and image sizes come from a table
// the test fills. It records the calls it gets. Thread-safe.
class FixedWidthLocalService : public LocalService
{
public:
    // `width` >= 0: every character measures `width` pixels; -1: half the font size.
    explicit FixedWidthLocalService(int32_t width = -1);

    // The size getImageSize answers for `memberPath` (any archive).
    void setImageSize(const std::string& memberPath, const ImageSize& size);
    // From now on a character measured bold is `boldExtra` pixels wider, one measured italic `italicExtra` wider.
    void widenFaces(int32_t boldExtra, int32_t italicExtra);

    std::optional<ImageSize> getImageSize(const BookInfo& book, const std::string& archivePath,
                                          const std::string& memberPath) override;
    int32_t measureText(int32_t fontSize, const std::string& text, const std::string& fontFamily, bool bold = false,
                        bool italic = false, bool latinFace = false) override;
    int32_t reserved3() override { return 20; }
    bool reserved4(const std::string&, const std::string&) override { return false; }
    void setMultiThreadMode(bool on) override;

    // What was measured, in call order (the characters), and the multi-thread mode calls.
    std::vector<std::string> measuredTexts() const;
    std::vector<bool> multiThreadModes() const;
    std::vector<std::string> imageSizeRequests() const;

private:
    const int32_t m_width;
    mutable Mutex m_mutex;
    std::map<std::string, ImageSize> m_imageSizes GUARDED_BY(m_mutex);
    int32_t m_boldExtra GUARDED_BY(m_mutex) = 0;
    int32_t m_italicExtra GUARDED_BY(m_mutex) = 0;
    std::vector<std::string> m_measured GUARDED_BY(m_mutex);
    std::vector<bool> m_modes GUARDED_BY(m_mutex);
    std::vector<std::string> m_imageRequests GUARDED_BY(m_mutex);
};

#endif // READCORE_TESTS_SUPPORT_FIXEDWIDTHLOCALSERVICE_H
