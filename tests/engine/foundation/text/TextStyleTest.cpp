/*
 * Checks the TextStyle helpers that turn CSS text into codes, lengths, colours and pixel sizes,
 * plus how a style object stores, copies and passes values on. The static parsers are fed tables
 * of input text, and every result must match the table, ignoring ASCII case where noted. The pixel
 * converters are pinned with worked values, including saturation at the int32 maximum and rounding
 * up to a step. Style objects are checked for what inherit() and merge() take from another style,
 * for lengths read back in ascending id order, for deep clones, and for the instance counters and
 * per-thread read-back values when two threads run at once.
 */
#include "engine/foundation/text/TextStyle.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/base/StringUtil.h"

namespace {

using BorderSide = TextStyle::BorderSide;

// Short names for the three unit codes most cases use; the other units are written out with the
// TextStyle prefix.
constexpr int32_t kPx = TextStyle::kUnitPx;
constexpr int32_t kPt = TextStyle::kUnitPt;
constexpr int32_t kEm = TextStyle::kUnitEm;

// ASSERT_NE in a void helper returns only from this helper, so a null length fails the test but
// the caller keeps running. The dereferences below are therefore reached only for a non-null
// pointer.
void expectLength(const TextStyleLength* length, double value, int32_t unit)
{
    ASSERT_NE(length, nullptr);
    EXPECT_DOUBLE_EQ(length->value, value);
    EXPECT_EQ(length->unit, unit);
}

// Each case pins the value and unit that parseLength reads from one text, and every case in the
// table is checked, not just the first failure.
TEST(TextStyleTest, ParseLengthReadsNumberAndUnit)
{
    struct Case
    {
        std::string text;
        double value;
        int32_t unit;
    };
    // The table gives these rules. A decimal point makes the unit em even when px is written, so
    // "12.0px" is 12 em. Blank text gives the -1 px marker, while text with no leading number
    // gives 0 px. Surrounding whitespace is skipped, and reading stops after the first number, so
    // "1.2.3em" is 1.2 em. An unknown unit such as "vw" falls back to px, and a number too long
    // for a double reads as 0 px.
    const Case cases[] = {
        {"12px", 12, kPx},
        {"12", 12, kPx},
        {"1.5", 1.5, kEm}, // a point without a unit reads as em
        {"1.5px", 1.5, kEm}, // ... and so does a point with px
        {"12.0px", 12, kEm},
        {"2em", 2, kEm},
        {"50%", 50, TextStyle::kUnitPercent},
        {"  3pt \t", 3, kPt},
        {"", -1, kPx},
        {" \n ", -1, kPx},
        {"auto", 0, kPx},
        {"1.2.3em", 1.2, kEm},
        {"-2em", 0, kPx}, // a minus sign is no part of the number: "-2em" is the unit text
        {".8em", 0.8, kEm},
        {".", 0, kEm},
        {"2EM", 2, kEm}, // units are read in any case
        {"1.5Rem", 1.5, TextStyle::kUnitRem},
        {"1rem", 1, TextStyle::kUnitRem},
        {"1ex", 1, TextStyle::kUnitEx},
        {"1in", 1, TextStyle::kUnitIn},
        {"1cm", 1, TextStyle::kUnitCm},
        {"1mm", 1, TextStyle::kUnitMm},
        {"1q", 1, TextStyle::kUnitQ},
        {"1pc", 1, TextStyle::kUnitPc},
        {"1ch", 1, TextStyle::kUnitCh},
        {"1vw", 1, kPx},
        {std::string(400, '9'), 0, kPx}, // too large for a double: no number
    };
    // SCOPED_TRACE tags any failure inside the loop with the input text, so the failing case can
    // be told apart from the others.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TextStyleLength length = TextStyle::parseLength(c.text);
        EXPECT_DOUBLE_EQ(length.value, c.value);
        EXPECT_EQ(length.unit, c.unit);
    }
}

// The arguments after value and unit are the base size, the rounding step and a default size. The
// expected pixels show each unit's conversion and when the step applies.
TEST(TextStyleTest, LengthToPixelConvertsEveryUnit)
{
    struct Case
    {
        const char* name;
        double value;
        int32_t unit;
        int32_t base;
        float step;
        int32_t defaultSize;
        int32_t pixels;
    };
    // The em cases show the step rule. 2em at base 16 is 32, and with step 3 it rounds up to the
    // next multiple, 33. Step 2 leaves 32, and a step of 0, 0.5 or below 0 skips rounding. The pt
    // cases give different results with defaults 17 and 18, so the default size takes part in pt.
    // Absolute units work out to 96 px per inch: 1in, 2.54cm, 25.4mm and 6pc all give 96. 100q is
    // 25mm, about 94.5, which gives 94. An unknown unit code gives 0, and huge values saturate at
    // INT32_MAX.
    const Case cases[] = {
        {"px", 12.9, kPx, 16, 3, 18, 12},
        {"auto marker", -100, kPx, 16, 3, 18, -100},
        {"em rounded up to the step", 2, kEm, 16, 3, 18, 33},
        {"em already on the step", 2, kEm, 16, 2, 18, 32},
        {"em step 0: no rounding", 2, kEm, 16, 0, 18, 32},
        {"em step 0.5: no rounding", 2, kEm, 16, 0.5f, 18, 32},
        {"em negative step: no rounding", 2, kEm, 16, -4, 18, 32},
        {"pt step 0", 12, kPt, 16, 0, 18, 20},
        {"pt on the step", 12, kPt, 16, 4, 18, 20},
        {"pt default 17", 13, kPt, 16, 4, 17, 20},
        {"pt adds the remainder", 13, kPt, 16, 4, 18, 22},
        {"pt step 0.5: no rounding", 13, kPt, 16, 0.5f, 18, 21},
        {"rem", 1.5, TextStyle::kUnitRem, 16, 3, 18, 24},
        {"ex", 3, TextStyle::kUnitEx, 16, 3, 18, 24},
        {"percent", 50, TextStyle::kUnitPercent, 20, 3, 18, 10},
        {"in", 1, TextStyle::kUnitIn, 16, 3, 18, 96},
        {"cm", 2.54, TextStyle::kUnitCm, 16, 3, 18, 96},
        {"mm", 25.4, TextStyle::kUnitMm, 16, 3, 18, 96},
        {"q", 100, TextStyle::kUnitQ, 16, 3, 18, 94},
        {"pc", 6, TextStyle::kUnitPc, 16, 3, 18, 96},
        {"ch", 3, TextStyle::kUnitCh, 16, 3, 18, 24},
        {"unknown unit", 3, 12, 16, 3, 18, 0},
        {"huge px saturates", 1e300, kPx, 16, 3, 18, 2147483647},
        {"huge em with a step saturates", 1e300, kEm, 16, 3, 18, 2147483647},
        {"huge cm saturates", 1e300, TextStyle::kUnitCm, 16, 3, 18, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextStyle::lengthToPixel(c.value, c.unit, c.base, c.step, c.defaultSize), c.pixels);
    }
}

// Lengths as the page layout takes them: no rounding step, single precision, truncated; pt counts from the base.
TEST(TextStyleTest, LayoutLengthsAreTruncatedWithoutARoundingStep)
{
    struct Case
    {
        const char* name;
        double value;
        int32_t unit;
        int32_t base;
        int32_t pixels;
    };
    // 0.85em at base 18 is 15.3 and truncates to 15, and 85% of 18 truncates the same way. ch
    // gives half the base (9 for 18) whatever the value. NaN gives 0, and a huge px value still
    // saturates.
    const Case cases[] = {
        {"fractional em", 0.85, TextStyle::kUnitEm, 18, 15},
        {"whole em", 2, TextStyle::kUnitEm, 16, 32},
        {"single-precision em", 0.7, TextStyle::kUnitEm, 20, 14},
        {"pt from the base", 12, TextStyle::kUnitPt, 17, 19},
        {"percent", 85, TextStyle::kUnitPercent, 18, 15},
        {"ch ignores the value", 3, TextStyle::kUnitCh, 18, 9},
        {"px", 12.9, TextStyle::kUnitPx, 18, 12},
        {"unknown unit", 3, 12, 18, 0},
        {"huge px saturates", 1e300, TextStyle::kUnitPx, 18, 2147483647},
        {"not a number", std::nan(""), TextStyle::kUnitEm, 18, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextStyle::layoutLengthToPixel(c.value, c.unit, c.base), c.pixels);
    }
    // The rounding step of other lengths would take the fractional em a pixel up.
    EXPECT_EQ(TextStyle::lengthToPixel(0.85, TextStyle::kUnitEm, 18, 1.0f, 18), 16);
    // A font size of the reader's text size; 0 is that size.
    EXPECT_EQ(TextStyle::fontSizeToPixel(0.85, TextStyle::kUnitEm, 18), 15);
    // 12pt at base 18 gives 20, the same result lengthToPixel gave for 12pt with default size 18.
    EXPECT_EQ(TextStyle::fontSizeToPixel(12, TextStyle::kUnitPt, 18), 20);
    // A size of 0 stands for the reader's text size, so the base 18 comes back unchanged.
    EXPECT_EQ(TextStyle::fontSizeToPixel(0, TextStyle::kUnitEm, 18), 18);
}

// Keywords are read in any ASCII case, as CSS reads them; a keyword must be the whole text.
TEST(TextStyleTest, KeywordTablesAreExactAndReadInAnyCase)
{
    // A pointer to any static parser that takes text and returns an int32 code, so one table can
    // cover several keyword parsers and parseUnit.
    struct Case
    {
        int32_t (*function)(const std::string&);
        const char* text;
        int32_t code;
    };
    // The cases show that unmatched text gives 0. "center " with a trailing space is not trimmed
    // for text-align, yet the font-weight and font-style parsers accept a trailing "!important"
    // marker in any case. For border style, "outset", "none" and "hidden" all give 0, while
    // "inherit" has a code of its own.
    const Case cases[] = {
        {TextStyle::textAlignCode, "left", 1},
        {TextStyle::textAlignCode, "justify", 4},
        {TextStyle::textAlignCode, "Center", 3},
        {TextStyle::textAlignCode, "JUSTIFY", 4},
        {TextStyle::textAlignCode, "centre", 0},
        {TextStyle::textAlignCode, "center ", 0},
        {TextStyle::textAlignCode, "start", 1}, // the left of left-to-right text
        {TextStyle::textAlignCode, "START", 1},
        {TextStyle::textAlignCode, "end", 0},
        {TextStyle::textDecorationCode, "line-through", 3},
        {TextStyle::textDecorationCode, "none", 0},
        {TextStyle::verticalAlignCode, "middle", 6},
        {TextStyle::verticalAlignCode, "top", 0},
        {TextStyle::fontWeightCode, "bolder", 2},
        {TextStyle::fontWeightCode, "Bold", 1},
        {TextStyle::fontWeightCode, "BOLD", 1},
        {TextStyle::fontWeightCode, "bold !IMPORTANT", 1},
        {TextStyle::fontStyleCode, "Italic", 1},
        {TextStyle::textDecorationCode, "Underline", 1},
        {TextStyle::verticalAlignCode, "SUPER", 3},
        {TextStyle::listStyleTypeCode, "NONE", 1},
        {TextStyle::listStyleTypeCode, "Upper-Roman", 8},
        {TextStyle::borderStyleCode, "Solid", 4},
        {TextStyle::fontStyleCode, "italic !important", 1},
        {TextStyle::fontStyleCode, "oblique! important", 2},
        {TextStyle::listStyleTypeCode, "none", 1},
        {TextStyle::listStyleTypeCode, "decimal-leading-zero", 6},
        {TextStyle::listStyleTypeCode, "katakana-iroha", 21},
        {TextStyle::listStyleTypeCode, "", 0},
        {TextStyle::borderStyleCode, "dotted", 2},
        {TextStyle::borderStyleCode, "inset", 8},
        {TextStyle::borderStyleCode, "inherit", 10},
        {TextStyle::borderStyleCode, "outset", 0},
        {TextStyle::borderStyleCode, "none", 0},
        {TextStyle::borderStyleCode, "hidden", 0},
        {TextStyle::parseUnit, "%", TextStyle::kUnitPercent},
        {TextStyle::parseUnit, "PX", kPx},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.function(c.text), c.code);
    }
}

// Two slants are drawn: italic for "italic" and "oblique" (with an angle or not), upright for "normal" and
// "initial"; "inherit" and "unset" take the enclosing element's; what is no style sets none.
TEST(TextStyleTest, FontStyleCodesAreItalicUprightOrNone)
{
    // Each expected value puts a parsed code into one of four classes, so the test does not depend
    // on the exact code numbers apart from the inherit constant.
    struct Case
    {
        const char* text;
        int32_t style; // 1 italic, -1 upright, 0 none of its own, 2 the enclosing element's
    };
    const Case cases[] = {
        {"italic", 1},
        {"oblique", 1},
        {"oblique 10deg", 1},
        {"Oblique  -14deg", 1},
        {"italic !important", 1},
        {"oblique! important", 1},
        {"normal", -1},
        {"initial", -1},
        {"Normal", -1},
        {"normal !important", -1},
        {"inherit", 2},
        {"unset", 2},
        {"", 0},
        {"slanted", 0},
        {"italics", 0},
        {"obliqueness", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int32_t code = TextStyle::fontStyleCode(c.text);
        // The inherit constant is tested first, so it gets class 2 whatever its sign. After that,
        // the sign decides between italic, upright and none. The streamed code shows the raw value
        // when a case fails.
        EXPECT_EQ(code == TextStyle::kFontStyleInherit ? 2 : code > 0 ? 1 : code < 0 ? -1 : 0, c.style) << code;
        // isItalicStyle must be true only for class 1; in particular, an inherit code must not
        // count as italic.
        EXPECT_EQ(TextStyle::isItalicStyle(code), c.style == 1);
    }
}

// Two weights are drawn: bold from 600 on (and "bold", "bolder"), regular below (and "normal", "lighter",
// "initial"); "inherit" and "unset" take the enclosing element's; what is no weight sets none.
TEST(TextStyleTest, FontWeightCodesAreBoldFrom600AndRegularBelow)
{
    struct Case
    {
        const char* text;
        int32_t weight; // 1 bold, -1 regular, 0 none of its own, 2 the enclosing element's
    };
    // Numbers from 1 to 1000 are weights, including decimals and exponents such as "7e2". 0, 1001,
    // negatives, and a number followed by a unit or by a second number give no weight.
    // "!important" with nothing before it, or "important" without the "!", is no weight either.
    const Case cases[] = {
        {"bold", 1},  {"bolder", 1},  {"600", 1},      {"700", 1},      {"900", 1},     {"1000", 1},
        {"650.5", 1}, {"normal", -1}, {"lighter", -1}, {"initial", -1}, {"100", -1},    {"400", -1},
        {"500", -1},  {"599.9", -1},  {"1", -1},       {"inherit", 2},  {"unset", 2},   {"", 0},
        {"0", 0},     {"1001", 0},    {"-700", 0},     {"700px", 0},    {"700 800", 0}, {"heavy", 0},
        {"650", 1},   {"7e2", 1},     {"1e3", 1},      {"-1", 0},
        // A priority marker, as style sheets keep it after the value.
        {"bold !important", 1}, {"700!important", 1}, {"normal ! important", -1}, {"300 !important", -1},
        {"!important", 0},      {"important", 0},     {"bold important", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int32_t code = TextStyle::fontWeightCode(c.text);
        // As in the style test, the inherit constant is classed before the sign is looked at, and
        // isBoldWeight must stay false for it.
        EXPECT_EQ(code == TextStyle::kFontWeightInherit ? 2 : code > 0 ? 1 : code < 0 ? -1 : 0, c.weight) << code;
        EXPECT_EQ(TextStyle::isBoldWeight(code), c.weight == 1);
    }
}

// Size keywords become factor text such as "0.8". "larger" gives the same "1.0" as "medium", and
// keywords are read in any case.
TEST(TextStyleTest, FontSizeScaleGivesFactorText)
{
    EXPECT_EQ(TextStyle::fontSizeScale("xx-small"), "0.6");
    EXPECT_EQ(TextStyle::fontSizeScale("small"), "0.8");
    EXPECT_EQ(TextStyle::fontSizeScale("medium"), "1.0");
    EXPECT_EQ(TextStyle::fontSizeScale("xx-large"), "1.4");
    EXPECT_EQ(TextStyle::fontSizeScale("larger"), "1.0");
    EXPECT_EQ(TextStyle::fontSizeScale("Small"), "0.8");
    EXPECT_EQ(TextStyle::fontSizeScale("XX-LARGE"), "1.4");
}

TEST(TextStyleTest, ColourValueKnowsExactlyTheNamedColours)
{
    struct Case
    {
        const char* text;
        const char* value;
    };
    // Known names map to lowercase "#rrggbb", and any other text comes back exactly as given. The
    // spelling must match a table entry: "lightgrey" is known but "lightgray", "grey" and
    // "darkslategrey" are returned unchanged, as is empty text.
    const Case cases[] = {
        {"red", "#ff0000"},
        {"aliceblue", "#f0f8ff"},
        {"yellowgreen", "#9acd32"},
        {"lightgrey", "#d3d3d3"},
        {"mediumpurple", "#9370d8"},
        {"palevioletred", "#d87093"},
        {"feldspar", "#d19275"},
        {"lightslateblue", "#8470ff"},
        {"violetred", "#d02090"},
        {"Red", "#ff0000"}, // names are read in any case
        {"AliceBlue", "#f0f8ff"},
        // Anything else comes back unchanged.
        {"Redd", "Redd"},
        {"#f00", "#f00"},
        {"rgb(1,2,3)", "rgb(1,2,3)"},
        {"grey", "grey"},
        {"darkslategrey", "darkslategrey"},
        {"lightgray", "lightgray"},
        {"rebeccapurple", "rebeccapurple"},
        {"", ""},
        {"re", "re"},
        {"redd", "redd"},
        {"zzz", "zzz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextStyle::colourValue(c.text), c.value);
    }
    // The five-byte text holds an embedded NUL after "red". It must come back whole, so the lookup
    // must not stop at the NUL and match "red".
    EXPECT_EQ(TextStyle::colourValue(std::string("red\0x", 5)), std::string("red\0x", 5));

    // Every one of the 143 names has a "#rrggbb" value.
    const std::string names = "aliceblue, antiquewhite, aqua, aquamarine, azure, beige, bisque, black, "
                              "blanchedalmond, blue, blueviolet, brown, burlywood, cadetblue, chartreuse, chocolate, "
                              "coral, cornflowerblue, cornsilk, crimson, cyan, darkblue, darkcyan, darkgoldenrod, "
                              "darkgray, darkgreen, darkkhaki, darkmagenta, darkolivegreen, darkorange, darkorchid, "
                              "darkred, darksalmon, darkseagreen, darkslateblue, darkslategray, darkturquoise, "
                              "darkviolet, deeppink, deepskyblue, dimgray, dodgerblue, feldspar, firebrick, "
                              "floralwhite, forestgreen, fuchsia, gainsboro, ghostwhite, gold, goldenrod, gray, green, "
                              "greenyellow, honeydew, hotpink, indianred, indigo, ivory, khaki, lavender, "
                              "lavenderblush, lawngreen, lemonchiffon, lightblue, lightcoral, lightcyan, "
                              "lightgoldenrodyellow, lightgreen, lightgrey, lightpink, lightsalmon, lightseagreen, "
                              "lightskyblue, lightslateblue, lightslategray, lightsteelblue, lightyellow, lime, "
                              "limegreen, linen, magenta, maroon, mediumaquamarine, mediumblue, mediumorchid, "
                              "mediumpurple, mediumseagreen, mediumslateblue, mediumspringgreen, mediumturquoise, "
                              "mediumvioletred, midnightblue, mintcream, mistyrose, moccasin, navajowhite, navy, "
                              "oldlace, olive, olivedrab, orange, orangered, orchid, palegoldenrod, palegreen, "
                              "paleturquoise, palevioletred, papayawhip, peachpuff, peru, pink, plum, powderblue, "
                              "purple, red, rosybrown, royalblue, saddlebrown, salmon, sandybrown, seagreen, seashell, "
                              "sienna, silver, skyblue, slateblue, slategray, snow, springgreen, steelblue, tan, teal, "
                              "thistle, tomato, turquoise, violet, violetred, wheat, white, whitesmoke, yellow, "
                              "yellowgreen";
    // The names are listed in alphabetical order, separated by ", ". The size check catches a list
    // that was split wrongly before any lookup runs.
    const std::vector<std::string> list = splitString(names, ", ", false);
    ASSERT_EQ(list.size(), 143u);
    for (const std::string& name : list) {
        SCOPED_TRACE(name);
        const std::string value = TextStyle::colourValue(name);
        ASSERT_EQ(value.size(), 7u);
        EXPECT_EQ(value[0], '#');
        // Every character after the '#' must be a lowercase hex digit, so an unknown name coming
        // back unchanged fails here or on the size check.
        EXPECT_EQ(value.find_first_not_of("0123456789abcdef", 1), std::string::npos);
    }
}

TEST(TextStyleTest, NewStyleHasNothingSet)
{
    // A default-constructed style holds no lengths, no line height, no colour, zero codes, and a
    // list item number of -1 rather than 0.
    const TextStyle style;
    EXPECT_TRUE(style.lengths().empty());
    EXPECT_EQ(style.lineHeight(), nullptr);
    EXPECT_EQ(style.listItemNumber(), -1);
    EXPECT_EQ(style.styleSheetFlag(), 0);
    EXPECT_EQ(style.textAlign(), 0);
    EXPECT_TRUE(style.colour().empty());
    EXPECT_EQ(style.borderStyle(BorderSide::Bottom), 0);
}

TEST(TextStyleTest, InsertLengthKeepsFirstAndSetLengthReplaces)
{
    TextStyle style;
    // insertLength returns true only when the id was absent, and it never overwrites. setLength
    // always stores the new value.
    EXPECT_TRUE(style.insertLength(TextStyle::kLengthWidth, {10, kPx}));
    EXPECT_FALSE(style.insertLength(TextStyle::kLengthWidth, {20, kPx}));
    expectLength(style.getLength(TextStyle::kLengthWidth), 10, kPx);
    style.setLength(TextStyle::kLengthWidth, {2, kEm});
    expectLength(style.getLength(TextStyle::kLengthWidth), 2, kEm);
    EXPECT_EQ(style.getLength(TextStyle::kLengthHeight), nullptr);
}

TEST(TextStyleTest, LengthsReadBackInIdOrderWhateverOrderTheyCameIn)
{
    // Ids of the box lengths and ids outside them, given out of order: every one reads back as stored, and the
    // lengths walk in ascending id order (the order style records are written in), in a clone too.
    const struct
    {
        // Every length stores its own id as its value, so a wrong entry can be spotted by its
        // value while the map is walked.
        const char* name;
        std::vector<int32_t> ids;
    } cases[] = {
        {"none", {}},
        {"box lengths only", {TextStyle::kLengthLast, TextStyle::kLengthFontSize, TextStyle::kLengthFirst}},
        {"outside only", {200, 7, 99, 119}},
        {"both",
         {119, TextStyle::kLengthPaddingLeft, 99, TextStyle::kLengthLast, TextStyle::kLengthFirst, 50,
          TextStyle::kLengthWidth, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextStyle style;
        for (const int32_t id : c.ids) {
            EXPECT_TRUE(style.insertLength(id, {static_cast<double>(id), kPx}));
            // A second insert of the same id must be refused and must leave the first value, which
            // the checks below read back as id px.
            EXPECT_FALSE(style.insertLength(id, {1, kEm}));
        }
        std::vector<int32_t> ascending = c.ids;
        std::sort(ascending.begin(), ascending.end());
        // The clone is checked with the same loop as the original, so the copy must keep every id
        // and the ascending walk order.
        const std::unique_ptr<TextStyle> copy = style.clone();
        for (const TextStyle* read :
             {static_cast<const TextStyle*>(&style), static_cast<const TextStyle*>(copy.get())}) {
            std::vector<int32_t> walked;
            for (const auto& [id, length] : read->lengths()) {
                walked.push_back(id);
                EXPECT_DOUBLE_EQ(length.value, id);
            }
            EXPECT_EQ(walked, ascending);
            EXPECT_EQ(read->lengths().empty(), ascending.empty());
            for (const int32_t id : c.ids) {
                expectLength(read->getLength(id), id, kPx);
            }
            EXPECT_EQ(read->getLength(TextStyle::kLengthHeight), nullptr);
            // kLengthLast + 2 is never inserted in any case, so looking it up must give null and
            // not a neighbouring entry.
            EXPECT_EQ(read->getLength(TextStyle::kLengthLast + 2), nullptr);
        }
        // Lengths outside the box ids are never taken from another style.
        TextStyle inherited;
        // Both copy paths run on one target, and neither may bring in an id outside
        // kLengthFirst..kLengthLast, even though the source holds such ids.
        inherited.inheritLengths(style);
        inherited.mergeLengths(style);
        for (const auto& [id, length] : inherited.lengths()) {
            EXPECT_TRUE(id >= TextStyle::kLengthFirst && id <= TextStyle::kLengthLast) << id;
        }
    }
}

TEST(TextStyleTest, InheritAndMergeFontSizeRules)
{
    struct Case
    {
        const char* name;
        bool merge;
        bool childHasSize;
        TextStyleLength childSize;
        bool parentHasSize;
        TextStyleLength parentSize;
        TextStyleLength expected;
    };
    // inherit() takes the parent's font size when the child has none or has a zero value. With no
    // parent size, it stores -1 px as the unset marker. merge() with no size on either side stores
    // 0 px instead. A size the child already has is kept by both calls.
    const Case cases[] = {
        {"inherit into no size", false, false, {}, true, {1.2, kEm}, {1.2, kEm}},
        {"inherit keeps own size", false, true, {0.8, kEm}, true, {1.2, kEm}, {0.8, kEm}},
        {"inherit replaces a zero size", false, true, {0, kPx}, true, {1.2, kEm}, {1.2, kEm}},
        {"inherit without parent size adds the unset marker", false, false, {}, false, {}, {-1, kPx}},
        {"merge into no size", true, false, {}, true, {1.2, kEm}, {1.2, kEm}},
        {"merge without other size adds zero", true, false, {}, false, {}, {0, kPx}},
        {"merge keeps own size", true, true, {2, kEm}, true, {1.2, kEm}, {2, kEm}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextStyle child;
        TextStyle parent;
        if (c.childHasSize) {
            child.insertLength(TextStyle::kLengthFontSize, c.childSize);
        }
        if (c.parentHasSize) {
            parent.insertLength(TextStyle::kLengthFontSize, c.parentSize);
        }
        if (c.merge) {
            child.merge(parent);
        } else {
            child.inherit(parent);
        }
        expectLength(child.getLength(TextStyle::kLengthFontSize), c.expected.value, c.expected.unit);
    }
}

TEST(TextStyleTest, InheritTakesOnlyUnsetInheritableFields)
{
    // The parent sets every field, and the child sets only text-align, colour and the top border
    // style. The checks then show which fields inherit() copies and that a value the child already
    // set is kept.
    TextStyle parent;
    parent.setTextAlign(3);
    parent.setVerticalAlign(2);
    parent.setColour("#ff0000");
    parent.setFontFamily("serif");
    parent.setBackgroundColour("#000000");
    parent.setBackgroundImage("book.epub?bg.png");
    parent.setFontStyle(1);
    parent.setFontWeight(1);
    parent.setTextDecoration(1);
    parent.setListStyleType(5);
    parent.setListItemNumber(7);
    parent.setColumnSpan(2);
    parent.setRowSpan(3);
    parent.setTraceFlag(true);
    parent.setBorderStyle(BorderSide::Left, 4);
    parent.setBorderStyle(BorderSide::Top, 4);
    parent.setBorderColour(BorderSide::Right, "#00ff00");
    parent.insertLength(TextStyle::kLengthMarginLeft, {2, kEm});

    TextStyle child;
    child.setTextAlign(1);
    child.setColour("#0000ff");
    child.setBorderStyle(BorderSide::Top, 2);
    // Border style and colour are handled per side: the left style and right colour come from the
    // parent, while the child's own top style stays.
    child.inherit(parent);

    EXPECT_EQ(child.textAlign(), 1);
    EXPECT_EQ(child.verticalAlign(), 2);
    EXPECT_EQ(child.colour(), "#0000ff");
    EXPECT_EQ(child.fontFamily(), "serif");
    EXPECT_EQ(child.backgroundColour(), "#000000");
    EXPECT_EQ(child.backgroundImage(), "book.epub?bg.png");
    EXPECT_EQ(child.fontStyle(), 1);
    EXPECT_EQ(child.fontWeight(), 1);
    EXPECT_EQ(child.textDecoration(), 1);
    EXPECT_EQ(child.borderStyle(BorderSide::Left), 4);
    EXPECT_EQ(child.borderStyle(BorderSide::Top), 2);
    EXPECT_EQ(child.borderColour(BorderSide::Right), "#00ff00");
    // Not inherited: list marker, spans, trace flag, lengths other than the font size.
    EXPECT_EQ(child.listStyleType(), 0);
    // merge() copies the list style type but, like inherit(), leaves the list item number at -1.
    EXPECT_EQ(child.listItemNumber(), -1);
    EXPECT_EQ(child.columnSpan(), 0);
    EXPECT_EQ(child.rowSpan(), 0);
    EXPECT_FALSE(child.traceFlag());
    EXPECT_EQ(child.getLength(TextStyle::kLengthMarginLeft), nullptr);

    TextStyle merged;
    merged.merge(parent);
    EXPECT_EQ(merged.listStyleType(), 5);
    EXPECT_EQ(merged.listItemNumber(), -1);
}

// A style or weight that takes the enclosing element's is kept by merge() (rules ranked lower, or a tag's own italic
// or bold, do not replace it) and replaced by inherit().
TEST(TextStyleTest, InheritedStyleAndWeightAreReplacedOnlyByTheEnclosingElements)
{
    // One style ranked lower with italic and bold, and an enclosing style with the upright and
    // regular codes.
    TextStyle rule;
    rule.setFontStyle(TextStyle::kFontStyleItalic);
    rule.setFontWeight(TextStyle::kFontWeightBold);
    TextStyle parent;
    parent.setFontStyle(TextStyle::kFontStyleNormal);
    parent.setFontWeight(TextStyle::kFontWeightRegular);

    TextStyle own;
    own.setFontStyle(TextStyle::fontStyleCode("inherit"));
    own.setFontWeight(TextStyle::fontWeightCode("unset"));
    // merge() leaves the inherit codes in place, and neither inherit code counts as italic or
    // bold.
    own.merge(rule);
    EXPECT_EQ(own.fontStyle(), TextStyle::kFontStyleInherit);
    EXPECT_EQ(own.fontWeight(), TextStyle::kFontWeightInherit);
    EXPECT_FALSE(TextStyle::isItalicStyle(own.fontStyle()));
    EXPECT_FALSE(TextStyle::isBoldWeight(own.fontWeight()));
    // inherit() replaces the inherit codes with the enclosing style's normal and regular codes.
    own.inherit(parent);
    EXPECT_EQ(own.fontStyle(), TextStyle::kFontStyleNormal);
    EXPECT_EQ(own.fontWeight(), TextStyle::kFontWeightRegular);
}

TEST(TextStyleTest, ACloneHasACopyOfTheImportantPart)
{
    // The part is owned through a unique_ptr and moved into the style, so the clone must make its
    // own copy of the part.
    auto withPart = std::make_unique<TextStyle>();
    auto part = std::make_unique<TextStyle>();
    part->setColour("#ff0000");
    withPart->setImportantPart(std::move(part));
    const std::unique_ptr<TextStyle> copy = withPart->clone();
    ASSERT_NE(copy->importantPart(), nullptr);
    // Different addresses show that the copy is a separate object, not a shared pointer to the
    // original's part.
    EXPECT_NE(copy->importantPart(), withPart->importantPart());
    EXPECT_EQ(copy->importantPart()->colour(), "#ff0000");
}

TEST(TextStyleTest, InheritFromItselfChangesNothingButFontSize)
{
    TextStyle style;
    style.setColour("#ff0000");
    style.setBorderColour(BorderSide::Left, "#00ff00");
    // Inheriting from itself leaves the fields as they were. The font size is added because no
    // size was set, so the -1 px unset marker appears.
    style.inherit(style);
    EXPECT_EQ(style.colour(), "#ff0000");
    EXPECT_EQ(style.borderColour(BorderSide::Left), "#00ff00");
    expectLength(style.getLength(TextStyle::kLengthFontSize), -1, kPx);
}

TEST(TextStyleTest, LineHeightOutlivesTheStyleItCameFrom)
{
    auto parent = std::make_unique<TextStyle>();
    parent->insertLength(TextStyle::kLengthLineHeight, {1.5, kEm});
    // The length with the line-height id and the line-height field are set separately, because
    // inherit() and merge() pass on only the field.
    parent->setLineHeight({1.5, kEm});
    TextStyle inherited;
    TextStyle merged;
    inherited.inherit(*parent);
    merged.merge(*parent);
    // The line heights are read after the parent is destroyed, so each result must hold its own
    // value rather than refer into the parent.
    parent.reset(); // an element's stack entry ends before the styles computed from it

    expectLength(inherited.lineHeight(), 1.5, kEm);
    expectLength(merged.lineHeight(), 1.5, kEm);
    // inherit() and merge() take the line height field, not length 112.
    EXPECT_EQ(inherited.getLength(TextStyle::kLengthLineHeight), nullptr);

    TextStyle own;
    own.setLineHeight({2, kEm});
    TextStyle other;
    other.setLineHeight({3, kEm});
    // An existing line height is kept: the child's 2em is not replaced by the other style's 3em.
    own.inherit(other);
    expectLength(own.lineHeight(), 2, kEm);
}

TEST(TextStyleTest, LengthCopyRulesById)
{
    TextStyle source;
    // Every box id first gets its own id as a px value, and the lines below replace a few with
    // zero, negative and marker values to test each copy rule.
    for (int32_t id = TextStyle::kLengthFirst; id <= TextStyle::kLengthLast; ++id) {
        source.insertLength(id, {static_cast<double>(id), kPx});
    }
    source.setLength(TextStyle::kLengthMarginTop, {0, kPx});
    source.setLength(TextStyle::kLengthMarginBottom, {-100, kPx});
    source.setLength(TextStyle::kLengthMarginLeft, {0, kPx});
    source.setLength(TextStyle::kLengthTextIndent, {-2, kEm});
    source.setLength(TextStyle::kLengthFontSize, {0, kPx});

    // Padding-top is set on both targets first, to show that an existing length wins over the
    // source.
    TextStyle inherited;
    inherited.insertLength(TextStyle::kLengthPaddingTop, {1, kEm});
    inherited.inheritLengths(source);
    TextStyle merged;
    merged.insertLength(TextStyle::kLengthPaddingTop, {1, kEm});
    merged.mergeLengths(source);

    // Each branch gives the rule for one id or one kind of value. The final else covers the
    // ordinary case, where both calls copy the positive value.
    for (int32_t id = TextStyle::kLengthFirst; id <= TextStyle::kLengthLast; ++id) {
        SCOPED_TRACE(id);
        const TextStyleLength* fromInherit = inherited.getLength(id);
        const TextStyleLength* fromMerge = merged.getLength(id);
        if (id == TextStyle::kLengthPaddingTop) {
            // Present lengths are never replaced.
            expectLength(fromInherit, 1, kEm);
            expectLength(fromMerge, 1, kEm);
        } else if (id == TextStyle::kLengthWidth || id == TextStyle::kLengthHeight) {
            EXPECT_EQ(fromInherit, nullptr); // width and height are never inherited
            expectLength(fromMerge, id, kPx);
        } else if (id == TextStyle::kLengthMarginTop) {
            EXPECT_EQ(fromInherit, nullptr); // an element's top and bottom margins are its own
            expectLength(fromMerge, 0, kPx); // a box length of 0 is merged
        } else if (id == TextStyle::kLengthMarginBottom) {
            EXPECT_EQ(fromInherit, nullptr);
            EXPECT_EQ(fromMerge, nullptr); // "auto" is not
        } else if (id == TextStyle::kLengthMarginLeft) {
            expectLength(fromInherit, 0, kPx); // inherited when not negative
            expectLength(fromMerge, 0, kPx);
        } else if (id == TextStyle::kLengthTextIndent) {
            expectLength(fromInherit, -2, kEm); // a hanging indent is the book's own
            expectLength(fromMerge, -2, kEm);
        } else if (id == TextStyle::kLengthFontSize) {
            expectLength(fromInherit, 0, kPx);
            EXPECT_EQ(fromMerge, nullptr); // other lengths are merged only when greater than 0
        } else {
            expectLength(fromInherit, id, kPx);
            expectLength(fromMerge, id, kPx);
        }
    }
}

// The two pagination threads make and drop styles at the same time; no count may get lost.
TEST(TextStyleTest, InstanceCountersStayBalancedAcrossThreads)
{
    // Each thread creates and destroys this many styles. The counters are read as differences from
    // the start, because earlier tests have already moved them.
    constexpr int kPerThread = 20000;
    const int64_t createdBefore = TextStyle::createdCount();
    const int64_t deletedBefore = TextStyle::deletedCount();

    // The shared future holds both threads at the same point until set_value, so their loops
    // overlap instead of one thread finishing before the other starts.
    std::promise<void> start;
    std::shared_future<void> go = start.get_future().share();
    const auto work = [go] {
        go.wait();
        for (int i = 0; i < kPerThread; ++i) {
            auto style = std::make_unique<TextStyle>();
            style->insertLength(TextStyle::kLengthFontSize, {1, kEm});
        }
    };
    std::thread first(work);
    std::thread second(work);
    start.set_value();
    first.join();
    second.join();

    EXPECT_EQ(TextStyle::createdCount() - createdBefore, 2 * kPerThread);
    EXPECT_EQ(TextStyle::deletedCount() - deletedBefore, 2 * kPerThread);
}

// A length as the layout reads it back: the six-decimal text, plus 0.00001, in single precision. Asked in turn
// for more values than a thread keeps, and again in another order, every answer is the one for its own value.
TEST(TextStyleTest, LengthsReadBackAsTheLayoutReadsThemWhateverWasAskedBefore)
{
    // Worked values follow the rule in the comment above. 1.4*1.5 prints as 2.100000 and becomes
    // 2.10001. 0.0000004 prints as 0.000000 and becomes 0.00001, while 0.0000006 prints as
    // 0.000001 and becomes 0.000011. -1.25 becomes -1.24999. At 1e9 the added 0.00001 is lost in
    // single precision.
    const std::vector<std::pair<double, float>> cases = {
        {1.4 * 1.5, 2.10001f}, {1.0, 1.00001f},        {1.5, 1.50001f},          {0.0, 0.00001f},
        {-0.0, 0.00001f},      {0.85 * 0.8, 0.68001f}, {2.5 / 6 * 2, 0.833343f}, {1e9, 1000000000.0f},
        {0.0000004, 0.00001f}, {0.0000006, 0.000011f}, {-1.25, -1.24999f},
    };
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            // Forwards, backwards, then every other one.
            const std::size_t at = round == 0 ? i : round == 1 ? cases.size() - 1 - i : (i * 2) % cases.size();
            SCOPED_TRACE(std::to_string(round) + " " + std::to_string(cases[at].first));
            EXPECT_EQ(TextStyle::layoutReadValue(cases[at].first), static_cast<double>(cases[at].second));
            // The second call asks for the same value right after the first, and it must give the
            // same answer, whatever the thread kept from earlier requests.
            EXPECT_EQ(TextStyle::layoutReadValue(cases[at].first), static_cast<double>(cases[at].second));
        }
    }
    // Each thread keeps its own values.
    std::thread other([]() { EXPECT_EQ(TextStyle::layoutReadValue(3.25), static_cast<double>(3.25001f)); });
    other.join();
    EXPECT_EQ(TextStyle::layoutReadValue(3.25), static_cast<double>(3.25001f));
}

} // namespace
