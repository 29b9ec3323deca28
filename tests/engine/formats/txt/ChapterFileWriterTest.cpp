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

// A write waited for right after it started (a short chapter, whose write the thread has mostly not begun by then)
// has its file whole at its path, or reports its failure, whichever thread made it; nothing else is left behind.
TEST_F(ChapterFileWriterTest, WaitRightAfterAStartFindsTheWriteMade)
{
    struct Case
    {
        std::string name;
        std::size_t size;
        bool inMissingFolder; // cannot be written
    };
    const std::vector<Case> cases = {
        {"short.html", 16, false},     {"a.html", 16, true},   {"one-byte.html", 1, false},
        {"chapter.html", 4096, false}, {"b.html", 4096, true}, {"long.html", kTextSize, false},
    };
    std::size_t written = 0;
    ChapterFileWriter writer;
    // Many rounds: the thread takes some writes before the wait comes and leaves others to it.
    for (int round = 0; round < 20; ++round) {
        for (const Case& one : cases) {
            const std::string name = std::to_string(round) + "-" + one.name;
            SCOPED_TRACE(name);
            const std::string path = m_folder.filePath(one.inMissingFolder ? "missing/" + name : name);
            const std::string text = name + std::string(one.size, 'x');
            writer.start(std::make_shared<const std::string>(text), path);
            EXPECT_EQ(writer.wait(), !one.inMissingFolder);
            if (!one.inMissingFolder) {
                EXPECT_EQ(readWholeFile(path), text);
                ++written;
            }
        }
    }
    EXPECT_TRUE(writer.wait()); // nothing started since the last wait
    EXPECT_FALSE(fs::exists(m_folder.filePath("missing")));
    // Nothing but the files: no temporary is left behind.
    EXPECT_EQ(static_cast<std::size_t>(
                  std::distance(fs::directory_iterator(m_folder.filePath("")), fs::directory_iterator())),
              written);
}

} // namespace
