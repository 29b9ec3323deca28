#include "engine/formats/txt/ChapterFileWriter.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Long enough that a write is mostly still under way when the next step comes.
constexpr std::size_t kTextSize = 128 * 1024;

class ChapterFileWriterTest : public ::testing::Test
{
protected:
    void SetUp() override { installEngineTestPlatform(); }

    TempFolder m_folder;
};

// Writes follow each other on the writer's thread, each started before the one before was waited for; a wait tells
// whether every write since the one before succeeded, and a failure does not stop the writes after it.
TEST_F(ChapterFileWriterTest, WaitTellsWhetherTheWritesSinceTheLastWaitSucceeded)
{
    struct Step
    {
        std::string name; // "" waits instead of writing
        bool expectedWait = true;
    };
    const std::vector<Step> steps = {
        {"", true},  {"a.html"}, {"", true},         {"b.html"},  {"missing/c.html"}, {"d.html"},
        {"", false}, {"", true}, {"missing/e.html"}, {"", false}, {"f.html"},
    };
    std::vector<std::string> written;
    {
        ChapterFileWriter writer;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            if (steps[i].name.empty()) {
                EXPECT_EQ(writer.wait(), steps[i].expectedWait);
                continue;
            }
            // The writer keeps the text it is handed.
            const std::string text = steps[i].name + std::string(kTextSize, 'x');
            writer.start(std::make_shared<const std::string>(text), m_folder.filePath(steps[i].name));
            if (steps[i].name.find('/') == std::string::npos) {
                written.push_back(steps[i].name);
            }
        }
        // The last write is not waited for: the writer finishes it before it goes.
    }
    for (const std::string& name : written) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readWholeFile(m_folder.filePath(name)), name + std::string(kTextSize, 'x'));
    }
    EXPECT_FALSE(fs::exists(m_folder.filePath("missing")));
    // Nothing but the files: no temporary is left behind.
    EXPECT_EQ(static_cast<std::size_t>(
                  std::distance(fs::directory_iterator(m_folder.filePath("")), fs::directory_iterator())),
              written.size());
}

} // namespace
