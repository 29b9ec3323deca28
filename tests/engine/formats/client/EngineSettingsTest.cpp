/*
 * EngineSettings keeps one process-wide snapshot, returned by current() as a shared pointer to
 * const. Each setter replaces only its own group of values and publishes a new snapshot; a caller
 * holding an older pointer keeps seeing the older values. The tests check that setters replace
 * their values, including through BookParser::setTxtParseConfig, and that held snapshots stay
 * fixed. They also check that concurrent writers never let a reader see a half-applied change.
 * Since the settings are global, each test puts its values back before returning.
 */
#include "engine/formats/client/EngineSettings.h"

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/formats/pagination/BookParser.h"

namespace {

TEST(EngineSettingsTest, SettersReplaceTheirValues)
{
    EngineSettings::setTxtParseConfig("first", {"a", "b"}, {"c"});
    // The BookParser setter replaces what EngineSettings::setTxtParseConfig set just before, so
    // both setters write the same snapshot values.
    BookParser::setTxtParseConfig("\xE7\xAC\xAC", {"\xE7\xAB\xA0"}, {});
    std::shared_ptr<const EngineSettings> settings = EngineSettings::current();
    EXPECT_EQ(settings->txtParseConfig.firstWord, "\xE7\xAC\xAC");
    EXPECT_EQ(settings->txtParseConfig.measureWords, std::vector<std::string> {"\xE7\xAB\xA0"});
    EXPECT_TRUE(settings->txtParseConfig.startsWithWords.empty());

    EngineSettings::setLineBreakPunctuation({"x"}, {"y", "z"});
    EngineSettings::setLineBreakPunctuation({"p"}, {});
    settings = EngineSettings::current();
    EXPECT_EQ(settings->noLineStartChars, std::vector<std::string> {"p"});
    EXPECT_TRUE(settings->noLineEndChars.empty());
    EXPECT_EQ(settings->txtParseConfig.firstWord, "\xE7\xAC\xAC"); // other values are kept

    // The settings outlive the test, so they are reset here to keep other tests unaffected.
    EngineSettings::setLineBreakPunctuation({}, {});
    EngineSettings::setTxtParseConfig("", {}, {});
}

TEST(EngineSettingsTest, HeldSnapshotNeverChanges)
{
    EngineSettings::setDebugTrace(-18, 30, 33, 0);
    const std::shared_ptr<const EngineSettings> held = EngineSettings::current();
    EngineSettings::setDebugTrace(2, 0, 5, 1);
    EXPECT_EQ(held->traceBlockIndex, -18);
    EXPECT_EQ(held->traceVerbose, 0);
    EXPECT_EQ(EngineSettings::current()->traceBlockIndex, 2);
    EngineSettings::setDebugTrace(-1, -1, -1, 1);
}

TEST(EngineSettingsTest, SettersAndReadersMayRunAtOnce)
{
    // Parses read their snapshot while the reader changes the settings; every snapshot is one whole setting.
    std::atomic<bool> stop {false};
    // Each writer passes one list for both punctuation groups, so a snapshot whose two lists
    // differ in size mixes two writes; the reader counts such snapshots.
    auto reader = std::async(std::launch::async, [&stop] {
        int torn = 0;
        while (!stop.load()) {
            const std::shared_ptr<const EngineSettings> settings = EngineSettings::current();
            if (settings->noLineStartChars.size() != settings->noLineEndChars.size()) {
                ++torn;
            }
        }
        return torn;
    });
    std::vector<std::future<void>> writers;
    for (int w = 0; w < 4; ++w) {
        writers.push_back(std::async(std::launch::async, [w] {
            for (int i = 0; i < 200; ++i) {
                // (i + w) % 5 gives sizes 0 to 4 that differ between writers at the same step:
                // with w = 1 and i = 3 the size is 4, with w = 2 it is 0.
                const std::vector<std::string> list(static_cast<std::size_t>((i + w) % 5), "x");
                EngineSettings::setLineBreakPunctuation(list, list);
                EngineSettings::setDebugTrace(i, 0, 1, 0);
            }
        }));
    }
    for (auto& writer : writers) {
        writer.get();
    }
    // The reader stops only after every writer has finished, so it sees snapshots for the whole
    // time writing runs.
    stop.store(true);
    EXPECT_EQ(reader.get(), 0);
    EngineSettings::setLineBreakPunctuation({}, {});
    EngineSettings::setDebugTrace(-1, -1, -1, 1);
}

} // namespace
