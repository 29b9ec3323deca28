/*
 * Tests StyleSheetParser, which reads CSS into a StyleMap of selector keys to styles, a
 * FontSourceMap of @font-face keys to sources, and a StyleList that owns every style it makes. It
 * also tests the parser's static helpers for inline styles, url values, font family lists, face
 * keys and declaration lookup. The describe helpers turn each result into a compact ordered
 * string, so that a table case can compare a whole outcome in one expectation. The fixture
 * installs the capturing test platform before building the parser, so that log lines can be
 * checked. File tests write sheets into temporary folders and read them back through parseStream.
 */
#include "engine/foundation/css/StyleSheetParser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/io/FSManager.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/text/TextStyle.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

using BorderSide = TextStyle::BorderSide;

std::string unitName(int32_t unit)
{
    // The 12 names are indexed by unit code in this order.
    static const char* const kNames[] = {"px", "pt", "em", "rem", "ex", "%", "in", "cm", "mm", "q", "pc", "ch"};
    // A code outside 0 to 11 shows as "?" plus the number, for example "?12", so an unknown unit
    // appears in a failing string instead of indexing past the array.
    return unit >= 0 && unit < 12 ? kNames[unit] : "?" + std::to_string(unit);
}

std::string lengthText(const TextStyleLength& length)
{
    char number[64];
    // %g prints the shortest form, so 1.0 in em reads "1em" and 0.75 in rem reads "0.75rem", as
    // the expected strings write them.
    std::snprintf(number, sizeof(number), "%g", length.value);
    return number + unitName(length.unit);
}

// A compact, ordered text of everything a style sets, e.g. "align=3 colour=#ff0000 107=1em". The font size
// every rule gets when it names none (1em) is left out, and so is the line height when it equals length 112.
std::string describe(const TextStyle& style)
{
    std::string out;
    // Items are joined with one blank, with none before the first.
    const auto add = [&out](const std::string& item) { out += (out.empty() ? "" : " ") + item; };
    // Code 0 counts as unset and is left out, while nonzero codes such as -1 for an explicit
    // normal weight are still shown.
    const auto addCode = [&add](const char* name, int32_t code) {
        if (code != 0) {
            add(std::string(name) + "=" + std::to_string(code));
        }
    };
    // An empty text counts as unset and is left out.
    const auto addText = [&add](const char* name, const std::string& text) {
        if (!text.empty()) {
            add(std::string(name) + "=" + text);
        }
    };
    // The order is fixed: codes, then texts, then the four border sides, then lengths, then line
    // height. Every expected string in the tables is written in this order.
    addCode("align", style.textAlign());
    addCode("valign", style.verticalAlign());
    addCode("decoration", style.textDecoration());
    addCode("fstyle", style.fontStyle());
    addCode("weight", style.fontWeight());
    addCode("list", style.listStyleType());
    addCode("display", style.display());
    addText("colour", style.colour());
    addText("background", style.backgroundColour());
    addText("image", style.backgroundImage());
    addText("family", style.fontFamily());
    static const char* const kSides[] = {"left", "top", "right", "bottom"};
    // Sides 0 to 3 are cast to BorderSide and labelled left, top, right, bottom; for example,
    // "border-style:solid dotted" reads bs-left=2 bs-top=4 bs-right=2 bs-bottom=4.
    for (int side = 0; side < 4; ++side) {
        const auto borderSide = static_cast<BorderSide>(side);
        addCode((std::string("bs-") + kSides[side]).c_str(), style.borderStyle(borderSide));
        addText((std::string("bc-") + kSides[side]).c_str(), style.borderColour(borderSide));
    }
    // Lengths appear in the order lengths() gives them, which the expected strings take as
    // ascending id. By case "margin 4", margin's left, top, right and bottom land on 106 to 109.
    for (const auto& [id, length] : style.lengths()) {
        // Only the 1em default font size is skipped; any other size, such as 2em, is shown.
        if (id == TextStyle::kLengthFontSize && length.value == 1.0 && length.unit == TextStyle::kUnitEm) {
            continue;
        }
        add(std::to_string(id) + "=" + lengthText(length));
    }
    const TextStyleLength* lineHeight = style.lineHeight();
    const TextStyleLength* length112 = style.getLength(TextStyle::kLengthLineHeight);
    // The line height is shown only when it differs in value or unit from the kLengthLineHeight
    // length. So "line-height:1.5" shows once, as 112=1.5em.
    if (lineHeight != nullptr
        && (length112 == nullptr || length112->value != lineHeight->value || length112->unit != lineHeight->unit)) {
        add("lineHeight=" + lengthText(*lineHeight));
    }
    return out;
}

// "key{description}" for every key of the map, in key order.
std::string describe(const StyleMap& map)
{
    std::string out;
    // Keys come out in map order, so "h1{...}" precedes "p{...}". Each style is dereferenced, so a
    // map passed here must hold no null style.
    for (const auto& [key, style] : map) {
        out += key + "{" + describe(*style) + "}";
    }
    return out;
}

// "key=>source;" for every face, in key order; the line feed before a face's weight and style shown as "/".
std::string describe(const FontSourceMap& map)
{
    std::string out;
    for (const auto& [key, source] : map) {
        std::string shown = key;
        // A face key holds a line feed between the family and its weight and style, so "body
        // text\nbold" prints as "body text/bold".
        std::replace(shown.begin(), shown.end(), '\n', '/');
        out += shown + "=>" + source + ";";
    }
    return out;
}

class StyleSheetParserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared so that each test sees only the lines it caused itself.
        m_log = &installEngineTestPlatform();
        m_log->clear();
        // Made after the test platform is installed, so that it logs to the capturing logger.
        m_parserObject = std::make_unique<StyleSheetParser>();
    }

    CapturingLogger* m_log = nullptr;
    std::unique_ptr<StyleSheetParser> m_parserObject;
    StyleSheetParser& parser() { return *m_parserObject; }
};

TEST_F(StyleSheetParserTest, StyleSheetsGiveStyleMaps)
{
    // An empty expected string means nothing was filed in that map.
    struct Case
    {
        const char* name;
        std::string css;
        std::string styles;
        std::string fonts;
    };
    // Some cases worth noting. Over two lines a selector list keeps only its last selector, and a
    // trailing comma files the empty key. The first rule inside @media is skipped. Margin with two
    // blanks between values sets only top and bottom, and with five values it sets nothing. In a
    // border shorthand, keyword widths and colour names set nothing, and rgb() split at blanks
    // leaves "3px" as the width. Among several @font-face blocks for one key, the first wins or
    // the one whose weight is nearest.
    const Case cases[] = {
        {"one rule", "p { color: red; text-align: center }", "p{align=3 colour=#ff0000}", ""},
        {"selector list", "h1, h2 {font-weight:bold}", "h1{weight=1}h2{weight=1}", ""},
        {"selector list over two lines keeps the last", "h1,\nh2 {font-weight:bold}", "h2{weight=1}", ""},
        {"trailing comma gives the empty key", "h1, {font-style:italic}", "{fstyle=1}h1{fstyle=1}", ""},
        {"empty selector", "{font-style:italic}", "{fstyle=1}", ""},
        {"selectors kept as written", "P.Note , div  p, #id, *[epub|type~='x'] {font-style:italic}",
         "#id{fstyle=1}*[epub|type~='x']{fstyle=1}P.Note{fstyle=1}div  p{fstyle=1}", ""},
        {"rules of one key cascade", "p{color:red} p{color:blue; font-weight:bold}", "p{weight=1 colour=#0000ff}", ""},
        {"later declaration wins", "p{color:red;color:blue}", "p{colour=#0000ff}", ""},
        {"property names in any case", "p{Color:red; COLOR:blue}", "p{colour=#0000ff}", ""},
        {"a string in a selector holds a brace", "p{color:red} a[title=\"}\"] {color:blue}",
         "a[title=\"}\"]{colour=#0000ff}p{colour=#ff0000}", ""},
        {"a string in a selector holds a semicolon", "a[title='x;y'] em{color:blue}",
         "a[title='x;y'] em{colour=#0000ff}", ""},
        {"declarations without exactly one colon", "p{color red; ; a:b:c; font-weight:bold;}", "p{weight=1}", ""},
        {"url with a scheme is dropped", "p{background-image:url(http://x/a.png)}", "p{}", ""},
        {"priority marker read off the value", "p{color:red !important}", "p{colour=#ff0000}", ""},
        {"media block: first inner rule skipped, later ones ordinary", "@media print { p {color:red} h1 {color:blue} }",
         "h1{colour=#0000ff}", ""},
        {"charset and import are passed over", "@charset \"UTF-8\";\n@import url(a.css);body{color:red}",
         "body{colour=#ff0000}", ""},
        {"page block skipped", "@page { margin: 1em } p{color:red}", "p{colour=#ff0000}", ""},
        {"unterminated block is dropped", "p{color:red} h1{color:blue", "p{colour=#ff0000}", ""},
        {"text without rules", "color: red;", "", ""},
        {"comment end stops the selector", "/* x */h1{color:red}", "h1{colour=#ff0000}", ""},
        {"margin 1", "p{margin:1em}", "p{106=1em 107=1em 108=1em 109=1em}", ""},
        {"margin 2", "p{margin:1em 2em}", "p{106=2em 107=1em 108=2em 109=1em}", ""},
        {"margin 3", "p{margin:1em 2em 3em}", "p{106=2em 107=1em 108=2em 109=3em}", ""},
        {"margin 4", "p{margin:1em 2em 3em 4em}", "p{106=4em 107=1em 108=2em 109=3em}", ""},
        {"margin with two blanks", "p{margin:1em  2em}", "p{107=1em 109=2em}", ""},
        {"margin with five values", "p{margin:1em 2em 3em 4em 5em}", "p{}", ""},
        {"margin then margin-left", "p{margin:1em; margin-left:3em}", "p{106=3em 107=1em 108=1em 109=1em}", ""},
        {"margin-left then margin", "p{margin-left:3em; margin:1em}", "p{106=1em 107=1em 108=1em 109=1em}", ""},
        {"padding", "p{padding:0 1em}", "p{101=1em 102=0px 103=1em 104=0px}", ""},
        {"border-style box", "p{border-style:solid dotted}", "p{bs-left=2 bs-top=4 bs-right=2 bs-bottom=4}", ""},
        {"border-width box", "p{border-width:0 2px}", "p{115=2px 117=2px}", ""},
        {"border-color box", "p{border-color:red #00f}",
         "p{bc-left=#00f bc-top=#ff0000 bc-right=#00f bc-bottom=#ff0000}", ""},
        {"border with width, style and # colour", "p{border:1px solid #abc}",
         "p{bs-left=4 bc-left=#abc bs-top=4 bc-top=#abc bs-right=4 bc-right=#abc bs-bottom=4 bc-bottom=#abc "
         "115=1px 116=1px 117=1px 118=1px}",
         ""},
        {"border with keyword width and colour name sets only the style", "p{border:thin solid red}",
         "p{bs-left=4 bs-top=4 bs-right=4 bs-bottom=4}", ""},
        {"border side", "p{border-top:2px dashed transparent}", "p{bs-top=3 bc-top=transparent 116=2px}", ""},
        {"border rgb() falls apart at blanks", "p{border-bottom:1px solid rgb(1, 2, 3)}",
         "p{bs-bottom=4 bc-bottom=rgb(1, 118=3px}", ""},
        {"border: last token of a class wins", "p{border-left:1px 3px dotted solid}", "p{bs-left=4 115=3px}", ""},
        {"font-face", "@font-face { font-family: 'A B'; font-weight: bold; src: url('a.ttf') } p{color:red}",
         "p{colour=#ff0000}", "a b/bold=>url('a.ttf');"},
        {"font-face source before family", "@font-face { src: url('a.ttf'); font-family: X }", "", "x=>url('a.ttf');"},
        {"font-face without a family or a source", "@font-face{src:url(a.ttf)} @font-face{font-family:Y}", "", ""},
        {"font-face first block of a face wins",
         "@font-face{font-family:X;src:url('a.ttf')} @font-face{font-family:x;src:url('b.ttf')}", "",
         "x=>url('a.ttf');"},
        {"font-face last source of a block wins", "@font-face{font-family:X;src:url(a.eot);src:url(a.ttf)}", "",
         "x=>url(a.ttf);"},
        {"font-face faces of one family each kept",
         "@font-face{font-family:'Body Text';src:url(r.ttf)}"
         "@font-face{font-family:\"Body Text\";font-weight:bold;src:url(b.ttf)}"
         "@font-face{font-family:Body Text;font-style:italic;src:url(i.ttf)}"
         "@font-face{font-family:'body text';font-weight:700;font-style:oblique 10deg;src:url(bi.ttf)}"
         "@font-face{font-family:'Body Text';font-weight:600 900;src:url(semi.ttf)}"
         "@font-face{font-family:'Body Text';font-weight:500;font-style:normal;src:url(medium.ttf)}",
         "",
         "body text=>url(r.ttf);body text/bold=>url(b.ttf);body text/bold italic=>url(bi.ttf);"
         "body text/italic=>url(i.ttf);"},
        {"font-face of the weight nearest its key's wins",
         "@font-face{font-family:X;font-weight:300;src:url(light.ttf)}"
         "@font-face{font-family:X;font-weight:600;src:url(semi.ttf)}"
         "@font-face{font-family:X;src:url(regular.ttf)}"
         "@font-face{font-family:X;font-weight:bold;src:url(bold.ttf)}"
         "@font-face{font-family:X;font-weight:800 900;src:url(black.ttf)}"
         "@font-face{font-family:X;font-weight:normal;src:url(second.ttf)}",
         "", "x=>url(regular.ttf);x/bold=>url(bold.ttf);"},
        {"font-face of a weight range holding its key's wins",
         "@font-face{font-family:Y;font-weight:500;src:url(medium.ttf)}"
         "@font-face{font-family:Y;font-weight:100 900;src:url(variable.ttf)}"
         "@font-face{font-family:Y;font-weight:650;src:url(semi.ttf)}"
         "@font-face{font-family:Y;font-weight:900 600;src:url(heavy.ttf)}",
         "", "y=>url(variable.ttf);y/bold=>url(heavy.ttf);"},
        {"font-face source with a format hint is whole",
         "@font-face{font-family:X;src:url('a.otf') format('opentype')}", "", "x=>url('a.otf') format('opentype');"},
        {"font-face source with colons in it is whole", "@font-face{font-family:X;src:url(http://h/a.ttf), url(b.ttf)}",
         "", "x=>url(http://h/a.ttf), url(b.ttf);"},
        {"font-face data address keeps its semicolon and what follows",
         "@font-face{font-family:X;src:url(data:font/woff2;base64,d09GMgAB) format('woff2'), url(x.ttf);"
         "font-style:italic}",
         "", "x/italic=>url(data:font/woff2;base64,d09GMgAB) format('woff2'), url(x.ttf);"},
        {"font-face quoted data address",
         "@font-face{src:url(\"data:application/font-woff;charset=utf-8;base64,AAA=\");font-family:Y;"
         "font-weight:bold}",
         "", "y/bold=>url(\"data:application/font-woff;charset=utf-8;base64,AAA=\");"},
        {"semicolons in quotes and parentheses end no declaration",
         "p{font-family:\"A;B\", serif; background-image:url(data:image/png;base64,iVBO); font-weight:bold}"
         "h1{content:';x:y'; font-style:italic}",
         "h1{fstyle=1}p{weight=1 family=\"A;B\", serif}", ""},
        {"an unclosed quote ends at the line end", "p{font-family:'A\n;font-weight:bold}", "p{weight=1 family='A}", ""},
        {"an unclosed parenthesis runs to the end of the block", "p{color:rgb(1,2;font-weight:bold} h1{color:red}",
         "h1{colour=#ff0000}p{}", ""},
        // Strings and comments are read as CSS reads them: a brace in one neither opens nor ends a block.
        {"a closing brace in a string ends no block", "p:before{content:\"}\"; font-weight:bold} h1{color:red}",
         "h1{colour=#ff0000}p:before{weight=1}", ""},
        {"a closing brace in a quoted family name ends no block",
         "p{font-family:'a}b', serif; font-style:italic}h2{color:red}",
         "h2{colour=#ff0000}p{fstyle=1 family='a}b', serif}", ""},
        {"an escaped quote does not end the string", "p{content:\"a\\\"}\"; font-weight:bold}h1{color:red}",
         "h1{colour=#ff0000}p{weight=1}", ""},
        {"an opening brace in a string opens no block", "a[title=\"x{y\"]{font-weight:bold}h1{color:red}",
         "a[title=\"x{y\"]{weight=1}h1{colour=#ff0000}", ""},
        {"a brace in a comment in a block", "p{color:red /* } */; font-weight:bold}h1{font-style:italic}",
         "h1{fstyle=1}p{weight=1 colour=#ff0000}", ""},
        {"a brace in a comment before a rule", "/* { */h1{color:red}/* } */h2{font-style:italic}",
         "h1{colour=#ff0000}h2{fstyle=1}", ""},
        {"a comment start in a string is no comment", "p{content:\"/*\";font-weight:bold}h1{color:red}",
         "h1{colour=#ff0000}p{weight=1}", ""},
        {"an unclosed comment ends the sheet", "p{color:red}/* h1{color:blue}", "p{colour=#ff0000}", ""},
        // Hostile ends: each is read to its end, never past it.
        {"an unclosed string at the end of the sheet", "p{color:red}h1{content:\"}", "p{colour=#ff0000}", ""},
        {"an unclosed string in a selector at the end", "p{color:red}a[title='{", "p{colour=#ff0000}", ""},
        {"a backslash at the end of the sheet", "p{color:red}h1{color:blue\\", "p{colour=#ff0000}", ""},
        {"a backslash at the end inside a string", "p{color:red}h1{content:'\\", "p{colour=#ff0000}", ""},
        {"a comment ends at its first close", "/* a /* b */p{font-weight:bold} */h1{color:red}",
         "h1{colour=#ff0000}p{weight=1}", ""},
        {"a comment close alone", "*/p{font-weight:bold}", "p{weight=1}", ""},
        {"a comment start in a string in a block with a comment",
         "p{content:'/*'; /* } */ font-weight:bold}h1{color:red}", "h1{colour=#ff0000}p{weight=1}", ""},
    };
    // Each case gets fresh maps so that no keys carry over, and SCOPED_TRACE names the failing
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StyleMap styles;
        FontSourceMap fonts;
        // Passing a fonts map lets @font-face blocks be filed; without one they are skipped, as a
        // later test shows.
        const std::unique_ptr<StyleList> list = parser().parse(c.css.data(), c.css.size(), &styles, &fonts);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(describe(styles), c.styles);
        EXPECT_EQ(describe(fonts), c.fonts);
    }
}

TEST_F(StyleSheetParserTest, MegabytesOfQuotesAndCommentStartsAreReadToTheEnd)
{
    // Every quote opens or closes a string, every "/*" opens a comment that never closes: the scan reads each byte
    // a bounded number of times and finds the rule after the quotes (an even number of them).
    const std::string sheets[] = {
        std::string(1 << 20, '"') + "\np{font-weight:bold}",
        "p{content:" + std::string(1 << 20, '\'') + "; font-weight:bold}",
        "p{font-weight:bold}" + std::string("/*") + std::string(1 << 20, '{'),
        "p{font-weight:bold}h1{" + std::string(1 << 19, '/') + std::string(1 << 19, '*'),
    };
    // In each sheet the only complete rule is a bold p. Quotes pair up, and whatever follows an
    // unclosed comment or block is dropped, so every sheet must describe the same.
    for (const std::string& css : sheets) {
        StyleMap styles;
        // A null fonts map is accepted.
        const std::unique_ptr<StyleList> list = parser().parse(css.data(), css.size(), &styles, nullptr);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(describe(styles), "p{weight=1}");
    }
}

TEST_F(StyleSheetParserTest, DeclarationsBecomeStyleProperties)
{
    struct Case
    {
        const char* declarations;
        std::string style;
    };
    // Each case is the body of one p rule, with the describe text of its single style. Pixel font
    // sizes are divided by 16 into rem: 12px gives 0.75rem, 12.5px gives 0.78125rem and 24PX gives
    // 1.5rem. Zero, negative and unitless sizes set nothing, and so does "larger". Negative
    // lengths are kept only for text-indent; margin-left:-2em becomes 0px.
    const Case cases[] = {
        {"", ""},
        {"text-align:justify; vertical-align:super; text-decoration:underline", "align=4 valign=3 decoration=1"},
        {"text-align:start; font-weight:700; font-style:normal", "align=1 fstyle=-1 weight=1"},
        {"font-weight:normal", "weight=-1"},
        {"font-weight:inherit", "weight=256"}, // the enclosing element's weight, before a tag's own bold
        {"font-weight:bolder; font-style:oblique; list-style-type:upper-roman", "fstyle=2 weight=2 list=8"},
        {"border-top-style:outset; border-left-style:inherit", "bs-left=10"},
        {"border-top-width:0; border-left-width:-1px; border-right-width:2px; border-bottom-width:", "117=2px"},
        {"color:Red; background-color:lightgrey", "colour=#ff0000 background=#d3d3d3"},
        {"background-image:url(\"a%20b.png\")", "image=a b.png"},
        {"background-image:url('../i.png')", "image=../i.png"},
        {"background-image:url(x.png)", "image=x.png"},
        {"font-family:'Times New Roman', serif", "family='Times New Roman', serif"},
        {"font-family:inherit", ""}, // the enclosing element's family, as without the declaration
        {"font-family: Unset ", ""},
        {"font-family:initial", "family=initial"}, // no family: the reader's face
        {"font-size:12px", "110=0.75rem"}, // the book's pixels against its 16-pixel text
        {"font-size:24PX", "110=1.5rem"},
        {"font-size:12.5px", "110=0.78125rem"},
        {"font-size:0px", ""},
        {"font-size:-4px", ""},
        {"font-size:12", ""},
        {"font-size:1.2em", "110=1.2em"},
        {"font-size:.8em", "110=0.8em"},
        {"font-size:small", "110=0.8rem"},
        {"font-size:xx-large", "110=1.4rem"},
        {"font-size:larger", ""},
        {"font-size:90%", "110=90%"},
        {"font-size:12pt", "110=12pt"},
        {"line-height:normal", "112=1em"},
        {"line-height:24px", "112=1em"},
        {"line-height:150%", "112=150%"},
        {"line-height:1.5", "112=1.5em"},
        {"text-indent:2em", "111=2em"},
        {"text-indent:-2em", "111=-2em"}, // a hanging indent
        {"text-indent:-0", "111=0px"},
        {"margin-left:-2em", "106=0px"}, // other box lengths are never negative
        {"text-indent:auto", "111=-100px"},
        {"margin-left:inherit", "106=0px"},
        {"width:100%; height:auto", "113=100% 114=-100px"},
        {"padding-top:3pt; margin-bottom:0.5em", "102=3pt 109=0.5em"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declarations);
        // Wrapping the declarations in p{} makes them one rule.
        const std::string css = std::string("p{") + c.declarations + "}";
        StyleMap styles;
        const std::unique_ptr<StyleList> list = parser().parse(css.data(), css.size(), &styles, nullptr);
        // Exactly one style is made, even when the body is empty.
        ASSERT_EQ(list->size(), 1u);
        EXPECT_EQ(describe(*list->front()), c.style);
        // A rule has a font size when it declares one, so that it takes none from rules it outranks.
        EXPECT_EQ(list->front()->getLength(TextStyle::kLengthFontSize) != nullptr,
                  std::strstr(c.declarations, "font-size:") != nullptr);
    }
}

TEST_F(StyleSheetParserTest, LineHeightIsAlsoKeptAsTheStylesLineHeight)
{
    // The percent value is kept as 150 with the percent unit, not turned into a fraction such as
    // 1.5.
    const std::unique_ptr<TextStyle> style = StyleSheetParser::parseInlineStyle("line-height: 150%");
    ASSERT_NE(style->lineHeight(), nullptr);
    EXPECT_DOUBLE_EQ(style->lineHeight()->value, 150);
    EXPECT_EQ(style->lineHeight()->unit, TextStyle::kUnitPercent);
}

TEST_F(StyleSheetParserTest, InlineStylesExpandOnlyMarginAndPadding)
{
    struct Case
    {
        const char* text;
        std::string style;
    };
    // Border shorthands, whether box-wise or per side, are dropped inline, while a longhand such
    // as border-top-width stays. Margin and padding still expand. Blanks around a colon and a
    // doubled semicolon are tolerated, and an important earlier value beats a later plain one.
    const Case cases[] = {
        {"margin: 1em 2em; border: 1px solid #000", "106=2em 107=1em 108=2em 109=1em"},
        {"padding:1em; border-top:2px solid #000; border-style:solid; border-width:2px; border-color:#000",
         "101=1em 102=1em 103=1em 104=1em"},
        {"border-top-width:2px; color:red;; font-weight : bold", "weight=1 colour=#ff0000 116=2px"},
        {"color: red; color: blue", "colour=#0000ff"},
        {"color: red !important; color: blue", "colour=#ff0000"},
        {"font-family: 'x;y'; background-image: url(data:image/png;base64,iVBO); font-weight: bold",
         "weight=1 family='x;y'"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::unique_ptr<TextStyle> style = StyleSheetParser::parseInlineStyle(c.text);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(describe(*style), c.style);
    }
    // Null text still gives a style, an empty one, so the pointer can be dereferenced.
    EXPECT_EQ(describe(*StyleSheetParser::parseInlineStyle(nullptr)), "");
}

TEST_F(StyleSheetParserTest, EveryRuleIsOwnedByTheListEvenWhenShadowed)
{
    // Three rule blocks give three owned styles: one for each p rule and one shared by h1 and h2.
    const std::string css = "p{color:red} p{color:blue} h1,h2{color:green}";
    StyleMap styles;
    // Here h2 already has an entry, so the parser leaves its null value in place.
    styles.emplace("h2", nullptr); // a key already present keeps its value
    const std::unique_ptr<StyleList> list = parser().parse(css.data(), css.size(), &styles, nullptr);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ(styles.at("p"), (*list)[1].get()); // the later rule's declaration wins
    EXPECT_EQ(styles.at("h1"), (*list)[2].get());
    EXPECT_EQ(styles.at("h2"), nullptr);
    // The shadowed first rule's style stays owned and unchanged, still red.
    EXPECT_EQ(list->at(0)->colour(), "#ff0000");
}

TEST_F(StyleSheetParserTest, RulesThatDeclareTheSameShareOneStyle)
{
    // The same declarations after shorthand expansion, whatever their order or spelling, give one style; a rule
    // that differs in one value, or declares one more property, gets its own.
    const std::string css = ".a{margin:1em;color:red} .b{color:red;margin:1em 1em} p.c{margin:1em;color:red;}"
                            " .d{margin:1em;color:blue} .e{margin:1em;color:red;text-indent:0} .f{}"
                            " .g{ } .a{font-weight:bold}";
    StyleMap styles;
    const std::unique_ptr<StyleList> list = parser().parse(css.data(), css.size(), &styles, nullptr);
    ASSERT_EQ(list->size(), 6u); // the second ".a" rule's own style, and the two ".a" rules' cascaded one
    // Both ".a" rules cascade into list[5], and the key ends up pointing there, while list[4] is
    // the second ".a" rule alone.
    EXPECT_EQ(styles.at(".a"), (*list)[5].get());
    // .a's first rule, .b and p.c declare the same once margin 1em 1em is expanded, so all three
    // share list[0]. .d differs in colour and .e adds text-indent, so each gets its own style. The
    // empty .f and .g share list[3].
    EXPECT_EQ(styles.at(".b"), (*list)[0].get());
    EXPECT_EQ(styles.at("p.c"), (*list)[0].get());
    EXPECT_EQ(styles.at(".d"), (*list)[1].get());
    EXPECT_EQ(styles.at(".e"), (*list)[2].get());
    EXPECT_EQ(styles.at(".f"), (*list)[3].get());
    EXPECT_EQ(styles.at(".g"), (*list)[3].get());
    EXPECT_EQ(describe(*(*list)[0]), "colour=#ff0000 106=1em 107=1em 108=1em 109=1em");
    EXPECT_EQ(describe(*(*list)[4]), "weight=1");
    EXPECT_EQ(describe(*(*list)[5]), "weight=1 colour=#ff0000 106=1em 107=1em 108=1em 109=1em");
}

// Of two declarations of a property, in one rule or in two rules of one key, the later wins unless only the earlier
// is marked important; the marker is read in any case and for every property.
TEST_F(StyleSheetParserTest, LaterDeclarationsWinUnlessTheEarlierIsImportant)
{
    struct Case
    {
        const char* css;
        const char* styles;
    };
    // A marker with a blank after "!" and in any case still counts. Between two important
    // declarations the later wins. An empty value such as "color:" replaces nothing. Important on
    // the margin shorthand protects all four sides from a later margin-left, and an important
    // margin-left survives a later margin.
    const Case cases[] = {
        {"p{color:red;color:blue}", "p{colour=#0000ff}"},
        {"p{color:red} div{color:green} p{font-weight:bold;color:blue}",
         "div{colour=#008000}p{weight=1 colour=#0000ff}"},
        {"p{color:red !important;color:blue}", "p{colour=#ff0000}"},
        {"p{color:red ! Important} p{color:blue}", "p{colour=#ff0000}"},
        {"p{color:red !important} p{color:blue !IMPORTANT}", "p{colour=#0000ff}"},
        {"p{color:red} p{color:}", "p{colour=#ff0000}"},
        {"p{text-align:center !important; text-align:left}", "p{align=3}"},
        {"p{font-style:italic !important} p{font-style:normal}", "p{fstyle=1}"},
        {"p{display:none !important}", "p{display=1}"},
        {"p{margin:1em !important; margin-left:3em}", "p{106=1em 107=1em 108=1em 109=1em}"},
        {"p{margin-left:3em !important; margin:1em}", "p{106=3em 107=1em 108=1em 109=1em}"},
        {"p{text-indent:0 !important} p{text-indent:2em}", "p{111=0px}"},
        {"h1,h2{color:red} h2{font-style:italic}", "h1{colour=#ff0000}h2{fstyle=1 colour=#ff0000}"},
        {"h1,h2{color:red} h2,h1{color:blue}", "h1{colour=#0000ff}h2{colour=#0000ff}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.css);
        StyleMap styles;
        const std::unique_ptr<StyleList> list = parser().parse(c.css, std::strlen(c.css), &styles, nullptr);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(describe(styles), c.styles);
        // Every filed style pointer must be found among the list's owned styles.
        for (const auto& entry : styles) {
            const TextStyle* style = entry.second;
            EXPECT_NE(std::find_if(list->begin(), list->end(), [&](const auto& owned) { return owned.get() == style; }),
                      list->end())
                << entry.first; // every style filed is owned by the list
        }
    }
}

// Each key is filed with the number of its rule, the last rule's for a key several rules name, so that rules of
// different keys can be ordered; the declarations marked important also form a style of their own.
TEST_F(StyleSheetParserTest, KeysKeepTheirRulesPlaceAndImportantDeclarationsTheirOwnStyle)
{
    struct Case
    {
        const char* css;
        const char* positions; // "key@position " for every key, in key order
        const char* important; // "key{description}" of every key's important part, in key order
    };
    // Positions count rule blocks from 1 in sheet order and skip @font-face and @page. A selector
    // list shares one number, and a key named by several rules takes the last one's, as .a@3 after
    // .b@2 shows. In the last case p's important part merges both rules' marked declarations: red
    // from the first rule and 2em from the second.
    const Case cases[] = {
        {"p{color:red} .a{color:blue}", "p@1 .a@2 ", ""},
        {".a{color:red} .b{color:blue} .a{margin-left:1em}", ".b@2 .a@3 ", ""},
        {"@font-face{font-family:x} h1,h2{color:red} @page{margin:0} div{}", "h1@1 h2@1 div@2 ", ""},
        {"p{color:red !important; text-align:center} .a{margin-left:1em !IMPORTANT}", "p@1 .a@2 ",
         ".a{106=1em}p{colour=#ff0000}"},
        {"p{color:red !important} p{color:blue; font-size:2em !important}", "p@2 ", "p{colour=#ff0000 110=2em}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.css);
        StyleMap styles;
        const std::unique_ptr<StyleList> list = parser().parse(c.css, std::strlen(c.css), &styles, nullptr);
        ASSERT_NE(list, nullptr);
        std::vector<std::pair<std::string, int32_t>> filed;
        std::string important;
        // Each map entry carries its rule's position beside the style. importantPart() is null
        // when no declaration was marked.
        for (const auto& [key, rule] : styles) {
            filed.emplace_back(key, rule.position);
            if (const TextStyle* part = rule->importantPart()) {
                important += key + "{" + describe(*part) + "}";
            }
        }
        // A stable sort by position keeps the map's key order among the keys of one rule, so h1
        // stays before h2 at position 1.
        std::stable_sort(filed.begin(), filed.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
        std::string positions;
        for (const auto& [key, position] : filed) {
            positions += key + "@" + std::to_string(position) + " ";
        }
        EXPECT_EQ(positions, c.positions);
        EXPECT_EQ(important, c.important);
    }
    // "! important" with a blank counts inline too, and only bold goes into the important part.
    EXPECT_EQ(describe(*StyleSheetParser::parseInlineStyle("color: red; font-weight: bold ! important")->importantPart()),
              "weight=1");
    EXPECT_EQ(StyleSheetParser::parseInlineStyle("color: red")->importantPart(), nullptr);
}

TEST_F(StyleSheetParserTest, FontFaceWithoutSourceMapIsSkipped)
{
    const std::string css = "@font-face { font-family: X; src: url('a.ttf') } p{color:red}";
    StyleMap styles;
    // With no fonts map, the @font-face block makes no style, and only the p rule is owned.
    const std::unique_ptr<StyleList> list = parser().parse(css.data(), css.size(), &styles, nullptr);
    EXPECT_EQ(describe(styles), "p{colour=#ff0000}");
    EXPECT_EQ(list->size(), 1u);
}

TEST_F(StyleSheetParserTest, ParseLogsStartAndEnd)
{
    StyleMap styles;
    // The result is discarded; only the two lines logged under the "css" tag are checked.
    static_cast<void>(parser().parse("p{}", 3, &styles, nullptr));
    const std::vector<LogLine> lines = m_log->linesWithTag("css");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, "css start......");
    EXPECT_EQ(lines[1].message, "css end !!");
}

TEST_F(StyleSheetParserTest, CommentsAreDroppedFromStreamsAndStyleContentAlike)
{
    // A comment between two declarations of one block.
    const std::string css = "p{color:red;/* c; d */font-weight:bold}\n/* h1{color:blue} */h2{font-style:italic}";
    TempFolder folder;
    const std::string path = folder.writeFile("main.css", css);

    StyleMap fromFile;
    File file(path);
    std::unique_ptr<InputStream> stream = file.inputStream();
    ASSERT_NE(stream, nullptr);
    // The stream is read from the written file, so comments are removed on the file path as well
    // as on the text path below.
    const std::unique_ptr<StyleList> fileList = parser().parseStream(stream.get(), &fromFile, nullptr);
    ASSERT_NE(fileList, nullptr);
    EXPECT_EQ(describe(fromFile), "h2{fstyle=1}p{weight=1 colour=#ff0000}");

    StyleMap fromText;
    // The same text parsed directly must give the same map as the file.
    const std::unique_ptr<StyleList> textList = parser().parseStyleContent(css.data(), css.size(), &fromText, nullptr);
    ASSERT_NE(textList, nullptr);
    // Neither the semicolon in the comment nor the commented-out rule counts.
    EXPECT_EQ(describe(fromText), "h2{fstyle=1}p{weight=1 colour=#ff0000}");

    const std::vector<LogLine> lines = m_log->linesWithTag("StyleSheetParser");
    // The two calls log four lines in all under this tag; only the first two messages are checked.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].message, " -------------------  style content start ...");
    EXPECT_EQ(lines[1].message, " -------------------  style content over ");
}

// The "@import" rules at the top of a sheet file are read after a byte order mark too (as editors write UTF-8
// files), with or without an "@charset" rule.
TEST_F(StyleSheetParserTest, ImportsAtTheTopOfASheetFileAreReadAfterAByteOrderMark)
{
    const struct
    {
        const char* name;
        const char* css;
    } cases[] = {
        {"plain", "@import url(\"a.css\");\np { color: red }"},
        {"a byte order mark", "\xEF\xBB\xBF@import url(\"a.css\");\np { color: red }"},
        {"a byte order mark and a charset", "\xEF\xBB\xBF@charset \"utf-8\";\n@import \"a.css\";\np { color: red }"},
    };
    TempFolder folder;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case overwrites main.css in the same folder.
        const std::string path = folder.writeFile("main.css", test.css);
        StyleMap map;
        File file(path);
        std::unique_ptr<InputStream> stream = file.inputStream();
        ASSERT_NE(stream, nullptr);
        const std::unique_ptr<StyleList> list = parser().parseStream(stream.get(), &map, nullptr);
        ASSERT_NE(list, nullptr);
        // lastImports() holds only the latest parse's imports, so each case sees just "a.css" and
        // nothing from the earlier cases.
        EXPECT_EQ(parser().lastImports(), std::vector<std::string> {"a.css"});
    }
}

TEST_F(StyleSheetParserTest, NothingToParseGivesNull)
{
    StyleMap styles;
    // Null data, or a size of zero, gives null even when the text itself is valid.
    EXPECT_EQ(parser().parseStyleContent(nullptr, 5, &styles, nullptr), nullptr);
    EXPECT_EQ(parser().parseStyleContent("p{}", 0, &styles, nullptr), nullptr);

    TempFolder folder;
    File empty(folder.writeFile("empty.css", ""));
    std::unique_ptr<InputStream> emptyStream = empty.inputStream();
    ASSERT_NE(emptyStream, nullptr);
    EXPECT_EQ(parser().parseStream(emptyStream.get(), &styles, nullptr), nullptr);

    File onlyComment(folder.writeFile("comment.css", "/* p{color:red} */"));
    std::unique_ptr<InputStream> commentStream = onlyComment.inputStream();
    // A sheet that is only a comment leaves nothing once comments are removed, so it also gives
    // null.
    EXPECT_EQ(parser().parseStream(commentStream.get(), &styles, nullptr), nullptr);

    File missing(folder.filePath("missing.css"));
    std::unique_ptr<InputStream> missingStream = missing.inputStream();
    // A missing file still yields a stream, and parsing that stream gives null.
    ASSERT_NE(missingStream, nullptr);
    EXPECT_EQ(parser().parseStream(missingStream.get(), &styles, nullptr), nullptr);
    // None of the calls filed anything into the shared map.
    EXPECT_TRUE(styles.empty());
}

TEST_F(StyleSheetParserTest, OnlyTheFirst512KiBOfAStyleSheetAreParsed)
{
    const std::string rule = "p{color:red}";
    const std::string late = "h1{color:blue}";
    // "late" starts 2 bytes before the cap, so the cap cuts it inside its block.
    const std::string filler(StyleSheetParser::kMaxStyleSheetSize - rule.size() - 2, ' ');
    // The rule's 12 bytes plus a filler of kMaxStyleSheetSize minus 14 bytes end 2 bytes short of
    // the cap. So "h1" fits, its block is cut, and h2 starts past the cap.
    const std::string css = rule + filler + late + "h2{color:blue}";
    TempFolder folder;
    File file(folder.writeFile("big.css", css));
    std::unique_ptr<InputStream> stream = file.inputStream();
    StyleMap styles;
    const std::unique_ptr<StyleList> list = parser().parseStream(stream.get(), &styles, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(describe(styles), "p{colour=#ff0000}");

    // The cap counts bytes after comment removal.
    const std::string commented = rule + "/*" + std::string(StyleSheetParser::kMaxStyleSheetSize, 'x') + "*/" + late;
    File commentedFile(folder.writeFile("commented.css", commented));
    std::unique_ptr<InputStream> commentedStream = commentedFile.inputStream();
    StyleMap commentedStyles;
    const std::unique_ptr<StyleList> commentedList
        = parser().parseStream(commentedStream.get(), &commentedStyles, nullptr);
    ASSERT_NE(commentedList, nullptr);
    EXPECT_EQ(describe(commentedStyles), "h1{colour=#0000ff}p{colour=#ff0000}");

    StyleMap fromText;
    // Parsing the text directly applies the same cap as parsing the file.
    const std::unique_ptr<StyleList> textList = parser().parseStyleContent(css.data(), css.size(), &fromText, nullptr);
    ASSERT_NE(textList, nullptr);
    EXPECT_EQ(describe(fromText), "p{colour=#ff0000}");
}

TEST_F(StyleSheetParserTest, UrlValueStripsFunctionQuotesAndEscapes)
{
    struct Case
    {
        const char* text;
        const char* value;
    };
    // url( ) is removed, a matching pair of quotes is stripped and %20 is decoded. Mismatched
    // quotes and a lone quote are kept, an unclosed "url(" is left whole, and an incomplete "%2"
    // escape stays as written.
    const Case cases[] = {
        {"url(a.png)", "a.png"},
        {"url('a.png')", "a.png"},
        {"url(\"a%20b.png\")", "a b.png"},
        {"url('a.png\")", "'a.png\""},
        {"'a.png'", "a.png"},
        {"url()", ""},
        {"url(')", "'"},
        {"\"", "\""},
        {"url(a.png", "url(a.png"},
        {"a%2", "a%2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StyleSheetParser::urlValue(c.text), c.value);
    }
}

TEST_F(StyleSheetParserTest, FontFamilyListsGiveTheirNames)
{
    struct Case
    {
        const char* value;
        std::vector<std::string> names;
    };
    // Quotes are removed, outer blanks are trimmed and runs of blanks and tabs become one blank. A
    // comma inside quotes or after a backslash stays in the name, and empty entries are dropped.
    // An unclosed quote runs to the end of the value.
    const Case cases[] = {
        {"serif", {"serif"}},
        {"'Body Text', Georgia , serif", {"Body Text", "Georgia", "serif"}},
        {"\"Times New Roman\",Times,serif", {"Times New Roman", "Times", "serif"}},
        {"  Times   New\tRoman  ,  Arial  ", {"Times New Roman", "Arial"}},
        {"'A, B', C", {"A, B", "C"}},
        {"'It\\'s' x, D", {"It's", "D"}}, // text after the closing quote is passed over
        {"Font\\,Name, E", {"Font,Name", "E"}},
        {"'unclosed, F", {"unclosed, F"}},
        {",, ,'', G,", {"G"}},
        {"", {}},
        // Escapes as CSS reads them: hex digits (and the blank after them) are a code point.
        {"\"\\5B8B\\4F53\", serif", {"\xE5\xAE\x8B\xE4\xBD\x93", "serif"}},
        {"Book\\20 Serif, \\42 ook\\ Face", {"Book Serif", "Book Face"}},
        {"'\\1F600', x", {"\xF0\x9F\x98\x80", "x"}},
        {"'a\\\nb', c", {"ab", "c"}}, // an escaped line end continues the string
        // A quote left open ends at the line end; an escaped control character is a space, never a line feed that
        // would read as a face's weight in its key.
        {"'Open\n, H", {"Open", "H"}},
        {"'\\A bold', I", {" bold", "I"}},
        {"\\0 x\\D800", {" x "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // A hex escape becomes its code point in UTF-8. Code points zero and D800 come out as
        // spaces, as the last case shows.
        EXPECT_EQ(StyleSheetParser::fontFamilyNames(c.value), c.names);
    }
}

TEST_F(StyleSheetParserTest, FaceKeysNameFamilyWeightAndStyle)
{
    // The family is lowercased in ASCII only; bold and italic follow after a line feed, as "bold",
    // "italic" or "bold italic".
    EXPECT_EQ(StyleSheetParser::fontFaceKey("Body Text", false, false), "body text");
    EXPECT_EQ(StyleSheetParser::fontFaceKey("Body Text", true, false), "body text\nbold");
    EXPECT_EQ(StyleSheetParser::fontFaceKey("Body Text", false, true), "body text\nitalic");
    EXPECT_EQ(StyleSheetParser::fontFaceKey("Body Text", true, true), "body text\nbold italic");
    EXPECT_EQ(StyleSheetParser::fontFaceKey("\xC3\x89"
                                            "Crit",
                                            false, false),
              "\xC3\x89"
              "crit"); // ASCII only

    // The style is matched before the weight, and the regular face is the last resort.
    using Keys = std::vector<std::string>;
    // The fallback list tries the style before the weight and ends with the plain family key.
    EXPECT_EQ(StyleSheetParser::fontFaceKeysFor("F", false, false), Keys({"f"}));
    EXPECT_EQ(StyleSheetParser::fontFaceKeysFor("F", true, false), Keys({"f\nbold", "f"}));
    EXPECT_EQ(StyleSheetParser::fontFaceKeysFor("F", false, true), Keys({"f\nitalic", "f"}));
    EXPECT_EQ(StyleSheetParser::fontFaceKeysFor("F", true, true),
              Keys({"f\nbold italic", "f\nitalic", "f\nbold", "f"}));

    // Weight words and numbers of 600 or more count as bold, and so does "600 900", but "100 900"
    // and "x700" do not.
    for (const char* bold : {"bold", " BOLD ", "bolder", "600", "700", "900", "600 900"}) {
        EXPECT_TRUE(StyleSheetParser::isBoldFaceWeight(bold)) << bold;
    }
    for (const char* regular : {"", "normal", "400", "500", "100 900", "lighter", "x700"}) {
        EXPECT_FALSE(StyleSheetParser::isBoldFaceWeight(regular)) << regular;
    }
    // Italic and oblique count in any case, including oblique with an angle.
    for (const char* italic : {"italic", "Italic", "oblique", "oblique 10deg"}) {
        EXPECT_TRUE(StyleSheetParser::isItalicFaceStyle(italic)) << italic;
    }
    for (const char* upright : {"", "normal", "inherit"}) {
        EXPECT_FALSE(StyleSheetParser::isItalicFaceStyle(upright)) << upright;
    }
}

TEST_F(StyleSheetParserTest, DeclarationValueOfMissingNameIsEmpty)
{
    const DeclarationMap declarations {{"color", "red"}};
    // The lookup matches the name exactly, so "Color" misses and gives an empty value.
    EXPECT_EQ(StyleSheetParser::declarationValue(declarations, "color"), "red");
    EXPECT_EQ(StyleSheetParser::declarationValue(declarations, "Color"), "");
}

} // namespace
