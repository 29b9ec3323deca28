// The character table that the build generates (scripts/chars-data/make-chars-data.py), as the reader loads it.
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/foundation/base/UnicodeUtil.h"
#include "qtreader/src/chars/CharTable.h"
#include "tests/support/TestFiles.h"

using ::testing::ElementsAre;

namespace {

class CharsDataGeneratorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_text = new std::string(readWholeFile(LUMIVEL_CHARS_DATA_FILE)); }

    static void TearDownTestSuite()
    {
        delete s_text;
        s_text = nullptr;
    }

    static const std::string& text() { return *s_text; }

private:
    static std::string* s_text;
};

std::string* CharsDataGeneratorTest::s_text = nullptr;

std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

// The table is loaded once: that loading the same text again keeps one entry per member is the table's own
// behaviour whatever the text (CharTableTest), and each load of the whole generated table takes seconds under the
// sanitizers.
TEST_F(CharsDataGeneratorTest, KnownCharactersHaveTheirReadingsAndForms)
{
    struct Case
    {
        const char* character;
        bool found;
        const char* pinyin;
        const char* simplified;
        std::vector<std::string> traditional;
        bool commonSimplified;
        bool commonTraditional;
    };
    const Case cases[] = {
        {"发", true, "fā,fà", "", {"發", "髮"}, true, false},
        {"國", true, "guó", "国", {}, false, true},
        {"国", true, "guó", "", {"國"}, true, false},
        {"髮", true, "fà,fǎ", "发", {}, false, true},
        {"A", false, "", "", {}, false, false},
        {"1", false, "", "", {}, false, false},
        {"。", false, "", "", {}, false, false},
    };
    CharTable table;
    std::string error;
    ASSERT_TRUE(table.load(text(), &error)) << error;
    // One entry per member (the generator writes one per line).
    EXPECT_EQ(table.size(), static_cast<std::size_t>(std::count(text().begin(), text().end(), '\n') - 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        const CharTable::Entry entry = table.find(c.character);
        if (!c.found) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_THAT(entry->pinyin, ElementsAre(c.pinyin));
        EXPECT_THAT(entry->simplified, ElementsAre(c.simplified));
        EXPECT_EQ(entry->traditional, c.traditional);
        EXPECT_EQ(entry->commonSimplified, c.commonSimplified);
        EXPECT_EQ(entry->commonTraditional, c.commonTraditional);
    }
}

TEST_F(CharsDataGeneratorTest, EveryMemberIsOneSortedCharacterWithFiveElements)
{
    boost::property_tree::ptree root;
    std::istringstream stream(text());
    ASSERT_NO_THROW(boost::property_tree::read_json(stream, root));
    std::string previous;
    std::size_t members = 0;
    for (const auto& m : root) {
        SCOPED_TRACE(m.first);
        ++members;
        // One character up to U+FFFF: one to three bytes of well-formed UTF-8.
        EXPECT_LE(m.first.size(), 3u);
        EXPECT_TRUE(UnicodeUtil::isUtf8String(m.first));
        EXPECT_EQ(UnicodeUtil::utf8Length(m.first), 1u);
        // Byte order of UTF-8 is code-point order.
        EXPECT_LT(previous, m.first);
        previous = m.first;

        ASSERT_EQ(m.second.size(), 5u);
        std::vector<std::string> elements;
        for (const auto& element : m.second) {
            EXPECT_TRUE(element.first.empty());
            EXPECT_TRUE(element.second.empty());
            elements.push_back(element.second.data());
        }
        EXPECT_THAT(elements[3], ::testing::AnyOf("0", "1"));
        EXPECT_THAT(elements[4], ::testing::AnyOf("0", "1"));
        EXPECT_FALSE(elements[0].empty() && elements[1].empty() && elements[2].empty());
        if (HasFailure()) {
            return; // one broken member says enough
        }
    }
    EXPECT_GT(members, 20000u);
}

TEST_F(CharsDataGeneratorTest, GeneratingAgainGivesTheSameBytes)
{
    TempFolder folder;
    const std::string output = folder.filePath("charsData.json");
    // Another hash seed: nothing in the output may depend on the order of Python's sets and dictionaries.
    const std::string command = "PYTHONHASHSEED=12345 " + quoted(LUMIVEL_PYTHON) + " "
        + quoted(LUMIVEL_CHARS_DATA_GENERATOR) + " --opencc-dict " + quoted(LUMIVEL_OPENCC_DICT) + " --opencc-dir "
        + quoted(LUMIVEL_OPENCC_DIR) + " --unihan-dir " + quoted(LUMIVEL_UNIHAN_DIR) + " --output " + quoted(output);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string again = readWholeFile(output);
    EXPECT_EQ(again.size(), text().size());
    EXPECT_TRUE(again == text());
}

} // namespace
