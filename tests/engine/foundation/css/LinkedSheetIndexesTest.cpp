/*
 * Checks that LinkedSheetIndexes, built once over a book's cached sheets, hands out for an ordered
 * list of those sheets' maps a StyleRuleIndex that answers selector and descendant lookups exactly
 * as an index built directly from the same maps does. Its ancestor names form one shared table
 * that a parser can extend through a layered AncestorNames without changing it. Concurrent callers
 * asking for one combination all receive the same index, and a list holding a map from outside the
 * sheets gets none.
 */
#include "engine/foundation/css/LinkedSheetIndexes.h"

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/text/TextStyle.h"

namespace {

// Two sheets as a book model caches them: path -> selector map, the styles owned by `styles`.
class LinkedSheetIndexesTest : public ::testing::Test
{
protected:
    // Both sheets hold "p" and "div.c p", so which style a lookup returns shows which sheet won.
    // The other keys are each held by only one sheet.
    void SetUp() override
    {
        add("a.css", {"p", "div.c p", "section h2", ".x"});
        add("b.css", {"p", "div.c p", "ul li", "#id"});
    }

    void add(const std::string& path, const std::vector<std::string>& keys)
    {
        // operator[] creates the path's map the first time the path is added.
        StyleMap& map = sheets[path];
        for (const std::string& key : keys) {
            // Each key gets a fresh style, so comparing pointers tells apart equal keys from the
            // two sheets.
            styles.push_back(std::make_unique<TextStyle>());
            map.emplace(key, styles.back().get());
        }
    }

    std::vector<std::unique_ptr<TextStyle>> styles;
    std::map<std::string, StyleMap> sheets;
};

TEST_F(LinkedSheetIndexesTest, AnIndexAnswersAsOneBuiltByTheParserWould)
{
    LinkedSheetIndexes shared(sheets);
    const std::vector<const StyleMap*> maps {&sheets.at("b.css"), &sheets.at("a.css")};
    const StyleRuleIndex* index = shared.index(maps);
    ASSERT_NE(index, nullptr);

    StyleRuleIndex::AncestorNames ownNames;
    const StyleRuleIndex own(maps, ownNames);
    const StyleRuleIndex::AncestorNames& names = shared.names();
    // Only the ancestor parts of descendant selectors are named here: "section" comes from a.css,
    // "ul" from b.css, and "div.c" appears once although both sheets hold it.
    EXPECT_EQ(names.size(), 3u); // "div.c", "section", "ul"
    // "h2" and "" are keys no sheet files on its own, so both indexes must also agree on a miss.
    for (const std::string key : {"p", ".x", "#id", "div.c p", "h2", ""}) {
        EXPECT_EQ(index->find(key), own.find(key)) << key;
    }
    // Descendant rules by ancestor number: the first map holding a key gives its rule.
    for (const auto& [tag, ancestor] :
         std::vector<std::pair<std::string, std::string>> {{"p", "div.c"}, {"h2", "section"}, {"li", "ul"}}) {
        const StyleRuleIndex::DescendantRules* rules = index->descendantRules(tag);
        const StyleRuleIndex::DescendantRules* ownRules = own.descendantRules(tag);
        ASSERT_NE(rules, nullptr) << tag;
        ASSERT_NE(ownRules, nullptr) << tag;
        // Each table numbers names independently, so each index is asked with the number from its
        // own names.
        const TextStyle* rule = StyleRuleIndex::findDescendant(*rules, names.find(ancestor));
        EXPECT_NE(rule, nullptr) << tag;
        EXPECT_EQ(rule, StyleRuleIndex::findDescendant(*ownRules, ownNames.find(ancestor))) << tag;
    }
    // The only descendant rule for p sits under div.c, so asking with the number for section gives
    // null.
    EXPECT_EQ(StyleRuleIndex::findDescendant(*index->descendantRules("p"), names.find("section")), nullptr);
    // b.css comes first in maps, so its style wins for a key that both sheets hold.
    EXPECT_EQ(index->find("div.c p"), sheets.at("b.css").at("div.c p"));
}

// A parser numbers over the shared names as over a copy of them: their texts keep their numbers, its own new ones
// follow, and the shared table stays as it was for the other parsers.
TEST_F(LinkedSheetIndexesTest, AParsersNamesGoOnFromTheSharedOnesWithoutChangingThem)
{
    LinkedSheetIndexes shared(sheets);
    const StyleRuleIndex::AncestorNames& names = shared.names();
    StyleRuleIndex::AncestorNames copy = names;
    // over reads through to the shared table, and the names it adds stay with it; the checks below
    // show names keeping its size of 3.
    StyleRuleIndex::AncestorNames over(&names);
    StyleMap element;
    TextStyle style;
    for (const char* key : {"ul li", "nav a", "div.c em", "aside p"}) {
        element.emplace(key, &style);
    }
    const StyleRuleIndex fromCopy({&element}, copy);
    const StyleRuleIndex fromOver({&element}, over);

    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(over.size(), copy.size());
    // 3 shared names plus "aside" and "nav". "ul" and "div.c" are already shared, so they add
    // nothing.
    EXPECT_EQ(over.size(), 5u); // "aside" and "nav" added
    for (const std::string name : {"div.c", "section", "ul", "aside", "nav", "ol"}) {
        EXPECT_EQ(over.find(name), copy.find(name)) << name;
    }
    EXPECT_EQ(names.find("aside"), StyleRuleIndex::kNoAncestor);
    // Adding a name the shared table already has returns its shared number rather than a new one.
    EXPECT_EQ(over.add("ul"), names.find("ul"));
    // Numbers start at 0: with five names taken, "ol" gets 5 and the size grows to 6.
    EXPECT_EQ(over.add("ol"), 5);
    EXPECT_EQ(over.size(), 6u);
    EXPECT_EQ(names.size(), 3u);
    // The element's index files its descendant rules under the same numbers either way.
    for (const char* tag : {"li", "a", "em", "p"}) {
        const StyleRuleIndex::DescendantRules* rules = fromOver.descendantRules(tag);
        const StyleRuleIndex::DescendantRules* copied = fromCopy.descendantRules(tag);
        ASSERT_NE(rules, nullptr) << tag;
        ASSERT_NE(copied, nullptr) << tag;
        ASSERT_EQ(rules->size(), 1u) << tag;
        ASSERT_EQ(copied->size(), 1u) << tag;
        // Each tag has one descendant rule, filed under its ancestor's number, and that number is
        // the same whether the names came from the copy or the layer.
        EXPECT_EQ(rules->begin()->first, copied->begin()->first) << tag;
    }
}

TEST_F(LinkedSheetIndexesTest, EveryThreadGetsTheOneIndexOfASheetCombination)
{
    LinkedSheetIndexes shared(sheets);
    const std::vector<const StyleMap*> both {&sheets.at("a.css"), &sheets.at("b.css")};
    const std::vector<const StyleMap*> one {&sheets.at("a.css")};
    constexpr int kThreads = 4;
    std::vector<const StyleRuleIndex*> gotBoth(kThreads, nullptr);
    std::vector<const StyleRuleIndex*> gotOne(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes only its own slot t, so the result vectors need no locking.
        threads.emplace_back([&, t] {
            gotBoth[t] = shared.index(both);
            gotOne[t] = shared.index(one);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    ASSERT_NE(gotBoth[0], nullptr);
    ASSERT_NE(gotOne[0], nullptr);
    // The two combinations must get two distinct indexes.
    EXPECT_NE(gotBoth[0], gotOne[0]);
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(gotBoth[t], gotBoth[0]);
        EXPECT_EQ(gotOne[t], gotOne[0]);
    }
    // a.css is first in both, so its "p" style is the one found.
    EXPECT_EQ(gotBoth[0]->find("p"), sheets.at("a.css").at("p"));
}

TEST_F(LinkedSheetIndexesTest, AMapThatIsNotOneOfTheSheetsGetsNoSharedIndex)
{
    LinkedSheetIndexes shared(sheets);
    StyleMap other {{"p", nullptr}};
    // A single map from outside the sheets makes the whole list get null, even though a.css is one
    // of the sheets.
    EXPECT_EQ(shared.index({&sheets.at("a.css"), &other}), nullptr);
    EXPECT_NE(shared.index({&sheets.at("a.css")}), nullptr);
}

} // namespace
