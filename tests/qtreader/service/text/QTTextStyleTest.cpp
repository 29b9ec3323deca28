/*
 * Checks that QTTextStyle turns a style text into the right fields, and that its length
 * conversions match the engine's. Each test builds a style text in one of two ways: by hand, from
 * 16-bit units with units() and lengthEntry(), or by writing an engine TextStyle through
 * TextBlockWriter and dropping the record's first four bytes. It then parses the text and compares
 * fieldsOf() for the whole style against defaultsWith() the expected changes, so a field changed
 * by accident also fails. The LengthToPixelTest cases create and destroy a ConfigCoreService to
 * set the reader's text size, then check lengthToPixel and styleLengthToPixel against a table and
 * against the engine's own conversions.
 */
#include "qtreader/src/service/text/QTTextStyle.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include <QSettings>
#include <gtest/gtest.h>

#include "engine/foundation/text/TextStyle.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "tests/qtreader/common/service/MessageCapture.h"
#include "tests/qtreader/service/text/TextBlockWriter.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

using Fields = std::map<std::string, std::string>;

// Renders an optional colour so that an unset one ("none") and one that failed to parse
// ("invalid") differ from any real colour. Real colours print with alpha first, so an opaque #abc
// reads as #ffaabbcc.
std::string colourText(const std::optional<QColor>& colour)
{
    if (!colour) {
        return "none";
    }
    if (!colour->isValid()) {
        return "invalid";
    }
    return colour->name(QColor::HexArgb).toStdString();
}

std::string lengthText(const QTTextLength& length)
{
    char text[64];
    // Five decimals keep the small offset the parser adds visible: a parsed 1.5 in unit 2 prints
    // as 1.50001/2, while setLength(118, 3, 0) prints as 3.00000/0.
    std::snprintf(text, sizeof(text), "%.5f/%d", length.value, length.unit);
    return text;
}

// Every field of a style as text, so that a test states exactly which fields a style text changes.
Fields fieldsOf(const QTTextStyle& s)
{
    // Every key here must match a name used in the tests' changes. A field left out of this map
    // would go unchecked by every comparison.
    return {
        {"color", colourText(s.color)},
        {"backgroundColor", colourText(s.backgroundColor)},
        {"extraText", s.extraText ? "'" + *s.extraText + "'" : "none"},
        {"fontFamily", s.fontFamily},
        {"itemFontFamily", s.itemFontFamily ? "'" + *s.itemFontFamily + "'" : "none"},
        {"textAlign", std::to_string(s.textAlign)},
        {"verticalAlign", std::to_string(s.verticalAlign)},
        {"listType", std::to_string(s.listType)},
        {"colspan", std::to_string(s.colspan)},
        {"rowspan", std::to_string(s.rowspan)},
        {"cellColumn", std::to_string(s.cellColumn)},
        {"rightRun", std::to_string(s.rightRun ? 1 : 0)},
        {"itemParagraph", std::to_string(s.itemParagraph ? 1 : 0)},
        {"tableColumns", std::to_string(s.tableColumns)},
        {"direction", std::to_string(s.direction)},
        {"attribute6", std::to_string(s.attribute6)},
        {"outerListType", std::to_string(s.outerListType)},
        {"outerItemNumber", std::to_string(s.outerItemNumber)},
        {"fartherListTypes", std::to_string(s.fartherListTypes[0]) + "," + std::to_string(s.fartherListTypes[1])},
        {"fartherItemNumbers", std::to_string(s.fartherItemNumbers[0]) + "," + std::to_string(s.fartherItemNumbers[1])},
        {"bold", std::to_string(s.bold)},
        {"italic", std::to_string(s.italic)},
        {"decoration", std::to_string(s.decoration)},
        {"fontSize", lengthText(s.fontSize)},
        {"width", lengthText(s.width)},
        {"height", lengthText(s.height)},
        {"length100", lengthText(s.length100)},
        {"paddingLeft", lengthText(s.paddingLeft)},
        {"paddingTop", lengthText(s.paddingTop)},
        {"paddingRight", lengthText(s.paddingRight)},
        {"paddingBottom", lengthText(s.paddingBottom)},
        {"length105", lengthText(s.length105)},
        {"marginLeft", lengthText(s.marginLeft)},
        {"marginTop", lengthText(s.marginTop)},
        {"marginRight", lengthText(s.marginRight)},
        {"marginBottom", lengthText(s.marginBottom)},
        {"textIndent", lengthText(s.textIndent)},
        {"lineHeight", lengthText(s.lineHeight)},
        {"borderLeftStyle", std::to_string(s.borderLeftStyle)},
        {"borderTopStyle", std::to_string(s.borderTopStyle)},
        {"borderRightStyle", std::to_string(s.borderRightStyle)},
        {"borderBottomStyle", std::to_string(s.borderBottomStyle)},
        {"borderLeftColor", colourText(s.borderLeftColor)},
        {"borderTopColor", colourText(s.borderTopColor)},
        {"borderRightColor", colourText(s.borderRightColor)},
        {"borderBottomColor", colourText(s.borderBottomColor)},
        {"borderLeftWidth", lengthText(s.borderLeftWidth)},
        {"borderTopWidth", lengthText(s.borderTopWidth)},
        {"borderRightWidth", lengthText(s.borderRightWidth)},
        {"borderBottomWidth", lengthText(s.borderBottomWidth)},
    };
}

// The fields of a new style with `changes` applied.
Fields defaultsWith(const Fields& changes)
{
    // A default-constructed style is the baseline, so the expectations follow whatever defaults
    // QTTextStyle has.
    const QTTextStyle fresh;
    Fields fields = fieldsOf(fresh);
    for (const auto& change : changes) {
        // A misspelt field name in a test's changes fails here, by name. Without this check it
        // would silently add a key that only shows up as a map mismatch.
        EXPECT_EQ(fields.count(change.first), 1u) << change.first;
        fields[change.first] = change.second;
    }
    return fields;
}

// A style text as the engine lays it out: each item one 16-bit little-endian unit.
QByteArray units(std::initializer_list<int> items)
{
    // Each item becomes two bytes, low byte first. For example, units({300}) gives 0x2C then 0x01,
    // and units({0xFFFF}) gives two 0xFF bytes.
    QByteArray bytes;
    for (const int item : items) {
        bytes.append(static_cast<char>(item & 0xFF));
        bytes.append(static_cast<char>((item >> 8) & 0xFF));
    }
    return bytes;
}

// A length entry: key ':' digits unit ';'.
QByteArray lengthEntry(int key, const char* digits, int unit)
{
    // The value is written as text, one unit per character, and the unit code follows the digits
    // directly before ';'. For example, lengthEntry(110, "1.5", 2) is the units 110, ':', '1',
    // '.', '5', 2, ';'.
    QByteArray bytes = units({key, ':'});
    for (const char* c = digits; *c != '\0'; ++c) {
        bytes += units({*c});
    }
    return bytes + units({unit, ';'});
}

// The payload of the style record the engine's text model writes for `style` (into a file in `folder`).
QByteArray styleTextWritten(const TempFolder& folder, const TextStyle& style)
{
    // The writer's file lives in the caller's temporary folder; finish() returns the whole record
    // of the single style written.
    TextBlockWriter writer(nullptr, folder.filePath("style.cache"), 0);
    writer.style(style);
    const std::string record = writer.finish();
    EXPECT_GE(record.size(), 4u);
    // The record's first four bytes come before the payload and are dropped, so the parser sees
    // only the style text. The size check above guards this subtraction.
    return QByteArray(record.data() + 4, static_cast<int>(record.size()) - 4);
}

class QTTextStyleTest : public ::testing::Test
{
protected:
    // The engine's test platform must be in place before TextBlockWriter writes its file.
    void SetUp() override { installEngineTestPlatform(); }

    QByteArray engineStyleText(const TextStyle& style) { return styleTextWritten(m_folder, style); }

    // Each test gets its own folder for the writer's file.
    TempFolder m_folder;
};

// Spells one entry out as raw bytes rather than through units(), so the parser's reading of key 0
// does not rest on the helper.
TEST_F(QTTextStyleTest, ZeroKeyIsTextAlignAndTheTrailingByteIsIgnored)
{
    QTTextStyle style;
    // The explicit size of 8 keeps the embedded zero bytes, which would otherwise end the string
    // at the first one.
    style.parse(QByteArray("\x00\x00\x3A\x00\x03\x00\x3B\x00", 8));
    EXPECT_EQ(fieldsOf(style), defaultsWith({{"textAlign", "3"}}));
}

TEST_F(QTTextStyleTest, HandWrittenStyleTexts)
{
    struct Case
    {
        const char* name;
        QByteArray text;
        Fields changes;
    };
    // Each case lists only the fields it expects to change from a fresh style; an empty list
    // asserts that the text changes nothing. Parsed length values carry an added 0.00001, so "1.5"
    // reads as 1.50001, "-1.5" as -1.49999 and an empty number as 0.00001.
    const Case cases[] = {
        {"font size 1.5em", lengthEntry(110, "1.5", 2), {{"fontSize", "1.50001/2"}}},
        {"the reader's indent in character cells", lengthEntry(111, "2", 12), {{"textIndent", "2.00001/12"}}},
        {"unit code 13 is ignored", lengthEntry(110, "3", 13), {}},
        {"a hanging indent", lengthEntry(111, "-1.5", 2), {{"textIndent", "-1.49999/2"}}},
        {"length without a number reads 0", lengthEntry(111, "", 0), {{"textIndent", "0.00001/0"}}},
        {"lengths 100 and 105 are kept",
         lengthEntry(100, "4", 0) + lengthEntry(105, "5", 1),
         {{"length100", "4.00001/0"}, {"length105", "5.00001/1"}}},
        {"keys above 118 carry nothing", lengthEntry(119, "4", 0), {}},
        {"an empty value changes nothing", units({0, ':', ';', 51, ':', ';'}), {}},
        {"later entries win", units({0, ':', 1, ';', 0, ':', 2, ';'}), {{"textAlign", "2"}}},
        {"an entry without ':' is skipped", units({4, 3, ';', 5, ':', 2, ';'}), {{"listType", "2"}}},
        {"flags are set by a positive byte",
         units({1, ':', 1, ';', 2, ':', 0, ';', 3, ':', 0xFF, ';'}),
         {{"bold", "1"}}},
        {"spans above 10 are kept", units({11, ':', 12, ';', 12, ':', 3, ';'}), {{"rowspan", "12"}, {"colspan", "3"}}},
        {"negative integers",
         units({6, ':', 0xFE, ';', 4, ':', 0xFF, ';'}),
         {{"attribute6", "-2"}, {"verticalAlign", "-1"}}},
        {"keys 20, 25 to 49 and 61 to 99 are ignored",
         units({20, ':', 1, ';', 25, ':', 1, ';', 49, ':', 1, ';', 61, ':', 1, ';', 99, ':', 1, ';'}),
         {}},
        {"key 60 gives an item's family", units({60, ':', 'a', ';'}), {{"itemFontFamily", "'a'"}}},
        {"an item's family may be empty", units({60, ':', ';'}), {{"itemFontFamily", "''"}}},
        {"key 23 gives the direction", units({23, ':', 2, ';'}), {{"direction", "2"}}},
        {"a direction key of another value gives none", units({23, ':', 3, ';', 23, ':', 0xFF, ';'}), {}},
        {"key 21 sets a run at the line's right edge", units({21, ':', 1, ';'}), {{"rightRun", "1"}}},
        {"key 24 marks a later paragraph of a list item", units({24, ':', 1, ';'}), {{"itemParagraph", "1"}}},
        {"key 22 counts a table's columns", units({22, ':', 7, ';'}), {{"tableColumns", "7"}}},
        // A damaged or hostile file: spans and columns stay in what the parser writes (0, or 2 to 1000).
        {"a negative span is none", units({11, ':', 0xF6, ';', 12, ':', 0xFF, ';'}), {}},
        {"a span of 1 is none", units({11, ':', 1, ';', 12, ':', 1, ';'}), {}},
        {"huge spans and columns are clamped",
         units({11,   ':',  0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, ';',  12,   ':',  0x01, 0x3F, 0x3F,
                0x3F, 0x3F, 0x3F, ';',  22,   ':',  0x01, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, ';'}),
         {{"rowspan", "0"}, {"colspan", "1000"}, {"tableColumns", "1000"}}},
        {"negative columns are none", units({22, ':', 0xF0, ';'}), {}},
        {"key 19 names a cell column", units({19, ':', 2, ';'}), {{"cellColumn", "2"}}},
        {"the markers two and three levels left",
         units({15, ':', 12, ';', 16, ':', 2, ';', 17, ':', 5, ';', 18, ':', 0xFD, ';'}),
         {{"fartherListTypes", "12,5"}, {"fartherItemNumbers", "2,-3"}}},
        {"the outer marker",
         units({13, ':', 5, ';', 14, ':', 7, ';'}),
         {{"outerListType", "5"}, {"outerItemNumber", "7"}}},
        {"extra text", units({53, ':', 'a', 'b', ';'}), {{"extraText", "'ab'"}}},
        {"extra text takes an empty value", units({53, ':', ';'}), {{"extraText", "''"}}},
        {"the second part only", units({0, ':', 3, ':', 2, ';'}), {{"textAlign", "3"}}},
        {"a colour", units({51, ':', '#', 'a', 'b', 'c', ';'}), {{"color", "#ffaabbcc"}}},
        {"a colour without #", units({52, ':', 'r', 'e', 'd', ';'}), {{"backgroundColor", "none"}}},
        {"empty text", QByteArray(), {}},
    };
    // Each case parses into a new style, so no entry carries over into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Captures the messages logged while this case parses.
        MessageCapture log;
        QTTextStyle style;
        style.parse(c.text);
        EXPECT_EQ(fieldsOf(style), defaultsWith(c.changes));
        // Of these cases, only "spans above 10 are kept" leaves a rowspan above 10 (12), and the
        // parser is expected to log that value.
        if (style.rowspan > 10) {
            EXPECT_TRUE(MessageCapture::messages().contains("Rowspan : 12"));
        }
    }
}

TEST_F(QTTextStyleTest, ReadsWhatTheEngineWrites)
{
    using Side = TextStyle::BorderSide;
    struct Case
    {
        const char* name;
        // Applies the case's settings to a fresh engine style before it is written.
        std::function<void(TextStyle&)> set;
        Fields changes;
    };
    // These expectations show how engine values survive the round trip. A list item number lands
    // in attribute6. Justified alignment (4) and the automatic direction are not carried. Spans
    // are clamped to 1000. Lengths come back with the parser's 0.00001 added, with unit codes 0,
    // 1, 2 and 5 for px, pt, em and percent.
    const Case cases[] = {
        {"nothing set", [](TextStyle&) {}, {}},
        {"centred", [](TextStyle& s) { s.setTextAlign(3); }, {{"textAlign", "3"}}},
        {"right", [](TextStyle& s) { s.setTextAlign(2); }, {{"textAlign", "2"}}},
        {"justified reads as unset", [](TextStyle& s) { s.setTextAlign(4); }, {}},
        {"superscript", [](TextStyle& s) { s.setVerticalAlign(3); }, {{"verticalAlign", "3"}}},
        {"bold italic underlined",
         [](TextStyle& s) {
             s.setFontWeight(1);
             s.setFontStyle(1);
             s.setTextDecoration(1);
         },
         {{"bold", "1"}, {"italic", "1"}, {"decoration", "1"}}},
        {"list item",
         [](TextStyle& s) {
             s.setListStyleType(5);
             s.setListItemNumber(4);
         },
         {{"listType", "5"}, {"attribute6", "4"}}},
        {"list item 0", [](TextStyle& s) { s.setListItemNumber(0); }, {{"attribute6", "0"}}},
        // Numbers whose byte is a separator, and numbers past a signed byte.
        {"list item 58", [](TextStyle& s) { s.setListItemNumber(58); }, {{"attribute6", "58"}}},
        {"list item 59", [](TextStyle& s) { s.setListItemNumber(59); }, {{"attribute6", "59"}}},
        {"list item 127", [](TextStyle& s) { s.setListItemNumber(127); }, {{"attribute6", "127"}}},
        {"list item 128", [](TextStyle& s) { s.setListItemNumber(128); }, {{"attribute6", "128"}}},
        {"list item 300", [](TextStyle& s) { s.setListItemNumber(300); }, {{"attribute6", "300"}}},
        {"list item 2147483647", [](TextStyle& s) { s.setListItemNumber(2147483647); }, {{"attribute6", "2147483647"}}},
        {"outer item 500",
         [](TextStyle& s) { s.setOuterListMarker(5, 500); },
         {{"outerListType", "5"}, {"outerItemNumber", "500"}}},
        // Items count below 1 in lists that start there or count down.
        {"list item -2", [](TextStyle& s) { s.setListItemNumber(-2); }, {{"attribute6", "-2"}}},
        {"list item -200", [](TextStyle& s) { s.setListItemNumber(-200); }, {{"attribute6", "-200"}}},
        {"list item -2147483648",
         [](TextStyle& s) { s.setListItemNumber(-2147483647 - 1); },
         {{"attribute6", "-2147483648"}}},
        {"a chain of items up three levels",
         [](TextStyle& s) {
             // The third argument picks the level: 1 fills the outer marker, while 2 and 3 fill
             // the first and second farther entries, as the expected fields show.
             s.setOuterListMarker(4, 1, 1);
             s.setOuterListMarker(12, 300, 2);
             s.setOuterListMarker(5, -3, 3);
         },
         {{"outerListType", "4"},
          {"outerItemNumber", "1"},
          {"fartherListTypes", "12,5"},
          {"fartherItemNumbers", "300,-3"}}},
        {"wide spans",
         [](TextStyle& s) {
             s.setColumnSpan(200);
             s.setRowSpan(59);
         },
         {{"colspan", "200"}, {"rowspan", "59"}}},
        {"a table standing in a cell's columns",
         [](TextStyle& s) {
             s.setCellColumn(0);
             s.setColumnSpan(2);
         },
         {{"cellColumn", "0"}, {"colspan", "2"}}},
        {"cell column 300", [](TextStyle& s) { s.setCellColumn(300); }, {{"cellColumn", "300"}}},
        {"a run at the line's right edge", [](TextStyle& s) { s.setRightRun(true); }, {{"rightRun", "1"}}},
        {"a table's columns", [](TextStyle& s) { s.setTableColumns(300); }, {{"tableColumns", "300"}}},
        {"right to left", [](TextStyle& s) { s.setDirection(TextStyle::kDirectionRightToLeft); }, {{"direction", "2"}}},
        {"left to right", [](TextStyle& s) { s.setDirection(TextStyle::kDirectionLeftToRight); }, {{"direction", "1"}}},
        {"a direction of the text's own is not written",
         [](TextStyle& s) { s.setDirection(TextStyle::kDirectionAuto); },
         {}},
        {"spans past the most a table is given",
         [](TextStyle& s) {
             // Spans far past the limit come back as 1000, the most the parser keeps.
             s.setColumnSpan(2147483647);
             s.setRowSpan(100000);
         },
         {{"colspan", "1000"}, {"rowspan", "1000"}}},
        {"table cell",
         [](TextStyle& s) {
             s.setColumnSpan(3);
             s.setRowSpan(2);
         },
         {{"colspan", "3"}, {"rowspan", "2"}}},
        {"font family", [](TextStyle& s) { s.setFontFamily("Noto Serif"); }, {{"fontFamily", "Noto Serif"}}},
        {"font family in UTF-8", [](TextStyle& s) { s.setFontFamily("宋体"); }, {{"fontFamily", "宋体"}}},
        {"an item's family", [](TextStyle& s) { s.setItemFontFamily("serif"); }, {{"itemFontFamily", "'serif'"}}},
        {"an item in the reader's face", [](TextStyle& s) { s.setItemFontFamily(""); }, {{"itemFontFamily", "''"}}},
        {"a later paragraph of an item", [](TextStyle& s) { s.setItemParagraph(true); }, {{"itemParagraph", "1"}}},
        {"colours",
         [](TextStyle& s) {
             // "#abc" expands to opaque aabbcc, and "transparent" becomes fully transparent black.
             s.setColour("#abc");
             s.setBackgroundColour("transparent");
         },
         {{"color", "#ffaabbcc"}, {"backgroundColor", "#00000000"}}},
        {"borders",
         [](TextStyle& s) {
             s.setBorderStyle(Side::Left, 4);
             s.setBorderStyle(Side::Bottom, 2);
             s.setBorderColour(Side::Top, "#102030");
             s.setBorderColour(Side::Right, "#fff");
         },
         {{"borderLeftStyle", "4"},
          {"borderBottomStyle", "2"},
          {"borderTopColor", "#ff102030"},
          {"borderRightColor", "#ffffffff"}}},
        {"lengths",
         [](TextStyle& s) {
             s.setLength(TextStyle::kLengthFontSize, {1.5, TextStyle::kUnitEm});
             s.setLength(TextStyle::kLengthMarginLeft, {12.5, TextStyle::kUnitPx});
             s.setLength(TextStyle::kLengthTextIndent, {2, TextStyle::kUnitEm});
             s.setLength(TextStyle::kLengthWidth, {50, TextStyle::kUnitPercent});
             s.setLength(TextStyle::kLengthBorderBottomWidth, {3, TextStyle::kUnitPt});
         },
         {{"fontSize", "1.50001/2"},
          {"marginLeft", "12.50001/0"},
          {"textIndent", "2.00001/2"},
          {"width", "50.00001/5"},
          {"borderBottomWidth", "3.00001/1"}}},
    };
    // A fresh engine style per case means only what set() applies is written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextStyle engineStyle;
        c.set(engineStyle);
        QTTextStyle style;
        const QByteArray text = engineStyleText(engineStyle);
        // The payload is read from offset 0 over its whole size.
        style.parseData(text.constData(), 0, text.size());
        EXPECT_EQ(fieldsOf(style), defaultsWith(c.changes));
    }
}

TEST_F(QTTextStyleTest, ParseDataReadsOnlyItsRange)
{
    // Offset 2 and length 8 cover exactly the four units of the entry, leaving the 0xFFFF unit on
    // each side outside the range parsed.
    const QByteArray text = units({0xFFFF}) + units({0, ':', 3, ';'}) + units({0xFFFF});
    QTTextStyle style;
    style.parseData(text.constData(), 2, 8);
    EXPECT_EQ(fieldsOf(style), defaultsWith({{"textAlign", "3"}}));
    QTTextStyle untouched;
    // A zero length reads nothing, so every field stays at its default.
    untouched.parseData(text.constData(), 2, 0);
    EXPECT_EQ(fieldsOf(untouched), defaultsWith({}));
}

TEST_F(QTTextStyleTest, SetLengthKnowsOnlyLengthKeys)
{
    QTTextStyle style;
    // Keys 99 and 119 lie outside the length keys and are ignored. Key 118 sets borderBottomWidth
    // with the value exactly as given, without the 0.00001 the parser adds.
    style.setLength(99, 3, 0);
    style.setLength(119, 3, 0);
    EXPECT_EQ(fieldsOf(style), defaultsWith({}));
    style.setLength(118, 3, 0);
    EXPECT_EQ(fieldsOf(style), defaultsWith({{"borderBottomWidth", "3.00000/0"}}));
}

TEST_F(QTTextStyleTest, ParseColor)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // Shorthand and full hex gain full alpha. Names other than "transparent", and the empty
    // string, yield no colour at all. Malformed hex after '#' yields an invalid QColor.
    const Case cases[] = {
        {"#abc", "#ffaabbcc"},        {"#A0B1C2", "#ffa0b1c2"}, {"red", "none"},     {"", "none"},
        {"transparent", "#00000000"}, {"#ab", "invalid"},       {"#xyz", "invalid"}, {"#", "invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(colourText(QTTextStyle::parseColor(c.text)), c.expected);
    }
}

// Sets the reader's text size through a real configuration backed by an ini file in a temporary
// folder.
class LengthToPixelTest : public ::testing::Test
{
protected:
    // A reader configuration whose text size is `textSize`; it becomes the process-wide one.
    std::unique_ptr<ConfigCoreService> configWithTextSize(int textSize)
    {
        // The settings are kept in a member because the configuration is given a pointer to them.
        // Each loop below destroys its configuration before the next call replaces the settings.
        m_settings = std::make_unique<QSettings>(QString::fromStdString(m_folder.filePath("ReaderConfig.ini")),
                                                 QSettings::IniFormat);
        auto config = std::make_unique<ConfigCoreService>("7", m_settings.get());
        config->load();
        config->setTextSize(textSize);
        return config;
    }

    TempFolder m_folder;
    std::unique_ptr<QSettings> m_settings;
};

TEST_F(LengthToPixelTest, UnitsTable)
{
    // The base-0 rows below fall back to the built-in text size only while no configuration
    // exists.
    ASSERT_EQ(ConfigCoreService::getInstance(), nullptr); // text size 18
    struct Case
    {
        float value;
        int unit;
        int base;
        int expected;
    };
    // Worked rows: 1.50001 in unit 2 (em) with base 18 gives 27, as 1.5 × 18. Base 0 takes the
    // text size, so 2 em gives 36. 50 in unit 5 (percent) of base 30 gives 15. Unit codes -1 and
    // 12 give 0, a zero value gives the text size 18 whatever the unit or base, -2.5 px gives -2,
    // results clamp to the int range, and NaN gives 0.
    const Case cases[] = {
        {5, 0, 18, 5},
        {12, 1, 18, 20},
        {1.50001f, 2, 18, 27},
        {2, 2, 0, 36},
        {2, 3, 10, 20},
        {2, 4, 10, 10},
        {50, 5, 30, 15},
        {1, 6, 0, 96},
        {1, 7, 0, 37},
        {10, 8, 0, 37},
        {4, 9, 0, 3},
        {1, 10, 0, 16},
        {3, 11, 20, 10},
        {99, 11, 20, 10},
        {-2.5f, 0, 0, -2},
        {5, -1, 18, 0},
        {5, 12, 18, 0},
        {0, 2, 0, 18},
        {0, -1, 40, 18},
        {0, 0, 40, 18},
        {1e30f, 0, 0, std::numeric_limits<int>::max()},
        {-1e30f, 2, 18, std::numeric_limits<int>::min()},
        {std::nanf(""), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " unit " + std::to_string(c.unit) + " base " + std::to_string(c.base));
        EXPECT_EQ(lengthToPixel(c.value, c.unit, c.base), c.expected);
    }
}

// Unlike lengthToPixel, a zero value here gives 0 instead of the text size, and so does a null
// pointer.
TEST_F(LengthToPixelTest, StyleLengthsHaveNoRuleForZero)
{
    const QTTextStyle fresh;
    EXPECT_EQ(styleLengthToPixel(&fresh.fontSize, 0), 0);
    EXPECT_EQ(styleLengthToPixel(nullptr, 18), 0);
    EXPECT_EQ(styleLengthToPixel(&fresh.marginLeft, 18), 0);

    QTTextStyle style;
    style.parse(lengthEntry(110, "1.5", 2));
    // 1.50001 em of base 18 gives 27.
    EXPECT_EQ(styleLengthToPixel(&style.fontSize, 18), 27);
    EXPECT_EQ(styleLengthToPixel(&style.fontSize, 0), 27); // base 0: the text size, 18 without a configuration
}

TEST_F(LengthToPixelTest, TheReaderTextSizeComesFromTheCurrentConfiguration)
{
    {
        // While this configuration exists, base 0 and zero values use its text size of 20: 0 em
        // gives 20 and 2 em gives 40.
        const std::unique_ptr<ConfigCoreService> config = configWithTextSize(20);
        EXPECT_EQ(lengthToPixel(0, 2, 0), 20);
        EXPECT_EQ(lengthToPixel(2, 2, 0), 40);
        const QTTextLength twoEm {2, 2};
        EXPECT_EQ(styleLengthToPixel(&twoEm, 0), 40);
    }
    // Gone again: back to the built-in size.
    EXPECT_EQ(lengthToPixel(0, 2, 0), 18);
}

// Pagination measures a line's characters at TextStyle::fontSizeToPixel and takes its margins, paddings and line
// height at TextStyle::layoutLengthToPixel; the layout draws them at fontSizeToPixel and styleLengthToPixel. The two
// sides give the same pixels for every length a book or the parser can produce, or the lines the engine counted
// are not the lines drawn.
TEST_F(LengthToPixelTest, PaginationConvertsLengthsAsTheLayoutDoes)
{
    // The sizes include values whose doubles fall just off their decimal form, such as 0.7f
    // widened and 1.8 × 0.7, so that any rounding difference between the two conversions shows.
    const double sizes[] = {0.0,  0.5,  0.625, 0.68, 0.7, static_cast<double>(0.7f),
                            0.8,  0.85, 0.87,  0.96, 1.0, 1.2,
                            1.25, 1.4,  1.5,   1.6,  1.8, 1.8 * 0.7,
                            2.0,  2.4,  10.5,  12,   50,  85,
                            120};
    // Each of these twelve unit constants is crossed with every size.
    const int32_t units[] = {TextStyle::kUnitPx, TextStyle::kUnitPt,      TextStyle::kUnitEm, TextStyle::kUnitRem,
                             TextStyle::kUnitEx, TextStyle::kUnitPercent, TextStyle::kUnitIn, TextStyle::kUnitCm,
                             TextStyle::kUnitMm, TextStyle::kUnitQ,       TextStyle::kUnitPc, TextStyle::kUnitCh};
    // The configuration sets the text size that the reader side reads, while the engine side takes
    // the same size as an argument.
    for (const int textSize : {16, 18, 20, 23, 28}) {
        const std::unique_ptr<ConfigCoreService> config = configWithTextSize(textSize);
        for (const int32_t unit : units) {
            for (const double size : sizes) {
                SCOPED_TRACE(std::to_string(size) + " unit " + std::to_string(unit) + " text size "
                             + std::to_string(textSize));
                // fontSizeToPixel on the reader side has no text-size argument, so it depends on
                // the configuration created above.
                EXPECT_EQ(TextStyle::fontSizeToPixel(size, unit, textSize), fontSizeToPixel(QTTextLength {size, unit}));
            }
        }
    }
    // No configuration exists in this loop; both sides receive only the explicit base.
    for (const int base : {13, 17, 20, 27, 36}) {
        for (const int32_t unit : units) {
            for (const double size : sizes) {
                SCOPED_TRACE(std::to_string(size) + " unit " + std::to_string(unit) + " base " + std::to_string(base));
                const QTTextLength length {size, unit};
                EXPECT_EQ(TextStyle::layoutLengthToPixel(size, unit, base), styleLengthToPixel(&length, base));
            }
        }
    }
}

// Pagination converts a length from the value the layout reads back from the block file (TextStyle::
// layoutReadValue): for products of nested sizes, whose doubles sit just below the six-decimal text written, the
// engine's pixels are the layout's, as a font size and as a margin.
TEST_F(LengthToPixelTest, PaginationCountsLengthsAsTheLayoutReadsThemBack)
{
    // This fixture has no SetUp, so the platform the writer needs is installed here.
    installEngineTestPlatform(); // the text model writes the style record through the engine's files
    // These are products of decimals whose doubles lie just below their six-decimal text, plus a
    // tiny and a huge value at the ends.
    const double values[] = {1.4 * 1.5, 1.4 * 3, 1.2 * 1.75, 0.7 * 3, 0.85 * 0.8, 1.3 * 2, 2.5 / 6 * 2, 0.02, 1e9};
    for (const int textSize : {15, 18, 25, 30, 45, 60}) {
        const std::unique_ptr<ConfigCoreService> config = configWithTextSize(textSize);
        for (const double value : values) {
            for (const int32_t unit : {TextStyle::kUnitEm, TextStyle::kUnitPercent, TextStyle::kUnitPx}) {
                SCOPED_TRACE(std::to_string(value) + " unit " + std::to_string(unit) + " text size "
                             + std::to_string(textSize));
                TextStyle engineStyle;
                // The same value and unit go to the font size and the left margin, so one record
                // exercises both conversions.
                engineStyle.setLength(TextStyle::kLengthFontSize, {value, unit});
                engineStyle.setLength(TextStyle::kLengthMarginLeft, {value, unit});
                const QByteArray text = styleTextWritten(m_folder, engineStyle);
                QTTextStyle style;
                style.parseData(text.constData(), 0, text.size());
                // The engine side converts the value the layout reads back rather than the value
                // set, so both sides start from the same number.
                const double read = TextStyle::layoutReadValue(value);
                EXPECT_EQ(TextStyle::fontSizeToPixel(read, unit, textSize), fontSizeToPixel(style.fontSize));
                EXPECT_EQ(TextStyle::layoutLengthToPixel(read, unit, textSize),
                          styleLengthToPixel(&style.marginLeft, textSize));
            }
        }
    }
}

} // namespace
