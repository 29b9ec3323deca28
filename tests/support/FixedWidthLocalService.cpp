/*
 * Answers measurement and image-size queries from fixed rules and a table the test fills, and
 * appends every query to a log. One mutex guards the table, the face extras and the logs, so the
 * accessors return copies that are consistent from any thread.
 */
#include "tests/support/FixedWidthLocalService.h"

#include "engine/foundation/base/MutexLock.h"

FixedWidthLocalService::FixedWidthLocalService(int32_t width)
    : m_width(width)
{ }

void FixedWidthLocalService::setImageSize(const std::string& memberPath, const ImageSize& size)
{
    MutexLock lock(&m_mutex);
    // A second size for the same member path replaces the first.
    m_imageSizes[memberPath] = size;
}

std::optional<ImageSize> FixedWidthLocalService::getImageSize(const BookInfo& /*book*/,
                                                              const std::string& /*archivePath*/,
                                                              const std::string& memberPath)
{
    MutexLock lock(&m_mutex);
    // Logged before the lookup, so requests with no size also show in imageSizeRequests.
    m_imageRequests.push_back(memberPath);
    const auto entry = m_imageSizes.find(memberPath);
    if (entry == m_imageSizes.end()) {
        // A member with no entry gets no size.
        return std::nullopt;
    }
    return entry->second;
}

void FixedWidthLocalService::widenFaces(int32_t boldExtra, int32_t italicExtra)
{
    MutexLock lock(&m_mutex);
    m_boldExtra = boldExtra;
    m_italicExtra = italicExtra;
}

int32_t FixedWidthLocalService::measureText(int32_t fontSize, const std::string& text,
                                            const std::string& /*fontFamily*/, bool bold, bool italic,
                                            bool /*latinFace*/)
{
    MutexLock lock(&m_mutex);
    m_measured.push_back(text);
    // The result does not depend on the text's length, so any string measures as one character.
    // Example: width -1, font size 20, bold with extra 3 gives 10 + 3 = 13.
    return (m_width >= 0 ? m_width : fontSize / 2) + (bold ? m_boldExtra : 0) + (italic ? m_italicExtra : 0);
}

void FixedWidthLocalService::setMultiThreadMode(bool on)
{
    MutexLock lock(&m_mutex);
    // The mode is only logged; measuring does not change with it.
    m_modes.push_back(on);
}

std::vector<std::string> FixedWidthLocalService::measuredTexts() const
{
    MutexLock lock(&m_mutex);
    return m_measured;
}

std::vector<bool> FixedWidthLocalService::multiThreadModes() const
{
    MutexLock lock(&m_mutex);
    return m_modes;
}

std::vector<std::string> FixedWidthLocalService::imageSizeRequests() const
{
    MutexLock lock(&m_mutex);
    return m_imageRequests;
}
