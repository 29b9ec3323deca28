#ifndef READCORE_TESTS_ENGINE_FOUNDATION_ZIP_ZIPARCHIVETEST_H
#define READCORE_TESTS_ENGINE_FOUNDATION_ZIP_ZIPARCHIVETEST_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/zip/ZipEntryCache.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

// The real books whose archives the zip tests read member by member.
inline const char* const kBooks[] = {
    "epub/childrens-literature.epub",
    "epub/georgia-pls-ssml.epub",
    "epub/haruko-html-jpeg.epub",
    "epub/internallinks.epub",
    "epub/israelsailing.epub",
    "epub/kusamakura-preview.epub",
    "epub/moby-dick-epub2-single-file.epub",
    "epub/page-blanche.epub",
    "epub/regime-anticancer-arabic.epub",
    "epub/wasteland.epub",
};

// A fixture for the tests of zip archives: the engine's test platform with a cleared log, a temporary folder for
// the archives, and every archive registered in m_archives dropped from the process-wide entry cache afterwards,
// so that no test sees another's scan.
class ZipArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_log = &installEngineTestPlatform();
        m_log->clear();
    }

    void TearDown() override
    {
        for (const std::string& path : m_archives) {
            ZipEntryCache::remove(path);
        }
    }

    std::string writeArchive(const std::string& name, const std::string& bytes)
    {
        m_archives.push_back(m_folder.writeFile(name, bytes));
        return m_archives.back();
    }

    // A copy of the shared test book `relative` in the temporary folder.
    std::string copyBook(const std::string& relative)
    {
        m_archives.push_back(m_folder.copyTestBook(relative));
        return m_archives.back();
    }

    CapturingLogger* m_log = nullptr;
    TempFolder m_folder;
    std::vector<std::string> m_archives;
};

#endif // READCORE_TESTS_ENGINE_FOUNDATION_ZIP_ZIPARCHIVETEST_H
