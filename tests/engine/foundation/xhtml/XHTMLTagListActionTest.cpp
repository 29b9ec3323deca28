#include "engine/foundation/xhtml/XHTMLTagListAction.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLParser.h"
#include "engine/foundation/xhtml/XHTMLTagItemAction.h"
#include "tests/engine/foundation/xhtml/RecordingBookReader.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

using ::testing::ElementsAre;

// What a written paragraph says about its list item.
struct Item
{
    std::string text;
    int32_t marker = 0;
    int32_t number = -1;
    double margin = -1; // em; -1 when the paragraph has no left margin
    // The marker and number of the item one level up whose first shown line this is.
    int32_t outerMarker = 0;
    int32_t outerNumber = -1;
    // Those of the items further up whose markers stand two and three levels left of the paragraph's own.
    int32_t secondMarker = 0;
    int32_t secondNumber = -1;
    int32_t thirdMarker = 0;
    int32_t thirdNumber = -1;

    bool operator==(const Item& other) const
    {
        return text == other.text && marker == other.marker && number == other.number && margin == other.margin
            && outerMarker == other.outerMarker && outerNumber == other.outerNumber
            && secondMarker == other.secondMarker && secondNumber == other.secondNumber
            && thirdMarker == other.thirdMarker && thirdNumber == other.thirdNumber;
    }
};

std::ostream& operator<<(std::ostream& out, const Item& item)
{
    out << "{\"" << item.text << "\", " << item.marker << ", " << item.number << ", " << item.margin;
    if (item.outerMarker != 0) {
        out << ", outer " << item.outerMarker << " " << item.outerNumber;
    }
    if (item.secondMarker != 0 || item.thirdMarker != 0) {
        out << ", then " << item.secondMarker << " " << item.secondNumber << ", " << item.thirdMarker << " "
            << item.thirdNumber;
    }
    return out << "}";
}

// Lists and list items (XHTMLTagListAction, XHTMLTagItemAction) through the parser.
class XHTMLTagListActionTest : public ::testing::Test
{
protected:
    void SetUp() override { installEngineTestPlatform(); }

    // Parses `body` with a fresh reader and returns every paragraph written, as list items.
    std::vector<Item> items(const std::string& body, const std::string& head = std::string())
    {
        m_reader = std::make_unique<RecordingBookReader>();
        m_parser = std::make_unique<XHTMLParser>(m_reader.get(), true, false);
        EXPECT_TRUE(parseXhtml(*m_parser, m_folder, "ch1.xhtml", xhtmlDocument(body, head)));
        std::vector<Item> result;
        for (const RecordingBookReader::Paragraph& paragraph : m_reader->paragraphs()) {
            if (paragraph.kind == -100) {
                continue;
            }
            Item item;
            item.text = paragraph.text;
            if (paragraph.style != nullptr) {
                item.marker = paragraph.style->listStyleType();
                item.number = paragraph.style->listItemNumber();
                item.outerMarker = paragraph.style->outerListStyleType();
                item.outerNumber = paragraph.style->outerListItemNumber();
                item.secondMarker = paragraph.style->outerListStyleType(2);
                item.secondNumber = paragraph.style->outerListItemNumber(2);
                item.thirdMarker = paragraph.style->outerListStyleType(3);
                item.thirdNumber = paragraph.style->outerListItemNumber(3);
                const TextStyleLength* margin = paragraph.style->getLength(TextStyle::kLengthMarginLeft);
                if (margin != nullptr && margin->unit == TextStyle::kUnitEm) {
                    item.margin = margin->value;
                }
            }
            result.push_back(item);
        }
        return result;
    }

    TempFolder m_folder;
    std::unique_ptr<RecordingBookReader> m_reader;
    std::unique_ptr<XHTMLParser> m_parser;
};

TEST_F(XHTMLTagListActionTest, OrderedListNumbersItsItems)
{
    struct Case
    {
        const char* list;
        std::vector<int32_t> numbers;
    };
    const Case cases[] = {
        {"<ol>", {1, 2, 3}},
        {"<ol start=\"5\">", {5, 6, 7}},
        {"<ol start=\"0\">", {1, 2, 3}},
        {"<ol start=\"x\">", {1, 2, 3}},
        {"<ol start=\"-2\">", {-2, -1, 0}},
        {"<ol start=\"99999999999\">", {2147483647, 2147483647, 2147483647}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.list);
        const std::vector<Item> written = items(std::string(test.list) + "<li>a</li><li>b</li><li>c</li></ol>");
        ASSERT_EQ(written.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(written[i], (Item {std::string(1, static_cast<char>('a' + i)), 5, test.numbers[i], 2.0}));
        }
    }
}

TEST_F(XHTMLTagListActionTest, ReversedListsCountDownAndItemValuesSetTheNumber)
{
    struct Case
    {
        const char* body;
        std::vector<std::pair<std::string, int32_t>> numbers; // by item text
    };
    const Case cases[] = {
        // From the number of items (those holding nothing take no number), or from the start value.
        {"<ol reversed=\"reversed\"><li>a</li><li>b</li><li>c</li></ol>", {{"a", 3}, {"b", 2}, {"c", 1}}},
        {"<ol reversed=\"\"><li>a</li><li> </li><li>b</li></ol>", {{"a", 2}, {"b", 1}}},
        {"<ol reversed><li>a</li><li>b</li></ol>", {{"a", 2}, {"b", 1}}},
        {"<ol reversed=\"reversed\" start=\"10\"><li>a</li><li>b</li></ol>", {{"a", 10}, {"b", 9}}},
        {"<ol reversed=\"reversed\" start=\"1\"><li>a</li><li>b</li><li>c</li></ol>", {{"a", 1}, {"b", 0}, {"c", -1}}},
        // The items of a nested list are not the outer list's; each reversed list counts its own.
        {"<ol reversed=\"reversed\"><li>a<ol reversed=\"reversed\"><li>x</li><li>y</li><li>z</li></ol>b</li>"
         "<li><span>c</span></li></ol>",
         {{"a", 2}, {"x", 3}, {"y", 2}, {"z", 1}, {"b", -1}, {"c", 1}}},
        // Lists before it in the document do not change its count.
        {"<ol><li>p</li></ol><ul><li>q</li></ul><ol reversed=\"reversed\"><li>a</li><li>b</li></ol>",
         {{"p", 1}, {"q", 1}, {"a", 2}, {"b", 1}}},
        // A value numbers its item, and the items after it count on from there.
        {"<ol><li>a</li><li value=\"10\">b</li><li>c</li></ol>", {{"a", 1}, {"b", 10}, {"c", 11}}},
        {"<ol reversed=\"reversed\"><li value=\"5\">a</li><li>b</li><li value=\"-1\">c</li><li>d</li></ol>",
         {{"a", 5}, {"b", 4}, {"c", -1}, {"d", -2}}},
        {"<ol start=\"4\"><li value=\" +7th\">a</li><li value=\"x\">b</li><li value=\"\">c</li></ol>",
         {{"a", 7}, {"b", 8}, {"c", 9}}},
        {"<ol><li value=\"-99999999999\">a</li><li value=\"0\">b</li></ol>", {{"a", -2147483647}, {"b", 0}}},
        // An item opening with its nested list keeps its value on the nested list's first line.
        {"<ol><li value=\"7\"><ol><li>a</li></ol></li><li>b</li></ol>", {{"a", 1}, {"b", 8}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.body);
        std::vector<std::pair<std::string, int32_t>> numbers;
        for (const Item& item : items(test.body)) {
            numbers.emplace_back(item.text, item.number);
        }
        EXPECT_EQ(numbers, test.numbers);
    }
    const std::vector<Item> nested = items("<ol><li value=\"7\"><ol><li>a</li></ol></li></ol>");
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0].outerNumber, 7);
}

// A list counting down from the number of its items counts the items the parser numbers, so that its last one is
// 1: items that show nothing (hidden, holding only a script or an empty nested list) take no number and are not
// counted; an item opening with a nested list is.
TEST_F(XHTMLTagListActionTest, AReversedListCountsOnlyTheItemsItNumbers)
{
    struct Case
    {
        const char* items;
        std::vector<std::pair<std::string, int32_t>> numbers; // by item text
    };
    const Case cases[] = {
        {"<li>a</li><li hidden=\"hidden\">h</li><li>b</li>", {{"a", 2}, {"b", 1}}},
        {"<li>a</li><li style=\"color: red; display : NONE\">h</li><li>b</li>", {{"a", 2}, {"b", 1}}},
        {"<li>a</li><li><span hidden=\"hidden\">h</span></li><li>b</li>", {{"a", 2}, {"b", 1}}},
        {"<li>a</li><li><script>var h = 1;</script></li><li>b</li>", {{"a", 2}, {"b", 1}}},
        {"<li>a</li><li><ol></ol></li><li>b</li>", {{"a", 2}, {"b", 1}}},
        {"<li>a</li><li><ul><li> </li></ul></li><li>b</li>", {{"a", 2}, {"b", 1}}},
        {"<li><ol><li>x</li></ol></li><li>b</li>", {{"x", 1}, {"b", 1}}},
        {"<li><div><ul><li>x</li></ul></div></li><li>b</li>", {{"x", 1}, {"b", 1}}},
        {"<li>a</li><li><span>s</span></li><li>b</li>", {{"a", 3}, {"s", 2}, {"b", 1}}},
        // An item opening inside an item of the same list ends the one it opens in (numbered only by what came
        // before it).
        {"<li>a</li><li><li>c</li></li><li>b</li>", {{"a", 3}, {"c", 2}, {"b", 1}}},
        // Items that show nothing by what only the parser knows: hidden by a class of the document's style sheet,
        // holding only an empty anchor, holding only a picture the book lacks.
        {"<li>a</li><li class=\"gone\">h</li><li>b</li>", {{"a", 2}, {"b", 1}}},
        {"<li>a</li><li><a id=\"n\"></a></li><li>b</li>", {{"a", 2}, {"b", 1}}},
        {"<li>a</li><li><img src=\"missing.png\"/></li><li>b</li>", {{"a", 2}, {"b", 1}}},
        {"<li>a</li><li><a id=\"n\"></a>s</li><li class=\"gone\"><ol><li>h</li></ol></li><li>b</li>",
         {{"a", 3}, {"s", 2}, {"b", 1}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.items);
        std::vector<std::pair<std::string, int32_t>> numbers;
        for (const Item& item : items(std::string("<ol reversed=\"reversed\">") + test.items + "</ol>",
                                      "<style>.gone { display: none; }</style>")) {
            numbers.emplace_back(item.text, item.number);
        }
        EXPECT_EQ(numbers, test.numbers);
    }
}

TEST_F(XHTMLTagListActionTest, NestedUnorderedListsChangeMarkerAndMargin)
{
    const std::vector<Item> written = items("<ul><li>a<ul><li>b<ul><li>c</li></ul></li></ul></li><li>d</li></ul>");
    EXPECT_THAT(
        written,
        ElementsAre(Item {"a", 2, 1, 2.0}, Item {"b", 3, 1, 4.0}, Item {"c", 4, 1, 6.0}, Item {"d", 2, 2, 2.0}));
}

TEST_F(XHTMLTagListActionTest, MarkerComesFromTypeThenCssThenKind)
{
    struct Case
    {
        const char* body;
        const char* css;
        int32_t marker;
    };
    const Case cases[] = {
        {"<ol type=\"A\"><li>x</li></ol>", "", 13},
        {"<ol type=\"a\"><li>x</li></ol>", "", 12},
        {"<ol type=\"I\"><li>x</li></ol>", "", 8},
        {"<ol type=\"i\"><li>x</li></ol>", "", 7},
        {"<ol type=\"disc\"><li>x</li></ol>", "", 2},
        {"<ol type=\"circle\"><li>x</li></ol>", "", 3},
        {"<ul type=\"square\"><li>x</li></ul>", "", 4},
        {"<ol type=\"1\"><li>x</li></ol>", "ol { list-style-type: upper-roman; }", 8},
        {"<div class=\"d\"><ol type=\"zz\"><li>x</li></ol></div>", ".d { list-style-type: lower-latin; }", 12},
        {"<ol type=\"zz\"><li>x</li></ol>", "", 5},
        {"<ul><li>x</li></ul>", "", 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.body);
        const std::vector<Item> written = items(test.body, std::string("<style>") + test.css + "</style>");
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written.back().text, "x");
        EXPECT_EQ(written.back().marker, test.marker);
    }
}

TEST_F(XHTMLTagListActionTest, EmptyItemTakesNoNumber)
{
    const std::vector<Item> written = items("<ol><li>a</li><li></li><li>\n</li><li>b</li></ol>");
    EXPECT_THAT(written, ElementsAre(Item {"a", 5, 1, 2.0}, Item {"b", 5, 2, 2.0}));
}

TEST_F(XHTMLTagListActionTest, ItemWithParagraphsAndInlineRuns)
{
    const std::vector<Item> written = items("<ol><li><p id=\"inner\">a<b>b</b>c</p><p>d</p></li></ol>");
    // The first paragraph carries the marker, every paragraph the margin; runs keep their text.
    EXPECT_THAT(written, ElementsAre(Item {"abc", 5, 1, 2.0}, Item {"d", 0, -1, 2.0}));
    EXPECT_THAT(m_reader->callsStartingWith("beginParagraph"), ElementsAre("beginParagraph -1", "beginParagraph -1"));
    const RecordingBookReader::Paragraph& first = m_reader->paragraphs()[0];
    ASSERT_EQ(first.runs.size(), 3u); // the paragraph's kind -1 holding "a", then the inline pieces
    EXPECT_EQ(first.runs[1].kind, 28);
    EXPECT_EQ(first.runs[1].text, "b");
    EXPECT_EQ(first.runs[1].style->fontWeight(), 2);
    EXPECT_EQ(first.runs[2].kind, 25);
    EXPECT_EQ(first.runs[2].text, "c");
    // A paragraph id inside an item is an anchor of the item's paragraph.
    Position position;
    ASSERT_TRUE(m_reader->model()->getAddressPosition("ch1.xhtml#inner", &position));
    EXPECT_EQ(position.getParagraphIndex(), 0);
}

TEST_F(XHTMLTagListActionTest, ItemIdIsAnAnchorAndLinksInItemsAreNumbered)
{
    const std::vector<Item> written = items("<ul><li id=\"i1\">see <a href=\"#x\">here</a> now</li></ul>");
    EXPECT_THAT(written, ElementsAre(Item {"see here now", 2, 1, 2.0}));
    Position position;
    EXPECT_TRUE(m_reader->model()->getAddressPosition("ch1.xhtml#i1", &position));
    EXPECT_EQ(m_reader->model()->getHyperlinkAddress(0, 0), m_folder.path() + "/ch1.xhtml#x");
    const RecordingBookReader::Paragraph& paragraph = m_reader->paragraphs()[0];
    bool found = false;
    for (const RecordingBookReader::Run& run : paragraph.runs) {
        if (run.kind == 53) {
            found = true;
            EXPECT_EQ(run.text, "here");
            EXPECT_EQ(run.attributes, (std::map<int32_t, int32_t> {{1, 0}, {2, 0}, {3, 15}}));
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(XHTMLTagListActionTest, NestedListSplitsTheEnclosingItemWhoseRestGoesOnWithoutAMarker)
{
    struct Case
    {
        const char* body;
        std::vector<Item> written;
    };
    const Case cases[] = {
        // "a" is written when the nested list starts, with its own list's marker; "c", the rest of the item, has
        // no marker and takes no number.
        {"<ol><li>a<ul><li>b</li></ul>c</li><li>d</li></ol>",
         {{"a", 5, 1, 2.0}, {"b", 3, 1, 4.0}, {"c", 0, -1, 2.0}, {"d", 5, 2, 2.0}}},
        {"<ol type=\"i\"><li>a<ol><li>b</li><li>c</li></ol>d<ul><li>e</li></ul>f</li><li>g</li></ol>",
         {{"a", 7, 1, 2.0},
          {"b", 5, 1, 4.0},
          {"c", 5, 2, 4.0},
          {"d", 0, -1, 2.0},
          {"e", 3, 1, 4.0},
          {"f", 0, -1, 2.0},
          {"g", 7, 2, 2.0}}},
        // An item whose first part went before a table.
        {"<ol><li>a<table><tr><td>t</td></tr></table>b<ul><li>c</li></ul>d</li><li>e</li></ol>",
         {{"a", 5, 1, 2.0},
          {"", 0, -1, 2.0},
          {"t", 0, -1, -1.0},
          {"b", 0, -1, 2.0},
          {"c", 3, 1, 4.0},
          {"d", 0, -1, 2.0},
          {"e", 5, 2, 2.0}}},
        // An item that shows nothing before the nested list: see AnItemShowingNothingBeforeItsNestedList...
        {"<ol><li><ul><li>b</li></ul>c</li><li>d</li></ol>",
         {{"b", 3, 1, 4.0, 5, 1}, {"c", 0, -1, 2.0}, {"d", 5, 2, 2.0}}},
        // An item whose first part is an empty paragraph: that paragraph took the number and the marker, so
        // neither the rest after the nested list nor a table takes them again.
        {"<ol><li><p></p><ul><li>b</li></ul><p>c</p></li><li>d</li></ol>",
         {{"", 5, 1, 2.0}, {"b", 3, 1, 4.0}, {"c", 0, -1, 2.0}, {"d", 5, 2, 2.0}}},
        // A list in a cell of a table in an item: the rest of the cell stays in the cell, the rest of the item
        // after the table goes on without a number or marker.
        {"<ol><li><table><tr><td>t<ul><li>b</li></ul>c</td></tr></table>e</li><li>d</li></ol>",
         {{"", 5, 1, 2.0},
          {"t", 0, -1, -1.0},
          {"b", 0, -1, -1.0},
          {"c", 0, -1, -1.0},
          {"e", 0, -1, 2.0},
          {"d", 5, 2, 2.0}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.body);
        EXPECT_EQ(items(test.body), test.written);
    }
}

TEST_F(XHTMLTagListActionTest, AnItemShowingNothingBeforeItsNestedListIsNumberedOnceOnItsFirstShownLine)
{
    struct Case
    {
        const char* body;
        std::vector<Item> written;
    };
    const Case cases[] = {
        // The nested list's first line is the item's first line: it carries the item's marker and number one
        // level out; the rest after the nested list has neither, and the next item counts on.
        {"<ol><li><ol><li>a</li><li>b</li></ol>text</li><li>d</li></ol>",
         {{"a", 5, 1, 4.0, 5, 1}, {"b", 5, 2, 4.0}, {"text", 0, -1, 2.0}, {"d", 5, 2, 2.0}}},
        // An item holding only a nested list is counted.
        {"<ol start=\"3\"><li>x</li><li><ul><li>b</li></ul></li><li>d</li></ol>",
         {{"x", 5, 3, 2.0}, {"b", 3, 1, 4.0, 5, 4}, {"d", 5, 5, 2.0}}},
        {"<ul><li><ol type=\"a\"><li></li><li>b</li></ol></li><li>d</li></ul>",
         {{"b", 12, 1, 4.0, 2, 1}, {"d", 2, 2, 2.0}}},
        // An empty nested list shows nothing: the text after it is the item's first line.
        {"<ol><li><ul></ul>c</li><li>d</li></ol>", {{"c", 5, 1, 2.0}, {"d", 5, 2, 2.0}}},
        // The nested list's first item shows nothing before a list nested deeper: both items are counted, and
        // the deepest first line carries the markers of both, one and two levels left of its own.
        {"<ol><li><ol><li><ol><li>a</li></ol></li><li>b</li></ol></li><li>d</li></ol>",
         {{"a", 5, 1, 6.0, 5, 1, 5, 1}, {"b", 5, 2, 4.0}, {"d", 5, 2, 2.0}}},
        // ... and when the deeper list is empty, the nested list's next item is its first shown line.
        {"<ol><li><ol><li><ol></ol></li><li>b</li></ol></li><li>d</li></ol>",
         {{"b", 5, 1, 4.0, 5, 1}, {"d", 5, 2, 2.0}}},
        // Every item up the chain has its marker on that line, at its own indent: one, two and three levels left.
        {"<ol><li><ol type=\"a\"><li><ul><li><ol start=\"4\"><li>a</li></ol></li></ul></li></ol></li></ol>",
         {{"a", 5, 4, 8.0, 4, 1, 12, 1, 5, 1}}},
        // Past the indent levels a nested list stands where its item stands: that item is counted, with no marker
        // (it would cover the one beside the line); the items above have theirs at their indents.
        {"<ol><li><ol><li><ol><li><ol><li><ol><li>a</li></ol></li><li>x</li></ol></li><li>y</li></ol></li>"
         "<li>z</li></ol></li><li>d</li></ol>",
         {{"a", 5, 1, 8.0, 5, 1, 5, 1, 5, 1}, {"x", 5, 2, 8.0}, {"y", 5, 2, 6.0}, {"z", 5, 2, 4.0}, {"d", 5, 2, 2.0}}},
        // Blocks still open around the nested list show nothing: no empty numbered line before it.
        {"<ol><li>x</li><li><div><ol><li>a</li><li>b</li></ol>c</div></li><li>d</li></ol>",
         {{"x", 5, 1, 2.0}, {"a", 5, 1, 4.0, 5, 2}, {"b", 5, 2, 4.0}, {"c", 0, -1, 2.0}, {"d", 5, 3, 2.0}}},
        {"<ol><li><div class=\"w\"><div><section><ol><li>a</li></ol></section></div></div></li><li>d</li></ol>",
         {{"a", 5, 1, 4.0, 5, 1}, {"d", 5, 2, 2.0}}},
        {"<ol><li><div><ol><li><div><ul><li>a</li></ul></div></li></ol></div></li></ol>",
         {{"a", 4, 1, 6.0, 5, 1, 5, 1}}},
        // A table that blocks still open around it wrap carries the item's marker and number: no empty numbered
        // paragraph before it.
        {"<ol><li><div><table><tr><td>t</td></tr></table></div></li><li>d</li></ol>",
         {{"", 5, 1, 2.0}, {"t", 0, -1, -1.0}, {"d", 5, 2, 2.0}}},
        {"<ol><li>x</li><li><div class=\"w\"><div><table><tr><td>t</td></tr></table>after</div></div></li>"
         "<li>d</li></ol>",
         {{"x", 5, 1, 2.0}, {"", 5, 2, 2.0}, {"t", 0, -1, -1.0}, {"after", 0, -1, 2.0}, {"d", 5, 3, 2.0}}},
        // ... and so it does after empty blocks closed before it.
        {"<ol><li><div></div><div><table><tr><td>t</td></tr></table></div></li><li>d</li></ol>",
         {{"", 5, 1, 2.0}, {"t", 0, -1, -1.0}, {"d", 5, 2, 2.0}}},
        {"<ol><li>x</li><li><p></p><div class=\"w\"></div><table><tr><td>t</td></tr></table>after</li><li>d</li>"
         "</ol>",
         {{"x", 5, 1, 2.0}, {"", 5, 2, 2.0}, {"t", 0, -1, -1.0}, {"after", 0, -1, 2.0}, {"d", 5, 3, 2.0}}},
        // A table standing for the nested list's first item carries both markers.
        {"<ol><li><ul><li><table><tr><td>t</td></tr></table></li></ul></li><li>d</li></ol>",
         {{"", 3, 1, 4.0, 5, 1}, {"t", 0, -1, -1.0}, {"d", 5, 2, 2.0}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.body);
        EXPECT_EQ(items(test.body), test.written);
    }
}

TEST_F(XHTMLTagListActionTest, AnEmptyBlockDrawingABoxBeforeATableOpeningAnItemIsWrittenWithoutTheMarker)
{
    struct Case
    {
        const char* body;
        std::vector<Item> written;
        bool boxFirst; // the first paragraph written draws a box (a border or a background)
    };
    const Case cases[] = {
        // A closed empty block with a border (beside empty blocks without one) before the item's table: it stands
        // at the item's indent with no marker or number, and the table still carries them.
        {"<ol><li><div></div><p class=\"rule\"></p><div><table><tr><td>t</td></tr></table></div>after</li>"
         "<li>d</li></ol>",
         {{"", 0, -1, 2.0}, {"", 5, 1, 2.0}, {"t", 0, -1, -1.0}, {"after", 0, -1, 2.0}, {"d", 5, 2, 2.0}},
         true},
        {"<ul><li><p style=\"background-color: #c0c0c0\"></p><table><tr><td>t</td></tr></table></li></ul>",
         {{"", 0, -1, 2.0}, {"", 2, 1, 2.0}, {"t", 0, -1, -1.0}},
         true},
        // A boxed block still open around the table is no empty block of its own: the table, which carries the
        // marker, takes its box.
        {"<ol><li><div class=\"box\"><table><tr><td>t</td></tr></table></div></li><li>d</li></ol>",
         {{"", 5, 1, 2.0}, {"t", 0, -1, -1.0}, {"d", 5, 2, 2.0}},
         true},
        // Nor is a block without a box.
        {"<ol><li><div><table><tr><td>t</td></tr></table></div></li><li>d</li></ol>",
         {{"", 5, 1, 2.0}, {"t", 0, -1, -1.0}, {"d", 5, 2, 2.0}},
         false},
        // Items so opened among others are numbered on, neither skipping nor repeating a number.
        {"<ol><li><p class=\"rule\"></p><table><tr><td>t</td></tr></table></li><li>c</li>"
         "<li value=\"7\"><p class=\"rule\"></p><table><tr><td>u</td></tr></table></li><li>e</li></ol>",
         {{"", 0, -1, 2.0},
          {"", 5, 1, 2.0},
          {"t", 0, -1, -1.0},
          {"c", 5, 2, 2.0},
          {"", 0, -1, 2.0},
          {"", 5, 7, 2.0},
          {"u", 0, -1, -1.0},
          {"e", 5, 8, 2.0}},
         true},
        // In a nested list the box stands at the inner item's indent; the outer list's numbers go on.
        {"<ol><li><div class=\"box\"></div>a<ol><li>b</li><li><div class=\"box\"></div><div class=\"box\"></div>"
         "<table><tr><td>t</td></tr></table>x</li><li>c</li></ol></li><li>d</li></ol>",
         {{"", 5, 1, 2.0},
          {"a", 0, -1, 2.0},
          {"b", 5, 1, 4.0},
          {"", 0, -1, 4.0},
          {"", 0, -1, 4.0},
          {"", 5, 2, 4.0},
          {"t", 0, -1, -1.0},
          {"x", 0, -1, 4.0},
          {"c", 5, 3, 4.0},
          {"d", 5, 2, 2.0}},
         true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.body);
        EXPECT_EQ(
            items(test.body,
                  "<style>p.rule { margin-top: 2em; border-top: 1px solid } div.box { border: 1px solid }</style>"),
            test.written);
        const std::vector<RecordingBookReader::Paragraph>& paragraphs = m_reader->paragraphs();
        ASSERT_FALSE(paragraphs.empty());
        const TextStyle* first = paragraphs.front().style.get();
        const bool box = first != nullptr
            && (first->borderStyle(TextStyle::BorderSide::Top) != 0 || !first->backgroundColour().empty());
        EXPECT_EQ(box, test.boxFirst);
    }
}

TEST_F(XHTMLTagListActionTest, HeadingInsideAnItemComesFirst)
{
    const std::vector<Item> written = items("<ul><li>a<h3>H</h3>b</li></ul>");
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].text, "H");
    EXPECT_EQ(m_reader->paragraphs()[0].kind, 33);
    EXPECT_EQ(written[1], (Item {"ab", 2, 1, 2.0}));
}

TEST_F(XHTMLTagListActionTest, ItemsOutsideListsUseTheUnorderedDefaults)
{
    struct Case
    {
        const char* body;
        std::vector<Item> written;
    };
    const Case cases[] = {
        {"<li>a</li><li>b</li>", {{"a", 2, 1, 2.0}, {"b", 2, 2, 2.0}}},
        // The first item's text so far is written when the second starts; what follows the inner item is
        // plain text after it, in a paragraph of its own.
        {"<li>a<li>b</li>c</li>", {{"a", 2, 1, 2.0}, {"b", 2, 2, 2.0}, {"c", 0, -1, -1.0}}},
        // Flushed when the nested list starts, the first part keeps its own marker.
        {"<li>a<ol><li>b</li></ol>c</li><li>d</li>",
         {{"a", 2, 1, 2.0}, {"b", 5, 1, 2.0}, {"c", 0, -1, -1.0}, {"d", 2, 2, 2.0}}},
        {"<ul><li>a</li></ul><li>b</li>", {{"a", 2, 1, 2.0}, {"b", 2, 1, 2.0}}},
        {"<li></li><li>a</li>", {{"a", 2, 1, 2.0}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.body);
        const std::vector<Item> written = items(std::string("<div>") + test.body + "</div>");
        // The div's own paragraph stays empty.
        std::vector<Item> listed;
        for (const Item& item : written) {
            if (!item.text.empty()) {
                listed.push_back(item);
            }
        }
        EXPECT_EQ(listed, test.written);
    }
}

TEST_F(XHTMLTagListActionTest, ListStateStartsAfreshInEveryFile)
{
    // A document that breaks off inside two lists (one that closes them wrongly is read on to its end).
    m_reader = std::make_unique<RecordingBookReader>();
    m_parser = std::make_unique<XHTMLParser>(m_reader.get(), true, false);
    ASSERT_TRUE(parseXhtml(*m_parser, m_folder, "ch1.xhtml", "<html><body><ol><li>a<ol><li>b"));
    const XHTMLParser::ListState& open = m_parser->getListState();
    EXPECT_EQ(open.listDepth, 2);
    ASSERT_TRUE(parseXhtml(*m_parser, m_folder, "ch2.xhtml", xhtmlDocument("<p>c</p>")));
    const XHTMLParser::ListState& fresh = m_parser->getListState();
    EXPECT_EQ(fresh.listDepth, 0);
    EXPECT_FALSE(fresh.collecting);
    EXPECT_TRUE(fresh.itemCounters.empty());
    EXPECT_TRUE(fresh.elementLists.empty());
    EXPECT_EQ(m_reader->paragraphs().back().text, "c");
}

} // namespace
