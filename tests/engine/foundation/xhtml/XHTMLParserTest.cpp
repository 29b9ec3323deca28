#include "engine/foundation/xhtml/XHTMLParser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/foundation/css/CSSService.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/TextStyle.h"
#include "tests/engine/foundation/xhtml/RecordingBookReader.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/EncodedText.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/PlainFSManager.h"
#include "tests/support/TestFiles.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class XHTMLParserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_log = &installEngineTestPlatform();
        m_log->clear();
    }

    // Parses `xhtml` as "ch1.xhtml" with a fresh reader and parser.
    bool parse(const std::string& xhtml, const std::string& address = std::string(), int32_t* targetPageIndex = nullptr)
    {
        m_parser = std::make_unique<XHTMLParser>(m_reader.get(), true, false);
        return parseXhtml(*m_parser, m_folder, "ch1.xhtml", xhtml, address, targetPageIndex);
    }

    // The paragraph styles of kind 51 (p and div), in order.
    std::vector<const TextStyle*> paragraphStyles()
    {
        std::vector<const TextStyle*> styles;
        for (const RecordingBookReader::Paragraph& paragraph : m_reader->paragraphs()) {
            if (paragraph.kind == 51) {
                styles.push_back(paragraph.style.get());
            }
        }
        return styles;
    }

    CapturingLogger* m_log = nullptr;
    TempFolder m_folder;
    void resetReader() { m_reader = std::make_unique<RecordingBookReader>(); }

    // Writes a style sheet into the book's folder and puts it in the book model's sheet cache with the sheets it
    // imports, as opening an EPUB does for the sheets its chapters link.
    bool cacheSheet(const std::string& name, const std::string& css)
    {
        const std::string sheet = m_folder.writeFile(name, css);
        StyleMap map;
        CSSService service;
        std::vector<std::string> imports;
        std::unique_ptr<StyleList> list = service.parseFile(sheet, &map, nullptr, &imports);
        if (list == nullptr) {
            return false;
        }
        if (!imports.empty()) {
            m_reader->model()->getStyleFileImports().emplace(sheet, imports);
        }
        m_reader->model()->getStyleFileCache().emplace(sheet, map);
        m_reader->model()->getStyleFileVectorForRelease().push_back(std::move(list));
        return true;
    }

    // A document head linking each of `sheets` (cached as sheet0.css, sheet1.css, ... and linked in that order) and
    // holding `styleElement` in a style element when it is not empty; an empty text when a sheet could not be cached.
    std::string headOfSheets(const std::vector<std::string>& sheets, const char* styleElement)
    {
        std::string head;
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            const std::string name = "sheet" + std::to_string(i) + ".css";
            if (!cacheSheet(name, sheets[i])) {
                return std::string();
            }
            head += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + name + "\"/>";
        }
        if (*styleElement != '\0') {
            head += std::string("<style type=\"text/css\">") + styleElement + "</style>";
        }
        return head;
    }

    // A document head of `parts` in their order: 'S' a style element holding the part's text, 'L' a sheet linked,
    // 'C' a sheet cached (as the book's sheets are) but not linked; the sheets are sheet0.css, sheet1.css, ... in
    // the order of their parts. Whether every sheet could be cached.
    bool headOfParts(const std::vector<std::pair<char, std::string>>& parts, std::string* head)
    {
        int sheets = 0;
        for (const auto& [kind, css] : parts) {
            if (kind == 'S') {
                *head += "<style type=\"text/css\">" + css + "</style>";
                continue;
            }
            const std::string name = "sheet" + std::to_string(sheets++) + ".css";
            if (!cacheSheet(name, css)) {
                return false;
            }
            if (kind == 'L') {
                *head += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + name + "\"/>";
            }
        }
        return true;
    }

    // The style of the first run holding the letter W that has one, else of the first such paragraph (null: none).
    // Parses a document of the body under a style element holding the sheet, with a fresh reader.
    bool parseStyled(const std::string& css, const std::string& body)
    {
        resetReader();
        return parse(xhtmlDocument(body, "<style>" + css + "</style>"));
    }

    const TextStyle* styleOfTheW() const
    {
        for (const RecordingBookReader::Paragraph& paragraph : m_reader->paragraphs()) {
            for (const RecordingBookReader::Run& run : paragraph.runs) {
                if (run.style != nullptr && run.text.find('W') != std::string::npos) {
                    return run.style.get();
                }
            }
        }
        for (const RecordingBookReader::Paragraph& paragraph : m_reader->paragraphs()) {
            if (paragraph.style != nullptr && paragraph.text.find('W') != std::string::npos) {
                return paragraph.style.get();
            }
        }
        return nullptr;
    }

    std::unique_ptr<RecordingBookReader> m_reader = std::make_unique<RecordingBookReader>();
    std::unique_ptr<XHTMLParser> m_parser;
};

TEST_F(XHTMLParserTest, DocumentWithoutBodyGivesNoText)
{
    EXPECT_TRUE(parse("<?xml version=\"1.0\"?><html><head><title>t</title></head><p id=\"x\">text</p>"
                      "<div>more<b>bold</b></div></html>"));
    EXPECT_THAT(m_reader->calls(), IsEmpty());
    EXPECT_THAT(m_reader->parserText(), IsEmpty());
}

// The kinds of the paragraphs the reader was given, and each table row (kind 82) as its regions and text:
// "[83:a][83:b]" for two cells holding "a" and "b".
std::pair<std::vector<int32_t>, std::vector<std::string>> tableStructure(const RecordingBookReader& reader)
{
    std::vector<int32_t> kinds;
    std::vector<std::string> rows;
    bool inRow = false;
    for (const std::string& call : reader.calls()) {
        const std::size_t blank = call.find(' ');
        const std::string name = call.substr(0, blank);
        const std::string argument = blank == std::string::npos ? std::string() : call.substr(blank + 1);
        if (name == "beginParagraph") {
            kinds.push_back(std::stoi(argument));
            inRow = argument == "82";
            if (inRow) {
                rows.emplace_back();
            }
        } else if (!inRow) {
            continue;
        } else if (name == "startTextType") {
            rows.back() += "[" + argument + ":";
        } else if (name == "endTextType") {
            rows.back() += "]";
        } else if (name == "addData") {
            rows.back() += argument;
        }
    }
    return {kinds, rows};
}

TEST_F(XHTMLParserTest, TablesGiveAStartAndARowParagraphWithARegionPerCell)
{
    struct Case
    {
        const char* name;
        std::string body;
        std::vector<int32_t> kinds;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"cells and header cells",
         "<p>note1.</p><table><tr><td>Cell A1</td><td>Cell B1</td></tr>"
         "<tr><th>A2</th><td>B2</td></tr></table>",
         {51, 80, 82, 82},
         {"[82:[83:Cell A1][83:Cell B1]", "[82:[81:A2][83:B2]"}},
        {"upper-case tags",
         "<div>x</div><TABLE><TR><Td>a</Td><TD>b</TD></TR></TABLE>",
         {51, 80, 82},
         {"[82:[83:a][83:b]"}},
        {"CJK cells",
         "<table><tr><td>\xE5\xA7\x93\xE5\x90\x8D</td><td>\xE5\xB9\xB4</td></tr></table>",
         {80, 82},
         {"[82:[83:\xE5\xA7\x93\xE5\x90\x8D][83:\xE5\xB9\xB4]"}},
        {"white space between and inside cells",
         "<table>\n<tr>\n<td>a</td>\n<td> b</td>\n</tr>\n</table>",
         {80, 82},
         {"[82:[83:a][83:b]"}},
        {"empty cells", "<table><tr><td></td><td>b</td><td/></tr></table>", {80, 82}, {"[82:[83:][83:b][83:]"}},
        {"blocks inside a cell break its line",
         "<table><tr><td><p>one</p><h2>two</h2></td></tr></table><p>x</p>",
         {80, 82, 51},
         {"[82:[83:[51:]one[51:]two]"}},
        {"a line break inside a cell stays in the cell",
         "<table><tr><td>a<br/>b<br/></td><td>c</td></tr><tr><td>d</td></tr></table>",
         {80, 82, 82},
         {"[82:[83:a[8:]b[8:]][83:c]", "[82:[83:d]"}},
        {"line breaks in a table outside its cells are passed over",
         "<table><caption>x<br/>y</caption><br/><tr><td>a</td><br/><td>b</td></tr><br/><tr><td>c</td></tr></table>",
         {80, 84, 82, 82},
         {"[82:[83:a][83:b]", "[82:[83:c]"}},
        {"a caption, head and body",
         "<table><caption>Cap</caption><thead><tr><th>h</th></tr></thead>"
         "<tbody><tr><td>d</td></tr></tbody></table><p>after</p>",
         {80, 84, 82, 82, 51},
         {"[82:[81:h]", "[82:[83:d]"}},
        // The row before the inner table has as many columns as the whole row (the cell after it counted).
        {"a table inside a cell is a table of its own, after which the row goes on",
         "<table><tr><td>x</td><td>a<table><tr><td>b</td><td>c</td></tr></table>e</td><td>d</td></tr>"
         "<tr><td>f</td></tr></table>",
         {80, 82, 80, 82, 80, 82, 82},
         {"[82:[83:x][83:a][83:]", "[82:[83:b][83:c]", "[82:[83:][83:e][83:d]", "[82:[83:f]"}},
        {"column spans count in the row read ahead",
         "<table><tr><td colspan=\"2\">x</td><td>a<table><tr><td>b</td></tr></table>e</td><td>d</td>"
         "<td><table><tr><td>h</td></tr></table></td></tr><tr><td>f</td></tr></table>",
         // (the row showing nothing after the last inner table is not written: the next row opens the last part)
         {80, 82, 80, 82, 80, 82, 80, 82, 80, 82},
         {"[82:[83:x][83:a][83:][83:]", "[82:[83:b]", "[82:[83:][83:e][83:d][83:]", "[82:[83:h]",
          "[82:[83:f][83:][83:][83:][83:]"}},
        {"after the first row, the row after the inner table has the first row's columns",
         "<table><tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d<table><tr><td>e</td></tr></table>f</td></tr>"
         "<tr><td>g</td></tr></table>",
         {80, 82, 82, 80, 82, 80, 82, 82},
         {"[82:[83:a][83:b][83:c]", "[82:[83:d]", "[82:[83:e]", "[82:[83:f][83:][83:]", "[82:[83:g]"}},
        {"a table inside a table inside a cell is read as text",
         "<table><tr><td><table><tr><td>a<table><tr><td>b</td><td>c</td></tr></table></td></tr></table></td>"
         "</tr></table>",
         {80, 80, 82},
         {"[82:[83:a[51:]b c]"}},
        // Nothing of the row shows before the inner table: no empty row stands above it.
        {"a table that opens a row's first cell",
         "<table><tr id=\"r\"><td> <table><tr><td>a</td></tr></table>b</td><td>c</td></tr>"
         "<tr><td></td></tr></table>",
         {80, 80, 82, 80, 82, 82},
         {"[82:[83:a]", "[82:[83:b][83:c]", "[82:[83:]"}},
        // Cells spanning rows over the inner table: an empty cell spanning the rows left takes each one's place in
        // the row after it (the rows of the part after it then place their cells as under those cells).
        {"row spans across the inner table",
         "<table><tr><td rowspan=\"3\">a</td><td>b</td><td rowspan=\"2\">c</td></tr>"
         "<tr><td>d<table><tr><td>e</td></tr></table>f</td></tr><tr><td>g</td><td>h</td></tr></table>",
         {80, 82, 82, 80, 82, 80, 82, 82},
         {"[82:[83:a][83:b][83:c]", "[82:[83:d]", "[82:[83:e]", "[82:[83:][83:f][83:]", "[82:[83:g][83:h]"}},
        {"a table after an empty first cell",
         "<table><tr><td></td><td><table><tr><td>a</td></tr></table>b</td></tr></table>",
         {80, 80, 82, 80, 82},
         {"[82:[83:a]", "[82:[83:][83:b]"}},
        {"a table inside a list item is a table",
         "<ul><li><table><tr><td>a</td><td>b</td></tr></table></li></ul>",
         {80, 82},
         {"[82:[83:a][83:b]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetReader();
        ASSERT_TRUE(parse(xhtmlDocument(c.body)));
        const auto [kinds, rows] = tableStructure(*m_reader);
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(rows, c.rows);
    }
}

// The left and right margins of each table start, in the unit written ("2em", "25%").
std::vector<std::string> tableMargins(RecordingBookReader& reader)
{
    std::vector<std::string> margins;
    const auto text = [](const TextStyleLength* length) {
        if (length == nullptr) {
            return std::string("none");
        }
        std::ostringstream out;
        out << length->value
            << (length->unit == TextStyle::kUnitEm            ? "em"
                    : length->unit == TextStyle::kUnitPercent ? "%"
                                                              : "px");
        return out.str();
    };
    for (const RecordingBookReader::Paragraph& paragraph : reader.paragraphs()) {
        if (paragraph.kind == 80 && paragraph.style != nullptr) {
            margins.push_back(text(paragraph.style->getLength(TextStyle::kLengthMarginLeft)) + " "
                              + text(paragraph.style->getLength(TextStyle::kLengthMarginRight)));
        }
    }
    return margins;
}

TEST_F(XHTMLParserTest, ATableInsideACellStandsUnderTheCellsColumns)
{
    const struct
    {
        const char* name;
        std::string body;
        std::vector<std::string> margins;
    } cases[] = {
        {"a table starts at the text area's edges",
         "<table style=\"margin-left: 3em\"><tr><td>a</td></tr></table>",
         {"0px 0px"}},
        {"in the second row, the columns of the first are known",
         "<table><tr><td>a</td><td>b</td><td>c</td><td>d</td></tr>"
         "<tr><td>e</td><td colspan=\"2\"><table><tr><td>f</td></tr></table></td><td>g</td></tr></table>",
         {"0px 0px", "25% 25%", "0px 0px"}},
        {"in the first row, the row's cells after the inner table count too",
         "<table><tr><td>a</td><td><table><tr><td>f</td></tr></table></td><td>g</td></tr></table>",
         {"0px 0px", "33.3333% 33.3333%", "0px 0px"}},
        {"a cell spanning rows above pushes the cell to the right",
         "<table><tr><td rowspan=\"2\">a</td><td>b</td><td>c</td></tr>"
         "<tr><td><table><tr><td>f</td></tr></table></td><td>g</td></tr></table>",
         {"0px 0px", "33.3333% 33.3333%", "0px 0px"}},
        {"the outer table keeps its margins when it goes on",
         "<ol><li><table><tr><td>a</td><td><table><tr><td>f</td></tr></table>g</td></tr></table></li></ol>",
         {"2em 0px", "50% 0%", "2em 0px"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetReader();
        ASSERT_TRUE(parse(xhtmlDocument(c.body)));
        EXPECT_EQ(tableMargins(*m_reader), c.margins);
    }
}

// The first column and span of the cell each table start stands in ("-1 0" for a table in no cell), and the
// widths of the cells of the rows ("none" for a cell without one; not looked at where none are listed).
TEST_F(XHTMLParserTest, ATableInsideACellNamesTheCellsColumnsAndCellsKeepTheirWidths)
{
    const struct
    {
        const char* name;
        std::string body;
        std::vector<std::string> starts;
        std::vector<std::string> widths;
    } cases[] = {
        {"in the second row, under a cell spanning two columns",
         "<table><tr><td>a</td><td>b</td><td>c</td><td>d</td></tr>"
         "<tr><td>e</td><td colspan=\"2\"><table><tr><td>f</td></tr></table></td><td>g</td></tr></table>",
         {"-1 0", "1 2", "-1 0"},
         {}},
        {"a cell spanning rows above pushes the cell to the right",
         "<table><tr><td rowspan=\"2\">a</td><td>b</td><td>c</td></tr>"
         "<tr><td><table><tr><td>f</td></tr></table></td><td>g</td></tr></table>",
         {"-1 0", "1 1", "-1 0"},
         {}},
        {"the only column of a table",
         "<table><tr><td>a<table><tr><td>f</td></tr></table>g</td></tr></table>",
         {"-1 0", "0 1", "-1 0"},
         {}},
        {"width attributes in per cent, where CSS sets none",
         "<table><tr><td width=\"30%\">a</td><td width=\"120\">b</td>"
         "<td width=\"40%\" style=\"width: 2em\">c</td><td style=\"width: 10%\">d</td></tr></table>",
         {"-1 0"},
         {"30%", "none", "2em", "10%"}},
        {"col widths where cells set none, a cell's own winning, with spans",
         "<table><colgroup><col width=\"20%\"/><col style=\"width: 3em\"/></colgroup><col span=\"2\" width=\"15%\"/>"
         "<col/><tr><td>a</td><td>b</td><td width=\"40%\">c</td><td style=\"width: 10%\">d</td><td>e</td><td>f</td>"
         "</tr><tr><td colspan=\"2\">g</td><td>h</td><td>i</td></tr></table>",
         {"-1 0"},
         {"20%", "3em", "40%", "10%", "none", "none", "none", "15%", "15%"}},
        {"a colgroup's width for its cols or its span, cols in pixels as parts of their sum only when all set one",
         "<table><colgroup span=\"2\" width=\"25%\"></colgroup><colgroup width=\"10%\"><col/><col width=\"5%\"/>"
         "</colgroup><tr><td>a</td><td>b</td><td>c</td><td>d</td></tr></table>"
         "<table><col width=\"100\"/><col style=\"width: 300px\"/><tr><td>a</td><td>b</td></tr></table>"
         "<table><col width=\"100\"/><col/><tr><td>a</td><td width=\"50\">b</td></tr></table>",
         {"-1 0", "-1 0", "-1 0"},
         {"25%", "25%", "10%", "5%", "25%", "75%", "none", "none"}},
        {"a col or colgroup inside the caption names no column, in per cent or in pixels",
         "<table><caption>c<col width=\"90%\"/><colgroup span=\"2\" width=\"5%\"></colgroup></caption>"
         "<col width=\"40%\"/><col width=\"60%\"/><tr><td>a</td><td>b</td></tr></table>"
         "<table><caption><col width=\"300\"/></caption><col width=\"100\"/><col width=\"100\"/><tr><td>a</td>"
         "<td>b</td></tr></table><table><col width=\"20%\"/><caption>c<col width=\"10%\"/></caption>"
         "<col width=\"80%\"/><tr><td>a</td><td>b</td></tr></table>",
         {"-1 0", "-1 0", "-1 0"},
         {"40%", "60%", "50%", "50%", "20%", "80%"}},
        {"cells under a cell spanning rows take their own columns' widths; cols after a row are not read",
         "<table><col width=\"10%\"/><col width=\"20%\"/><col width=\"30%\"/><tr><td rowspan=\"2\">a</td>"
         "<td>b</td><td>c</td></tr><col width=\"90%\"/><tr><td>d</td><td>e</td></tr></table>"
         "<table><col width=\"40%\"/><col width=\"60%\"/><tr><td>a<table><col width=\"70%\"/><tr><td>b</td></tr>"
         "</table></td><td>c</td></tr></table>",
         {"-1 0", "-1 0", "0 1", "-1 0"},
         // (The outer row's part above the inner table is filled up with an empty cell for c's column, which
         // takes the width c sets, read ahead.)
         {"10%", "20%", "30%", "20%", "30%", "40%", "60%", "70%", "40%", "60%"}},
        {"the cells after a table in a first row's cell, read ahead, set the widths of the empty cells above it",
         "<style>.w { width: 35% }</style><table><tr><td style=\"width: 20%\">a</td><td>b<table><tr><td>i</td>"
         "</tr></table></td><td class=\"w\">c</td><td>d</td><td width=\"10%\">e</td><td colspan=\"2\" "
         "width=\"9%\">f</td></tr></table>",
         {"-1 0", "1 1", "-1 0"},
         {"20%", "none", "35%", "none", "10%", "none", "none", "none", "20%", "none", "35%", "none", "10%", "9%"}},
        {"an important auto width of a rule before the style attribute's: the cell sets none",
         "<style>td { width: auto !important }</style><table><tr><td style=\"width: 20%\">a</td></tr></table>",
         {"-1 0"},
         {"none"}},
    };
    const auto text = [](const TextStyleLength* length) {
        if (length == nullptr) {
            return std::string("none");
        }
        std::ostringstream out;
        out << length->value
            << (length->unit == TextStyle::kUnitEm            ? "em"
                    : length->unit == TextStyle::kUnitPercent ? "%"
                                                              : "px");
        return out.str();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetReader();
        ASSERT_TRUE(parse(xhtmlDocument(c.body)));
        std::vector<std::string> starts;
        std::vector<std::string> widths;
        for (const RecordingBookReader::Paragraph& paragraph : m_reader->paragraphs()) {
            if (paragraph.kind == 80 && paragraph.style != nullptr) {
                starts.push_back(std::to_string(paragraph.style->cellColumn()) + " "
                                 + std::to_string(paragraph.style->columnSpan()));
            }
            if (paragraph.kind != 82) {
                continue;
            }
            for (const RecordingBookReader::Run& run : paragraph.runs) {
                if (run.kind == 83 && run.style != nullptr) {
                    widths.push_back(text(run.style->getLength(TextStyle::kLengthWidth)));
                }
            }
        }
        EXPECT_EQ(starts, c.starts);
        if (!c.widths.empty()) {
            EXPECT_EQ(widths, c.widths);
        }
    }
}

TEST_F(XHTMLParserTest, ARowShowingNothingAfterATableInItsCellIsNotWritten)
{
    const struct
    {
        const char* name;
        std::string body;
        std::vector<int32_t> kinds;
        std::vector<std::string> rows;
    } cases[] = {
        {"a cell ending with a table, the last of its row and table",
         "<table><tr><td>a</td><td>b<table><tr><td>c</td></tr></table></td></tr></table>",
         {80, 82, 80, 82},
         {"[82:[83:a][83:b]", "[82:[83:c]"}},
        {"a cell ending with a table before empty cells",
         "<table><tr><td>a<table><tr><td>c</td></tr></table></td><td></td><td> </td></tr></table>",
         {80, 82, 80, 82},
         {"[82:[83:a][83:][83:]", "[82:[83:c]"}},
        {"the next row opens the table's next part",
         "<table><tr><td>a</td><td>b<table><tr><td>c</td></tr></table></td></tr><tr><td>d</td><td>e</td></tr></table>",
         {80, 82, 80, 82, 80, 82},
         {"[82:[83:a][83:b]", "[82:[83:c]", "[82:[83:d][83:e]"}},
        {"... with the cells of rows above spanning into it",
         "<table><tr><td rowspan=\"2\">a</td><td>b<table><tr><td>c</td></tr></table></td></tr>"
         "<tr><td>d</td></tr></table>",
         {80, 82, 80, 82, 80, 82},
         {"[82:[83:a][83:b]", "[82:[83:c]", "[82:[83:][83:d]"}},
        {"two tables in one cell",
         "<table><tr><td>a<table><tr><td>b</td></tr></table><table><tr><td>c</td></tr></table></td></tr></table>",
         {80, 82, 80, 82, 80, 82},
         {"[82:[83:a]", "[82:[83:b]", "[82:[83:c]"}},
        {"an empty row of the document stays",
         "<table><tr><td>a<table><tr><td>b</td></tr></table></td></tr><tr><td></td></tr><tr><td>c</td></tr></table>",
         {80, 82, 80, 82, 80, 82, 82},
         {"[82:[83:a]", "[82:[83:b]", "[82:[83:]", "[82:[83:c]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetReader();
        ASSERT_TRUE(parse(xhtmlDocument(c.body)));
        const auto structure = tableStructure(*m_reader);
        EXPECT_EQ(structure.first, c.kinds);
        EXPECT_EQ(structure.second, c.rows);
    }
}

TEST_F(XHTMLParserTest, ATablesStartCountsTheColumnsOfAllItsRowsFromTheDocumentReadOnce)
{
    const struct
    {
        const char* name;
        std::string document;
        std::vector<int32_t> counts; // of each table start written
    } cases[] = {
        {"rows wider than the first, a span past it, cells pushed right by a cell spanning rows",
         xhtmlDocument("<table><tr><td>a</td></tr><tr><td>b</td><td>c</td></tr></table><p>x</p><table><tr><td>a</td>"
                       "<td>b</td></tr><tr><td colspan=\"2\">c</td><td>d</td></tr></table><table><tr><td rowspan=\"2\">"
                       "a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>"),
         {2, 3, 3}},
        {"a table in a cell, and the outer table's part after it",
         xhtmlDocument("<table><tr><td>a</td><td>b<table><tr><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr>"
                       "</table>g</td></tr><tr><td>h</td><td>i</td><td>j</td><td>k</td></tr></table>"),
         {4, 3, 4}},
        {"a hidden table and one in the head are counted, not written",
         "<html><head><title>t</title><table><tr><td>x</td></tr></table></head><body><table style=\"display: none\">"
         "<tr><td>a</td><td>b</td></tr></table><table><tr><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr>"
         "</table></body></html>",
         {3}},
        {"a document read leniently from a fault before its tables",
         "<html><body><p>AT&T<br></p><table><tr><td>a</td></tr><tr><td>b</td><td>c<br></td></tr></table></body>"
         "</html>",
         {2}},
        {"a table with no row", xhtmlDocument("<table><caption>c</caption></table>"), {0}},
        // Tables are told apart by where they stand, not by their number: a table the parser reads and the counter
        // passes over (in a script) or the reverse does not shift the counts of the tables after it.
        {"a table in a script of a well-formed document",
         xhtmlDocument("<script><table><tr><td>x</td></tr></table></script><table><tr><td>a</td></tr><tr><td>b</td>"
                       "<td>c</td><td>d</td></tr></table>"),
         {0, 3}},
        {"a table in a paragraph, read leniently from a fault inside it",
         "<html><body><p><table><tr><td>a</td><td>b</td></tr><tr><td>AT&T</td></tr></table></p><table><tr><td>c"
         "</td></tr><tr><td>d</td><td>e</td><td>f</td></tr></table></body></html>",
         {2, 2, 3}}, // the table the lenient reading takes out of the paragraph starts again, as the same table
        {"a '>' in a quoted attribute of a cell",
         xhtmlDocument("<table><tr><td title=\"a>b\" colspan=\"3\">x</td><td>y</td></tr></table>"),
         {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetReader();
        const std::string path = m_folder.path() + "/ch1.xhtml";
        const int32_t before = PlainFSManager::streamsOpened(path);
        ASSERT_TRUE(parse(c.document));
        std::vector<int32_t> counts;
        for (const RecordingBookReader::Paragraph& paragraph : m_reader->paragraphs()) {
            if (paragraph.kind == 80) {
                counts.push_back(paragraph.style != nullptr ? paragraph.style->tableColumns() : -1);
            }
        }
        EXPECT_EQ(counts, c.counts);
        if (c.name != std::string("a table in a cell, and the outer table's part after it")) {
            EXPECT_EQ(PlainFSManager::streamsOpened(path) - before, 1) << "the document is read once";
        }
    }
}

TEST_F(XHTMLParserTest, ADocumentOfManySplitTablesIsReadAgainOnlyOnce)
{
    // Each table is split by the table in its second cell, whose row's columns and its later cells' widths are
    // read ahead: the document is read for the columns once, and once more by a parser that notes the widths, for
    // all the tables.
    std::string body;
    for (int i = 0; i < 40; ++i) {
        body += "<table><tr><td>a</td><td>b<table><tr><td>c</td></tr></table>d</td><td>e</td></tr></table>";
    }
    const std::string path = m_folder.path() + "/ch1.xhtml";
    const int32_t before = PlainFSManager::streamsOpened(path);
    ASSERT_TRUE(parse(xhtmlDocument(body)));
    EXPECT_EQ(PlainFSManager::streamsOpened(path) - before, 3);
    // Every part of every table keeps the three columns.
    const std::vector<std::string> rows = tableStructure(*m_reader).second;
    ASSERT_EQ(rows.size(), 120u);
    for (std::size_t i = 0; i < rows.size(); i += 3) {
        EXPECT_EQ(rows[i], "[82:[83:a][83:b][83:]");
        EXPECT_EQ(rows[i + 2], "[82:[83:][83:d][83:e]");
    }
}

TEST_F(XHTMLParserTest, CellsSpanningRowsOverATableInACellSpanTheRowsLeftAfterIt)
{
    ASSERT_TRUE(parse(
        xhtmlDocument("<table><tr><td rowspan=\"4\" colspan=\"2\">a</td><td>b</td><td rowspan=\"2\">c</td></tr>"
                      "<tr><td>d<table><tr><td>e</td></tr></table>f</td></tr><tr><td>g</td><td>h</td></tr></table>")));
    // Each cell of the row after the inner table: text, column span, row span.
    std::vector<std::tuple<std::string, int32_t, int32_t>> cells;
    int32_t rows = 0;
    for (const RecordingBookReader::Paragraph& paragraph : m_reader->paragraphs()) {
        if (paragraph.kind == 82 && ++rows == 4) {
            for (const RecordingBookReader::Run& run : paragraph.runs) {
                if (run.kind == 83 && run.style != nullptr) {
                    cells.emplace_back(run.text, run.style->columnSpan(), run.style->rowSpan());
                }
            }
        }
    }
    EXPECT_EQ(cells, (std::vector<std::tuple<std::string, int32_t, int32_t>> {{"", 2, 3}, {"f", 0, 0}, {"", 0, 0}}));
}

TEST_F(XHTMLParserTest, TablesInOddPlacesKeepEveryCharacterOnce)
{
    const char* const bodies[] = {
        "<table><tr><td><table></table>a</td><td>b</td></tr></table><p>c</p>",
        "<table><tr><td>a<table><caption>b</caption></table>c</td></tr><tr><td>d</td></tr></table>",
        "<table><tr><table><tr><td>a</td></tr></table><td>b</td></tr></table><p>c</p>",
        "<table><tr><td>a<table><tr><td>b<table><tr><td>c</td></tr></table>d</td></tr></table>e</td></tr></table>",
        ("<table><tr><td>a<table><tr><td>b</td></tr></table></td><td>c<table><tr><td>d</td></tr></table></td></tr>"
         "</table>"),
        "<ul><li>a<table><tr><td>b<ul><li>c</li></ul>d</td></tr></table>e</li></ul><p>f</p>",
        "<li>a<table><tr><td>b</td></tr></table>c<li>d</li></li>",
        "<table><tr><td><ol><li>a<table><tr><td>b</td></tr></table>c</li></ol></td></tr></table><p>d</p>",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        resetReader();
        ASSERT_TRUE(parse(xhtmlDocument(body)));
        std::string letters;
        for (const std::string& text : m_reader->paragraphTexts()) {
            for (const char c : text) {
                if (c >= 'a' && c <= 'z') {
                    letters += c;
                }
            }
        }
        std::sort(letters.begin(), letters.end());
        std::string expected;
        for (const char* c = body; *c != '\0'; ++c) {
            if (*c == '>' && c[1] >= 'a' && c[1] <= 'z' && c[2] == '<') {
                expected += c[1];
            }
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(letters, expected);
    }
}

TEST_F(XHTMLParserTest, ATableInsideAListItemStandsAtTheItemsIndentBetweenItsText)
{
    ASSERT_TRUE(parse(xhtmlDocument("<ol><li>a<table><tr><td>b</td><td>c</td></tr></table>d</li><li>e</li>"
                                    "<li><table><tr><td>f</td></tr></table></li><li>g</li>"
                                    "<ul><li><table><tr><td>h</td></tr></table></li></ul></ol>")));
    // kind, text, list number (0 without a marker), margin-left in em
    std::vector<std::tuple<int32_t, std::string, int32_t, double>> paragraphs;
    for (const RecordingBookReader::Paragraph& paragraph : m_reader->paragraphs()) {
        const TextStyle* style = paragraph.style.get();
        const TextStyleLength* left = style != nullptr ? style->getLength(TextStyle::kLengthMarginLeft) : nullptr;
        paragraphs.emplace_back(paragraph.kind, paragraph.text,
                                style != nullptr && style->listStyleType() != 0 ? style->listItemNumber() : 0,
                                left != nullptr ? left->value : -1.0);
    }
    EXPECT_EQ(paragraphs,
              (std::vector<std::tuple<int32_t, std::string, int32_t, double>> {
                  {-1, "a", 1, 2.0},
                  {80, "", 0, 2.0},
                  {82, "bc", 0, -1.0},
                  {-1, "d", 0, 2.0}, // the rest of the first item: no marker, no number
                  {-1, "e", 2, 2.0},
                  {80, "", 3, 2.0}, // the third item holds only a table: the table carries its number
                  {82, "f", 0, -1.0},
                  {-1, "g", 4, 2.0},
                  {80, "", 1, 4.0},
                  {82, "h", 0, -1.0},
              }));
    // The markers the tables carry: the ordered list's number, the nested unordered list's circle.
    std::vector<int32_t> markers;
    for (const RecordingBookReader::Paragraph& paragraph : m_reader->paragraphs()) {
        if (paragraph.kind == 80 && paragraph.style != nullptr) {
            markers.push_back(paragraph.style->listStyleType());
        }
    }
    EXPECT_EQ(markers, (std::vector<int32_t> {0, 5, 3}));
}

TEST_F(XHTMLParserTest, ALineBreakInACaptionBreaksItsLine)
{
    ASSERT_TRUE(parse(xhtmlDocument("<table><caption>x<br/>y</caption><tr><td>a</td></tr></table>")));
    std::string caption;
    bool inCaption = false;
    for (const std::string& call : m_reader->calls()) {
        if (call.rfind("beginParagraph", 0) == 0) {
            inCaption = call == "beginParagraph 84";
        } else if (inCaption && (call.rfind("startTextType", 0) == 0 || call.rfind("addData", 0) == 0)) {
            caption += call.substr(call.find(' ') + 1) + ";";
        }
    }
    EXPECT_EQ(caption, "84;x;8;y;");
}

TEST_F(XHTMLParserTest, CellSpansGoToTheCellsStyle)
{
    ASSERT_TRUE(parse(xhtmlDocument("<table><tr><td colspan=\"2\" rowspan=\"3\">a</td><td colspan=\"1\">b</td>"
                                    "<th>c</th></tr></table>")));
    std::vector<std::tuple<int32_t, int32_t, int32_t, bool>> cells; // kind, column span, row span, bold
    for (const RecordingBookReader::Paragraph& paragraph : m_reader->paragraphs()) {
        for (const RecordingBookReader::Run& run : paragraph.runs) {
            if ((run.kind == 83 || run.kind == 81) && run.style != nullptr) {
                cells.emplace_back(run.kind, run.style->columnSpan(), run.style->rowSpan(),
                                   run.style->fontWeight() != 0);
            }
        }
    }
    EXPECT_EQ(cells,
              (std::vector<std::tuple<int32_t, int32_t, int32_t, bool>> {
                  {83, 2, 3, false}, {83, 0, 0, false}, {81, 0, 0, true}}));
}

// Captures the selector keys of every p element at its start.
class KeyCapturingParser : public XHTMLParser
{
public:
    using XHTMLParser::XHTMLParser;

    void startElementHandler(const char* tag, const char** attributes) override
    {
        if (std::string(tag) == "p") {
            keys = selectorKeys("p", attributeValue(attributes, "id"), attributeValue(attributes, "class"));
        }
        XHTMLParser::startElementHandler(tag, attributes);
    }

    std::vector<std::string> keys;
};

TEST_F(XHTMLParserTest, SelectorKeysComeInTheirOrder)
{
    KeyCapturingParser parser(m_reader.get(), true, false);
    ASSERT_TRUE(
        parseXhtml(parser, m_folder, "ch1.xhtml", xhtmlDocument("<div class=\"c\"><p class=\"a b\">x</p></div>")));
    EXPECT_THAT(parser.keys, ElementsAre("p.a b", ".a", "p.a", ".b", "p.b", "p", "body p", "div p", "div.c p"));

    ASSERT_TRUE(parseXhtml(parser, m_folder, "ch1.xhtml", xhtmlDocument("<p id=\"n\" class=\"a  b\">x</p>")));
    EXPECT_THAT(parser.keys, ElementsAre("#n", "p.a  b", ".a", "p.a", ".", "p.", ".b", "p.b", "p", "body p"));
}

// Whatever blanks and dots a class attribute holds, each key selectorKeys() lists for the element's own id and
// classes finds the rule filed under it (but a key ending with a blank: no selector's text does). The element before
// has a longer class attribute, so that no key built for it may leave a part behind in a later one.
TEST_F(XHTMLParserTest, EachOwnSelectorKeyFindsItsRuleWhateverTheClassAttributeHolds)
{
    std::string many = "c0";
    for (int i = 1; i < 40; ++i) {
        many += " c" + std::to_string(i);
    }
    const std::string classAttributes[] = {"a", "a b", "a  b", " a ", "", " ", "x.y", "b a b", many};
    for (const std::string& classes : classAttributes) {
        SCOPED_TRACE("class=\"" + classes + "\"");
        XHTMLParser lister(m_reader.get(), true, false);
        for (const std::string& key : lister.selectorKeys("p", "n", classes.c_str())) {
            if (key.back() == ' ') {
                continue;
            }
            SCOPED_TRACE(key);
            resetReader();
            ASSERT_TRUE(parse(xhtmlDocument("<p class=\"" + many + " z\">t</p><p id=\"n\" class=\"" + classes
                                                + "\">t</p>",
                                            "<style type=\"text/css\">" + key + " { color: #000031; }</style>")));
            const std::vector<const TextStyle*> styles = paragraphStyles();
            ASSERT_EQ(styles.size(), 2u);
            EXPECT_EQ(styles.back()->colour(), "#000031");
        }
    }
}

// Changes the style of the element enclosing every p of class "after" when that p starts, as a tag action may
// change its own element's style while other elements inside it have come and gone.
class EnclosingStyleChangingParser : public XHTMLParser
{
public:
    using XHTMLParser::XHTMLParser;

    void startElementHandler(const char* tag, const char** attributes) override
    {
        const char* classes = attributeValue(attributes, "class");
        if (std::string(tag) == "p" && classes != nullptr && std::string(classes) == "after") {
            if (TextStyle* enclosing = topStyle()) {
                enclosing->setColour("#000009");
                enclosing->setLength(TextStyle::kLengthPaddingLeft, TextStyleLength {3.0, TextStyle::kUnitEm});
            }
        }
        XHTMLParser::startElementHandler(tag, attributes);
    }
};

// What an element inherits follows its ancestors' styles as they are when it starts, also after an earlier element
// inside the same ancestor inherited them as they were.
TEST_F(XHTMLParserTest, AChangedAncestorStyleReachesTheElementsThatStartAfterTheChange)
{
    EnclosingStyleChangingParser parser(m_reader.get(), true, false);
    ASSERT_TRUE(parseXhtml(parser, m_folder, "ch1.xhtml",
                           xhtmlDocument("<div><p>a</p><p class=\"after\">b</p></div>",
                                         "<style>div { color: #000001 }</style>")));
    const std::vector<const TextStyle*> styles = paragraphStyles();
    ASSERT_EQ(styles.size(), 3u); // div, p, p
    EXPECT_EQ(styles[1]->colour(), "#000001");
    EXPECT_EQ(styles[1]->getLength(TextStyle::kLengthPaddingLeft), nullptr);
    EXPECT_EQ(styles[2]->colour(), "#000009");
    const TextStyleLength* padding = styles[2]->getLength(TextStyle::kLengthPaddingLeft);
    ASSERT_NE(padding, nullptr);
    EXPECT_EQ(padding->value, 3.0);
}

TEST_F(XHTMLParserTest, EachSelectorKeyIsLookedUp)
{
    // The rule of each key alone sets the colour; with the rules of all keys, the most specific, "div.c p" (a class
    // and two types), wins wherever it stands.
    const std::vector<std::string> keys = {"p.a b", ".a", "p.a", ".b", "p.b", "p", "body p", "div p", "div.c p"};
    for (std::size_t key = 0; key <= keys.size(); ++key) {
        SCOPED_TRACE(key < keys.size() ? keys[key] : "all");
        std::string css;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i == key || key == keys.size()) {
                css += keys[i] + " { color: #00000" + std::to_string(i) + "; }\n";
            }
        }
        resetReader();
        ASSERT_TRUE(
            parse(xhtmlDocument("<div class=\"c\"><p class=\"a b\">x</p></div>", "<style>" + css + "</style>")));
        const std::vector<const TextStyle*> styles = paragraphStyles();
        ASSERT_EQ(styles.size(), 2u); // div, p
        EXPECT_EQ(styles[1]->colour(), "#00000" + std::to_string(key < keys.size() ? key : keys.size() - 1));
    }
}

TEST_F(XHTMLParserTest, StylesTakePrecedenceByKindAndOrder)
{
    struct Case
    {
        const char* name;
        const char* linkedSheet; // content of style.css, linked when not null
        std::vector<std::string> styleElements;
        const char* paragraph;
        const char* colour;
    };
    const Case cases[] = {
        {"inline beats id",
         nullptr,
         {"#x { color: #222222; }"},
         "<p id=\"x\" style=\"color: #111111\">t</p>",
         "#111111"},
        {"id beats class",
         nullptr,
         {".c { color: #333333; } #x { color: #222222; }"},
         "<p id=\"x\" class=\"c\">t</p>",
         "#222222"},
        {"class beats tag",
         nullptr,
         {"p { color: #444444; } .c { color: #333333; }"},
         "<p class=\"c\">t</p>",
         "#333333"},
        {"later style element wins",
         nullptr,
         {"p { color: #555555; }", "p { color: #666666; }"},
         "<p>t</p>",
         "#666666"},
        {"style element beats linked sheet", "p { color: #777777; }", {"p { color: #888888; }"}, "<p>t</p>", "#888888"},
        {"linked sheet applies", "p { color: #777777; }", {}, "<p>t</p>", "#777777"},
        {"linked id beats style element tag",
         "#x { color: #999999; }",
         {"p { color: #888888; }"},
         "<p id=\"x\">t</p>",
         "#999999"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        resetReader();
        std::string head;
        if (test.linkedSheet != nullptr) {
            ASSERT_TRUE(cacheSheet("style.css", test.linkedSheet));
            head += "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>";
        }
        for (const std::string& element : test.styleElements) {
            head += "<style type=\"text/css\">" + element + "</style>";
        }
        ASSERT_TRUE(parse(xhtmlDocument(test.paragraph, head)));
        const std::vector<const TextStyle*> styles = paragraphStyles();
        ASSERT_EQ(styles.size(), 1u);
        EXPECT_EQ(styles[0]->colour(), test.colour);
    }
}

// The cascade over every rule that matches an element, across selectors and sheets: important declarations (of the
// style attribute first) before all others, then the style attribute, then the rules by specificity (ids, classes,
// types) and, of equal ones, the later in the document; sheets combine property by property. The paragraph looked
// at is the last p; its colour, text alignment code and font size (em; 0 for none) are compared.
TEST_F(XHTMLParserTest, TheCascadeCombinesEveryMatchingRuleByPriorityAndSpecificityThenOrder)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> linkedSheets; // sheet0.css, sheet1.css, ... linked in this order
        const char* styleElement; // "" for none
        const char* body;
        const char* colour;
        int32_t align;
        double fontSize;
    };
    const Case cases[] = {
        {"two sheets name one selector", {"p { color: #000001; text-align: center }", "p { color: #000002 }"}, "",
         "<p>t</p>", "#000002", 3, 0},
        {"a sheet and a style element name one selector", {"p { font-size: 2em; color: #000001 }"},
         "p { color: #000002 }", "<p>t</p>", "#000002", 0, 2},
        {"an important declaration of an earlier sheet", {"p { color: #000001 !important }", "p { color: #000002 }"},
         "", "<p>t</p>", "#000001", 0, 0},
        {"the later of two classes in the sheet wins", {}, ".a { color: #000001 } .b { color: #000002 }",
         "<p class=\"a b\">t</p>", "#000002", 0, 0},
        {"whatever the attribute's order", {}, ".a { color: #000001 } .b { color: #000002 }",
         "<p class=\"b a\">t</p>", "#000002", 0, 0},
        {"a later sheet's class after an earlier sheet's", {".b { color: #000002 }"}, ".a { color: #000001 }",
         "<p class=\"b a\">t</p>", "#000001", 0, 0},
        {"an id before a later class", {}, "#x { color: #000001 } .a { color: #000002 }",
         "<p id=\"x\" class=\"a\">t</p>", "#000001", 0, 0},
        {"two types before one", {}, "div p { color: #000001 } p { color: #000002 }", "<div><p>t</p></div>",
         "#000001", 0, 0},
        {"a class and two types before a class", {}, "div.c p { color: #000001 } .a { color: #000002 }",
         "<div class=\"c\"><p class=\"a\">t</p></div>", "#000001", 0, 0},
        {"rules combine property by property", {}, "p { font-size: 2em; text-align: right } #x { color: #000001 }",
         "<p id=\"x\">t</p>", "#000001", 2, 2},
        {"the style attribute keeps the rules' font size", {}, "p { font-size: 2em; color: #000001 }",
         "<p style=\"color: #000002\">t</p>", "#000002", 0, 2},
        {"an important rule before the style attribute", {}, "p { color: #000001 !important }",
         "<p style=\"color: #000002\">t</p>", "#000001", 0, 0},
        {"an important type before a class", {}, "p { color: #000001 !important } .a { color: #000002 }",
         "<p class=\"a\">t</p>", "#000001", 0, 0},
        {"important declarations by specificity", {},
         "#x { color: #000001 !important } .a { color: #000002 !important }", "<p id=\"x\" class=\"a\">t</p>",
         "#000001", 0, 0},
        {"an important style attribute before an important rule", {}, "p { color: #000001 !important }",
         "<p style=\"color: #000002 !important\">t</p>", "#000002", 0, 0},
        {"an important length", {}, "p { margin-left: 1em; font-size: 3em !important } .a { font-size: 2em }",
         "<p class=\"a\">t</p>", "", 0, 3},
        {"a selector named again keeps the place of each of its rules", {},
         ".a { color: #000001 } .b { color: #000002 } .a { font-size: 2em }", "<p class=\"a b\">t</p>", "#000002", 0,
         2},
        {"an important declaration of a selector named again", {},
         ".a { color: #000001 !important } .b { color: #000002 !important } .a { font-size: 2em }",
         "<p class=\"a b\">t</p>", "#000002", 0, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        resetReader();
        const std::string head = headOfSheets(test.linkedSheets, test.styleElement);
        ASSERT_TRUE((test.linkedSheets.empty() && *test.styleElement == '\0') || !head.empty());
        ASSERT_TRUE(parse(xhtmlDocument(test.body, head)));
        const std::vector<const TextStyle*> styles = paragraphStyles();
        ASSERT_FALSE(styles.empty());
        const TextStyle& style = *styles.back();
        EXPECT_EQ(style.colour(), test.colour);
        EXPECT_EQ(style.textAlign(), test.align);
        const TextStyleLength* size = style.getLength(TextStyle::kLengthFontSize);
        const double em = size != nullptr && size->unit == TextStyle::kUnitEm && size->value > 1.0 ? size->value : 0;
        EXPECT_EQ(em, test.fontSize);
    }
}

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += text + "\n";
    }
    return all;
}

// Twenty style elements that each set p's margin, then a linked sheet that sets its colour.
std::vector<std::pair<char, std::string>> manyStyleElementsThenALink()
{
    std::vector<std::pair<char, std::string>> head(20, {'S', "p { margin-top: 1em }"});
    head.emplace_back('L', "p { color: #000002 }");
    return head;
}

// Linked sheets and style elements rank in the order the document's head gives them: of rules of equal
// specificity the one of the later sheet wins, whichever kind it is. Each part of the head is a linked sheet
// ("L" and its CSS, cached as sheet<n>.css) or a style element ("S" and its CSS); the last p is looked at.
TEST_F(XHTMLParserTest, SheetsRankInTheOrderOfTheLinkAndStyleElementsOfTheHead)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<char, std::string>> head;
        const char* body;
        const char* colour;
        int32_t align;
    };
    const Case cases[] = {
        {"a sheet linked after a style element", {{'S', "p { color: #000001 }"}, {'L', "p { color: #000002 }"}},
         "<p>t</p>", "#000002", 0},
        {"a style element after a linked sheet", {{'L', "p { color: #000001 }"}, {'S', "p { color: #000002 }"}},
         "<p>t</p>", "#000002", 0},
        {"a style element between two linked sheets",
         {{'L', "p { color: #000001 }"}, {'S', "p { color: #000002 }"}, {'L', "p { color: #000003 }"}}, "<p>t</p>",
         "#000003", 0},
        {"a linked sheet between two style elements",
         {{'S', "p { color: #000001 }"}, {'L', "p { color: #000002 }"}, {'S', "p { color: #000003 }"}}, "<p>t</p>",
         "#000003", 0},
        {"the later sheet's ancestor key",
         {{'S', "div p { color: #000001 }"}, {'L', "div p { color: #000002 }"}}, "<div><p>t</p></div>", "#000002", 0},
        {"a more specific rule of the earlier sheet",
         {{'S', ".c { color: #000001 }"}, {'L', "p { color: #000002 }"}}, "<p class=\"c\">t</p>", "#000001", 0},
        {"property by property",
         {{'S', "p { color: #000001; text-align: center }"}, {'L', "p { color: #000002 }"}}, "<p>t</p>", "#000002",
         3},
        {"an important declaration of the earlier sheet",
         {{'S', "p { color: #000001 !important }"}, {'L', "p { color: #000002 }"}}, "<p>t</p>", "#000001", 0},
        {"a sheet linked after a style element naming the key in many rules",
         {{'S', repeated("p { margin-top: 1em }", 16)}, {'L', "p { color: #000002 }"}}, "<p>t</p>", "#000002", 0},
        {"a sheet linked after many style elements naming the key", manyStyleElementsThenALink(), "<p>t</p>",
         "#000002", 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        resetReader();
        std::string head;
        ASSERT_TRUE(headOfParts(test.head, &head));
        ASSERT_TRUE(parse(xhtmlDocument(test.body, head)));
        const std::vector<const TextStyle*> styles = paragraphStyles();
        ASSERT_FALSE(styles.empty());
        EXPECT_EQ(styles.back()->colour(), test.colour);
        EXPECT_EQ(styles.back()->textAlign(), test.align);
    }
}

// A sheet's "@import" rules put the sheets they name in force before it (an imported rule ranks below the
// importing sheet's own, and after every sheet before the importing one), through any depth; a sheet that imports
// itself round a loop, or one the book lacks, adds nothing. Parts of the head as above, and "C": a sheet cached
// (as the book's sheets are) but not linked; every sheet is sheet<n>.css in the order of the parts.
TEST_F(XHTMLParserTest, ImportedSheetsRankBeforeTheSheetThatImportsThem)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<char, std::string>> head;
        const char* colour;
        int32_t align;
    };
    const Case cases[] = {
        {"a linked sheet imports one",
         {{'L', "@import url(\"sheet1.css\");\np { color: #000001 }"},
          {'C', "p { color: #000002; text-align: center }"}},
         "#000001", 3},
        {"a style element imports one",
         {{'C', "p { color: #000002; text-align: right }"}, {'S', "@import 'sheet0.css'; p { color: #000001 }"}},
         "#000001", 2},
        {"imports through two sheets",
         {{'L', "@charset \"utf-8\"; @import \"sheet1.css\"; p { color: #000001 }"},
          {'C', "@import url( sheet2.css ) screen; p { color: #000002 }"}, {'C', "p { text-align: center }"}},
         "#000001", 3},
        {"the imported sheet of a later link after an earlier style element",
         {{'S', "p { color: #000003 }"}, {'L', "@import \"sheet1.css\"; div { color: #000001 }"},
          {'C', "p { color: #000002 }"}},
         "#000002", 0},
        {"a loop", {{'L', "@import \"sheet1.css\"; p { color: #000001 }"},
                     {'C', "@import \"sheet0.css\"; p { text-align: center }"}},
         "#000001", 3},
        {"a sheet imports itself", {{'L', "@import \"sheet0.css\"; p { color: #000001 }"}}, "#000001", 0},
        {"a missing sheet", {{'L', "@import \"none.css\"; p { color: #000001 }"}}, "#000001", 0},
        {"an import for print", {{'L', "@import \"sheet1.css\" print; p { color: #000001 }"},
                                 {'C', "p { text-align: center }"}},
         "#000001", 0},
        {"an import after a rule", {{'L', "p { color: #000001 } @import \"sheet1.css\";"},
                                    {'C', "p { text-align: center }"}},
         "#000001", 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        resetReader();
        std::string head;
        ASSERT_TRUE(headOfParts(test.head, &head));
        ASSERT_TRUE(parse(xhtmlDocument("<p>t</p>", head)));
        const std::vector<const TextStyle*> styles = paragraphStyles();
        ASSERT_FALSE(styles.empty());
        EXPECT_EQ(styles.back()->colour(), test.colour);
        EXPECT_EQ(styles.back()->textAlign(), test.align);
    }
}

// What splits text into elements (display, float, a run's text-align) is read, as it always was, from the sheets
// the document names itself: an imported sheet that hides a run leaves it in its paragraph (stored positions count
// the elements), while the imported sheet's other properties apply.
TEST_F(XHTMLParserTest, AnImportedSheetDoesNotChangeHowTextSplitsIntoElements)
{
    ASSERT_TRUE(cacheSheet("sheet0.css", "@import \"sheet1.css\"; p { color: #000001 }"));
    ASSERT_TRUE(cacheSheet("sheet1.css", "span.n { display: none } p { text-align: center }"));
    ASSERT_TRUE(parse(xhtmlDocument("<p>a<span class=\"n\">b</span>c</p>",
                                    "<link rel=\"stylesheet\" type=\"text/css\" href=\"sheet0.css\"/>")));
    EXPECT_THAT(m_reader->paragraphTexts(), ElementsAre("abc"));
    const std::vector<const TextStyle*> styles = paragraphStyles();
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(styles[0]->textAlign(), 3);
}

// A sheet linked before one that imports a sheet naming a run's selector in many rules still decides, as it did
// before imports were read, that the run is hidden: the imported rules do not crowd it out.
TEST_F(XHTMLParserTest, ImportedRulesDoNotCrowdOutTheLinkedSheetThatSplitsText)
{
    ASSERT_TRUE(cacheSheet("sheet0.css", "span.n { display: none }"));
    ASSERT_TRUE(cacheSheet("sheet1.css", "@import \"sheet2.css\"; p { color: #000001 }"));
    ASSERT_TRUE(cacheSheet("sheet2.css", repeated("span.n { color: #000002 }", 16)));
    ASSERT_TRUE(parse(xhtmlDocument("<p>a<span class=\"n\">b</span>c</p>",
                                    "<link rel=\"stylesheet\" type=\"text/css\" href=\"sheet0.css\"/>"
                                    "<link rel=\"stylesheet\" type=\"text/css\" href=\"sheet1.css\"/>")));
    EXPECT_THAT(m_reader->paragraphTexts(), ElementsAre("ac"));
}

// A sheet that several imports name puts its rules in force once per link that reaches it (the last of its places
// decides, as it would for every copy): a sheet naming another 64 times, which names a third 64 times, is three
// sheets, not hundreds. Each sheet in force is indexed with every key it holds, for every link of the document, so
// copies multiply what a document with many links costs (links x copies x keys).
TEST_F(XHTMLParserTest, ASheetImportedManyTimesOverIsInForceOncePerLink)
{
    ASSERT_TRUE(cacheSheet("sheet0.css", repeated("@import \"sheet1.css\";", 64) + "p { color: #000001 }"));
    ASSERT_TRUE(cacheSheet("sheet1.css", repeated("@import \"sheet2.css\";", 64) + "p { text-align: center }"));
    ASSERT_TRUE(cacheSheet("sheet2.css", "p { margin-top: 1em }"));
    const std::string link = "<link rel=\"stylesheet\" type=\"text/css\" href=\"sheet0.css\"/>";
    ASSERT_TRUE(parse(xhtmlDocument("<p>t</p>", link + link)));
    EXPECT_EQ(m_parser->getLinkedStyleMaps().size(), 6u);
    const std::vector<const TextStyle*> styles = paragraphStyles();
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(styles[0]->colour(), "#000001");
    EXPECT_EQ(styles[0]->textAlign(), 3);
}

// Display, float and a run's text-align split the text into elements, which stored positions count: they are
// resolved as they always were (the style attribute, then the first rule found of each selector key: id, classes,
// type, ancestors), not by the cascade, while every other property of the same rules cascades.
TEST_F(XHTMLParserTest, WhatSplitsTextIntoElementsKeepsItsResolution)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> linkedSheets;
        const char* styleElement;
        const char* body;
        const char* text; // the paragraphs' texts joined by "|"
    };
    const Case cases[] = {
        {"a display of an earlier sheet", {"span.n { display: none }", "span.n { font-size: 85% }"}, "",
         "<p>a<span class=\"n\">b</span>c</p>", "abc"},
        {"a display of the newest sheet", {"span.n { font-size: 85% }", "span.n { display: none }"}, "",
         "<p>a<span class=\"n\">b</span>c</p>", "ac"},
        {"a display of a class before a more specific one", {}, ".n { display: none } div p { display: block }",
         "<div><p class=\"n\">b</p><p>c</p></div>", "c"},
        {"a display of the class attribute's first class", {}, ".m { display: none } .n { display: inline }",
         "<p>a<span class=\"n m\">b</span>c</p>", "abc"},
        {"an important display of a type", {}, "span { display: none !important } .n { display: inline }",
         "<p>a<span class=\"n\">b</span>c</p>", "abc"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        resetReader();
        const std::string head = headOfSheets(test.linkedSheets, test.styleElement);
        ASSERT_TRUE((test.linkedSheets.empty() && *test.styleElement == '\0') || !head.empty());
        ASSERT_TRUE(parse(xhtmlDocument(test.body, head)));
        std::string text;
        for (const std::string& paragraph : m_reader->paragraphTexts()) {
            text += (text.empty() ? "" : "|") + paragraph;
        }
        EXPECT_EQ(text, test.text);
    }
}

// The style each kind of selector gives an element, pinned so that the rule lookup keeps finding exactly the
// rules its keys name: the element's own keys, every ancestor tag and every parent key in front of its tag, and
// nothing else (no universal or three-part descendant selector ever matches; for selectors with the child
// combinator see AChildSelectorNamesAnElementWhoseParentMatches).
TEST_F(XHTMLParserTest, StyleLookupGivesEachKindOfSelectorItsRule)
{
    struct Case
    {
        const char* name;
        const char* css; // in a style element
        const char* body; // the paragraph looked at is the last p
        const char* colour; // "" for none
        const char* marginLeft; // the text of margin-left, "" for none
    };
    const Case cases[] = {
        {"type", "p { color: #000001; }", "<p>t</p>", "#000001", ""},
        {"class", ".a { color: #000002; }", "<p class=\"a\">t</p>", "#000002", ""},
        {"type and class", "p.a { color: #000003; } div.a { color: #0000ff; }", "<p class=\"a\">t</p>", "#000003", ""},
        {"id", "#n { color: #000004; } #m { color: #0000ff; }", "<p id=\"n\">t</p>", "#000004", ""},
        {"several classes, whole attribute", "p.a b { color: #000005; }", "<p class=\"a b\">t</p>", "#000005", ""},
        {"several classes, the second", ".b { color: #000006; }", "<p class=\"a b\">t</p>", "#000006", ""},
        {"several classes, the first wins", ".b { color: #000007; } .a { color: #000008; }", "<p class=\"a b\">t</p>",
         "#000008", ""},
        {"several classes, type and class", "p.b { color: #000009; } p.c { color: #0000ff; }", "<p class=\"a b\">t</p>",
         "#000009", ""},
        {"descendant of the parent", "div p { color: #00000a; }", "<div><p>t</p></div>", "#00000a", ""},
        {"descendant of a farther ancestor", "section p { color: #00000b; }", "<section><div><p>t</p></div></section>",
         "#00000b", ""},
        {"descendant of body", "body p { color: #00000c; }", "<div><p>t</p></div>", "#00000c", ""},
        {"descendant of a classed ancestor", "div.c p { color: #00000d; }", "<div class=\"c\"><p>t</p></div>",
         "#00000d", ""},
        {"descendant of an ancestor with several classes", "div.c d p { color: #00000e; }",
         "<div class=\"c d\"><p>t</p></div>", "#00000e", ""},
        {"descendant of another class", "div.x p { color: #0000ff; }", "<div class=\"c\"><p>t</p></div>", "", ""},
        {"descendant of another tag", "div span { color: #0000ff; }", "<div><p>t</p></div>", "", ""},
        {"of two ancestor keys the later rule", "section p { color: #0000ff; } div p { color: #00000f; }",
         "<section><div><p>t</p></div></section>", "#00000f", ""},
        {"a parent key with a class before an ancestor tag", "div.c p { color: #000010; } div p { color: #0000ff; }",
         "<div class=\"c\"><p>t</p></div>", "#000010", ""},
        {"universal never matches", "* { color: #0000ff; } * p { margin-left: 3em; }", "<div><p>t</p></div>", "", ""},
        {"three parts never match", "section div p { color: #0000ff; }", "<section><div><p>t</p></div></section>", "",
         ""},
        {"grouped selectors", "h1, p { color: #000011; }", "<p>t</p>", "#000011", ""},
        {"upper-case tag in the document", "p { color: #000012; }", "<P>t</P>", "#000012", ""},
        {"rules of several keys combine", "p { margin-left: 2em; } .a { color: #000013; }", "<p class=\"a\">t</p>",
         "#000013", "2.0em"},
        {"id beats class beats tag",
         "p { color: #0000ff; margin-left: 1em; } .a { color: #0000fe; } #n { color: #000014; }",
         "<p id=\"n\" class=\"a\">t</p>", "#000014", "1.0em"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        resetReader();
        ASSERT_TRUE(parse(xhtmlDocument(test.body, std::string("<style type=\"text/css\">") + test.css + "</style>")));
        const std::vector<const TextStyle*> styles = paragraphStyles();
        ASSERT_FALSE(styles.empty());
        const TextStyle& style = *styles.back();
        EXPECT_EQ(style.colour(), test.colour);
        const TextStyleLength* margin = style.getLength(TextStyle::kLengthMarginLeft);
        const std::string marginText = margin == nullptr || margin->value <= 0
            ? std::string()
            : std::to_string(margin->value).substr(0, 3) + (margin->unit == TextStyle::kUnitEm ? "em" : "?");
        EXPECT_EQ(marginText, test.marginLeft);
    }
}

// A selector with the child combinator names an element whose parent matches the part before the ">", through
// chains of them mixed with descendant parts; a part matches by type, id and any of the element's classes. Its
// rules rank by specificity (the ">" counts for nothing) and order as any other rule's. A key holding what the
// lookup does not read (a pseudo-class, a sibling combinator, two combinators in a row) names no element.
TEST_F(XHTMLParserTest, AChildSelectorNamesAnElementWhoseParentMatches)
{
    struct Case
    {
        const char* css; // in a style element
        const char* body; // the style of the W is checked
        const char* colour; // "" for none
    };
    const Case cases[] = {
        {"div > p { color: #000001 }", "<div><p>W</p></div>", "#000001"},
        {"div>p { color: #000002 }", "<div><p>W</p></div>", "#000002"},
        {"div > p { color: #0000ff }", "<div><section><p>W</p></section></div>", ""},
        {"div.c > p { color: #000003 }", "<div class=\"a c\"><p>W</p></div>", "#000003"},
        {".c > .d { color: #000004 }", "<div class=\"c\"><p class=\"d e\">W</p></div>", "#000004"},
        {"#n > p { color: #000005 }", "<div id=\"n\"><p>W</p></div>", "#000005"},
        {"body > div > p { color: #000006 }", "<div><p>W</p></div>", "#000006"},
        {"body > div > p { color: #0000ff }", "<section><div><p>W</p></div></section>", ""},
        {"section div > p { color: #000007 }", "<section><article><div><p>W</p></div></article></section>", "#000007"},
        {"section div > p { color: #0000ff }", "<article><div><p>W</p></div></article>", ""},
        {"div > section p { color: #000008 }", "<div><section><div><p>W</p></div></section></div>", "#000008"},
        {"div > section p { color: #0000ff }", "<section><div><p>W</p></div></section>", ""},
        {"div > p > span { color: #000009 }", "<div><p>a<span>W</span></p></div>", "#000009"},
        {"* > p { color: #00000a }", "<div><p>W</p></div>", "#00000a"},
        {"DIV > P { color: #00000b }", "<div><p>W</p></div>", "#00000b"},
        {"div > p:first-child { color: #0000ff }", "<div><p>W</p></div>", ""},
        {"div > p + p { color: #0000ff }", "<div><p>a</p><p>W</p></div>", ""},
        {"div > > p { color: #0000ff }", "<div><p>W</p></div>", ""},
        {"div > p { color: #0000ff } div p { color: #00000c }", "<div><p>W</p></div>", "#00000c"},
        {"div p { color: #0000ff } div > p { color: #00000d }", "<div><p>W</p></div>", "#00000d"},
        {"div > p { color: #0000ff } p.x { color: #00000e }", "<div><p class=\"x\">W</p></div>", "#00000e"},
        {".c > p { color: #00000f } div p { color: #0000ff }", "<div class=\"c\"><p>W</p></div>", "#00000f"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.css) + " " + test.body);
        ASSERT_TRUE(parseStyled(test.css, test.body));
        const TextStyle* style = styleOfTheW();
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->colour(), test.colour);
    }
}

// Display, float and a run's text-align split the text into elements, which stored positions count: a selector
// with the child combinator, which the lookup never matched before, decides none of them (a run it hides or floats
// stays in its text as it was), while its other properties apply.
TEST_F(XHTMLParserTest, AChildSelectorDoesNotChangeHowTextSplitsIntoElements)
{
    ASSERT_TRUE(parse(xhtmlDocument("<p>a<span class=\"n\">b</span>c</p><div>dust.<span>30</span></div>",
                                    "<style>p > span.n { display: none; color: #000001 } "
                                    "div > span { float: right; color: #000002 } body > p { text-align: right }"
                                    "</style>")));
    EXPECT_THAT(m_reader->paragraphTexts(), ElementsAre("abc", "dust.30"));
    std::map<std::string, const TextStyle*> runs; // run text -> style
    for (const RecordingBookReader::Paragraph& paragraph : m_reader->paragraphs()) {
        for (const RecordingBookReader::Run& run : paragraph.runs) {
            runs[run.text] = run.style.get();
        }
    }
    ASSERT_NE(runs["b"], nullptr);
    EXPECT_EQ(runs["b"]->colour(), "#000001");
    ASSERT_NE(runs["30"], nullptr);
    EXPECT_EQ(runs["30"]->colour(), "#000002");
    EXPECT_FALSE(runs["30"]->rightRun());
    const std::vector<const TextStyle*> styles = paragraphStyles();
    ASSERT_FALSE(styles.empty());
    EXPECT_EQ(styles.front()->textAlign(), TextStyle::textAlignCode("right"));
    // An empty block in a list item before a table is written only when the rules read before box it.
    const std::string item = "<ul><li><div class=\"e\"></div><table><tr><td>c</td></tr></table></li></ul>";
    resetReader();
    ASSERT_TRUE(parse(xhtmlDocument(item)));
    const std::size_t paragraphs = m_reader->paragraphs().size();
    resetReader();
    ASSERT_TRUE(parse(xhtmlDocument(item, "<style>li > div.e { border: 1px solid; background-color: #ff0 }</style>")));
    EXPECT_EQ(m_reader->paragraphs().size(), paragraphs);
}

// Keys with the child combinator are tried within a bounded number of part tests per element, in the order a sheet
// files them (by their text): many keys costly to reject (many parts matched through deep nesting, failing only at
// their first part) spend them on each element, after which the keys not yet tried name no element ("div > p >
// span" files after the ".absent" keys, "* > p > span" before them).
TEST_F(XHTMLParserTest, ChildSelectorsStopMatchingAnElementOnceTheirTestsAreSpent)
{
    std::string costly;
    for (int i = 0; i < 400; ++i) {
        costly += ".absent" + std::to_string(i);
        for (int part = 0; part < 29; ++part) {
            costly += " div";
        }
        costly += " p > span { margin-left: 1em }\n";
    }
    const std::string matching = "* > p > span { color: #000001 } div > p > span { color: #000002 }\n";
    std::string body = "<p>a<span>W</span></p>";
    for (int i = 0; i < 60; ++i) {
        body = "<div>" + body + "</div>";
    }
    for (const auto& [css, colour] : {std::pair {matching, "#000002"}, std::pair {matching + costly, "#000001"}}) {
        SCOPED_TRACE(colour);
        resetReader();
        ASSERT_TRUE(parse(xhtmlDocument(body, "<style>" + css + "</style>")));
        const TextStyle* style = styleOfTheW();
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->colour(), colour);
    }
}

// An empty block in a list item before a table is written as a paragraph when the rules always read box it. Sheets
// linked through "./" (never read before) rank after the sheet that boxes it and may name its selector many times
// over: they must not crowd that sheet's rule out of the rules kept for the key, or the block is no longer written
// and every element after it is renumbered.
TEST_F(XHTMLParserTest, SheetsLinkedThroughDotSegmentsDoNotUnboxAnEmptyBlockInAListItem)
{
    const std::string item = "<ul><li><div class=\"e\"></div><table><tr><td>c</td></tr></table></li></ul><p>after</p>";
    const std::string boxLink = "<link rel=\"stylesheet\" type=\"text/css\" href=\"box.css\"/>";
    resetReader();
    ASSERT_TRUE(cacheSheet("box.css", "div.e { border: 1px solid }"));
    ASSERT_TRUE(parse(xhtmlDocument(item, boxLink)));
    const std::vector<std::string> boxed = m_reader->paragraphTexts();
    ASSERT_THAT(boxed, ElementsAre("", "", "c", "after")); // the box is written, then the cell's row
    for (const int dotted : {1, 20}) {
        SCOPED_TRACE(dotted);
        resetReader();
        ASSERT_TRUE(cacheSheet("box.css", "div.e { border: 1px solid }"));
        std::string head = boxLink;
        for (int i = 0; i < dotted; ++i) {
            const std::string name = "dotted" + std::to_string(i) + ".css";
            ASSERT_TRUE(cacheSheet(name, "div.e { color: #0000" + std::to_string(10 + i) + " }"));
            head += "<link rel=\"stylesheet\" type=\"text/css\" href=\"./" + name + "\"/>";
        }
        ASSERT_TRUE(parse(xhtmlDocument(item, head)));
        EXPECT_EQ(m_reader->paragraphTexts(), boxed);
    }
}

// A chapter's link to "./sheet0.css" names the sheet the book holds as "sheet0.css" (one in a folder likewise): the
// sheet is in force, but, never found before, it decides nothing of how text splits into elements.
TEST_F(XHTMLParserTest, ASheetLinkedThroughDotSegmentsIsInForceButSplitsNothing)
{
    const std::string css = "p { color: #000001 } span.n { display: none }";
    for (const char* href : {"./sheet0.css", "././sheet0.css", "./styles/sheet1.css", "styles/./sheet1.css"}) {
        SCOPED_TRACE(href);
        resetReader();
        ASSERT_TRUE(cacheSheet("sheet0.css", css));
        ASSERT_TRUE(cacheSheet("styles/sheet1.css", css));
        ASSERT_TRUE(
            parse(xhtmlDocument("<p>a<span class=\"n\">b</span>c</p>",
                                std::string("<link rel=\"stylesheet\" type=\"text/css\" href=\"") + href + "\"/>")));
        EXPECT_THAT(m_reader->paragraphTexts(), ElementsAre("abc"));
        const std::vector<const TextStyle*> styles = paragraphStyles();
        ASSERT_EQ(styles.size(), 1u);
        EXPECT_EQ(styles[0]->colour(), "#000001");
    }
}

// With many style elements the newest still wins for every kind of key. (Each style element gives the p two rules:
// 8 and 9 of them stand on either side of the count of rules the cascade sorts by insertion.)
TEST_F(XHTMLParserTest, ManyStyleElementsKeepTheNewestRule)
{
    for (const int elements : {3, 8, 9, 20}) {
        SCOPED_TRACE(elements);
        resetReader();
        std::string head;
        for (int i = 1; i <= elements; ++i) {
            char colour[16];
            std::snprintf(colour, sizeof(colour), "#0000%02x", i);
            head += std::string("<style type=\"text/css\">div p { color: ") + colour
                + "; } p { margin-left: " + std::to_string(i) + "em; }</style>";
        }
        ASSERT_TRUE(parse(xhtmlDocument("<div><p>t</p></div>", head)));
        const std::vector<const TextStyle*> styles = paragraphStyles();
        ASSERT_EQ(styles.size(), 2u);
        char expected[16];
        std::snprintf(expected, sizeof(expected), "#0000%02x", elements);
        EXPECT_EQ(styles[1]->colour(), expected);
        ASSERT_NE(styles[1]->getLength(TextStyle::kLengthMarginLeft), nullptr);
        EXPECT_EQ(styles[1]->getLength(TextStyle::kLengthMarginLeft)->value, elements);
    }
}

// A descendant rule matched through many ancestors of one kind (a div inside a div inside a div) counts once, and of
// a key many style elements name only the newest rules are cascaded: the work per element stays bounded.
TEST_F(XHTMLParserTest, NestedAncestorsOfOneKindCascadeEachRuleOnce)
{
    for (const auto& [elements, depth] : {std::pair {3, 60}, std::pair {40, 60}, std::pair {40, 1}}) {
        SCOPED_TRACE(std::to_string(elements) + " style elements, " + std::to_string(depth) + " deep");
        resetReader();
        std::string head;
        for (int i = 1; i <= elements; ++i) {
            char colour[16];
            std::snprintf(colour, sizeof(colour), "#0000%02x", i);
            head += "<style type=\"text/css\">div p { margin-left: " + std::to_string(i) + "em } div.a p { color: "
                + colour + " }</style>";
        }
        std::string body;
        for (int i = 0; i < depth; ++i) {
            body += "<div class=\"a\">";
        }
        body += "<p>t</p>";
        for (int i = 0; i < depth; ++i) {
            body += "</div>";
        }
        ASSERT_TRUE(parse(xhtmlDocument(body, head)));
        const std::vector<const TextStyle*> styles = paragraphStyles();
        ASSERT_FALSE(styles.empty());
        char expected[16];
        std::snprintf(expected, sizeof(expected), "#0000%02x", elements);
        EXPECT_EQ(styles.back()->colour(), expected);
        const TextStyleLength* margin = styles.back()->getLength(TextStyle::kLengthMarginLeft);
        ASSERT_NE(margin, nullptr);
        EXPECT_EQ(margin->value, elements);
        // The p, styled last: the rules of "div p" and of "div.a p", each at most kMaxRulesPerKey of them.
        const std::size_t perKey = std::min<std::size_t>(elements, XHTMLParser::kMaxRulesPerKey);
        EXPECT_EQ(m_parser->matchingRuleCountForTest(), 2 * perKey);
    }
}

// A sheet linked in the middle of the body applies to the elements after the link, and to their descendant keys
// of ancestors opened before it.
TEST_F(XHTMLParserTest, SheetLinkedInsideTheBodyAppliesFromThereOn)
{
    ASSERT_TRUE(cacheSheet("late.css", "div.c p { color: #000021; } p { margin-left: 2em; }"));
    ASSERT_TRUE(parse(xhtmlDocument("<div class=\"c\"><p>before</p><link rel=\"stylesheet\" type=\"text/css\" "
                                    "href=\"late.css\"/><p>after</p></div>")));
    const std::vector<const TextStyle*> styles = paragraphStyles();
    ASSERT_EQ(styles.size(), 3u); // div, p, p
    EXPECT_EQ(styles[1]->colour(), "");
    EXPECT_EQ(styles[1]->getLength(TextStyle::kLengthMarginLeft), nullptr);
    EXPECT_EQ(styles[2]->colour(), "#000021");
    ASSERT_NE(styles[2]->getLength(TextStyle::kLengthMarginLeft), nullptr);
    EXPECT_EQ(styles[2]->getLength(TextStyle::kLengthMarginLeft)->value, 2.0);
}

// Parsers of one book read its linked sheets through one index while each numbers the ancestor texts of its own
// style elements: no parser takes another's style element rules, and no new ancestor text of a style element
// takes the sheet's rule of another ancestor, in a document with or without style elements.
TEST_F(XHTMLParserTest, ParsersOfOneBookKeepTheirOwnStyleElementsBesideTheSharedSheets)
{
    ASSERT_TRUE(
        cacheSheet("book.css", "div p { color: #000041; } section p { color: #000042; } p { margin-left: 2em; }"));
    const std::string link = "<link rel=\"stylesheet\" type=\"text/css\" href=\"book.css\"/>";

    XHTMLParser first(m_reader.get(), true, false);
    XHTMLParser second(m_reader.get(), true, false);
    struct Case
    {
        XHTMLParser* parser;
        const char* styleElement; // none when null
        const char* body;
        std::map<std::string, std::string> colours; // paragraph text -> colour
    };
    const Case cases[] = {
        {&first,
         "aside p { color: #000043; }",
         "<aside><p>a1</p></aside><div><p>d1</p></div>",
         {{"a1", "#000043"}, {"d1", "#000041"}}},
        {&second,
         "nav p { color: #000044; } div p { color: #000045; }",
         "<nav><p>n2</p></nav><section><p>s2</p></section><div><p>d2</p></div><aside><p>a2</p></aside>",
         {{"n2", "#000044"}, {"s2", "#000042"}, {"d2", "#000045"}, {"a2", ""}}},
        {&first,
         nullptr,
         "<aside><p>a3</p></aside><nav><p>n3</p></nav><div><p>d3</p></div><section><p>s3</p></section>",
         {{"a3", ""}, {"n3", ""}, {"d3", "#000041"}, {"s3", "#000042"}}},
        {&second,
         "article p { color: #000046; }",
         "<aside><p>a4</p></aside><article><p>r4</p></article><div><p>d4</p></div>",
         {{"a4", ""}, {"r4", "#000046"}, {"d4", "#000041"}}},
    };
    int number = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(++number);
        m_reader->paragraphs().clear();
        std::string head = link;
        if (test.styleElement != nullptr) {
            head += std::string("<style type=\"text/css\">") + test.styleElement + "</style>";
        }
        ASSERT_TRUE(parseXhtml(*test.parser, m_folder, "ch1.xhtml", xhtmlDocument(test.body, head)));
        std::map<std::string, std::string> colours;
        for (const RecordingBookReader::Paragraph& paragraph : m_reader->paragraphs()) {
            if (paragraph.kind == 51 && !paragraph.text.empty()) {
                colours[paragraph.text] = paragraph.style->colour();
                const TextStyleLength* margin = paragraph.style->getLength(TextStyle::kLengthMarginLeft);
                EXPECT_TRUE(margin != nullptr && margin->value == 2.0) << paragraph.text;
            }
        }
        EXPECT_EQ(colours, test.colours);
    }
}

// Nesting as deep as the limit is read; one element deeper cuts the document off there, as if the rest were
// missing, and the document still counts as read.
TEST_F(XHTMLParserTest, NestingBeyondTheLimitCutsTheDocument)
{
    // html and body are two of the open elements.
    const std::size_t withinLimit = XHTMLParser::kMaxNestingDepth - 2;
    struct Case
    {
        const char* name;
        std::size_t divs;
        bool cut;
    };
    const Case cases[] = {{"as deep as the limit", withinLimit, false}, {"one deeper", withinLimit + 1, true}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        resetReader();
        m_log->clear();
        std::string body = "<p>before</p>";
        for (std::size_t i = 0; i < test.divs; ++i) {
            body += "<div>";
        }
        body += "deep";
        for (std::size_t i = 0; i < test.divs; ++i) {
            body += "</div>";
        }
        body += "<p>after</p>";
        ASSERT_TRUE(parse(xhtmlDocument(body)));
        const std::vector<std::string> texts = m_reader->paragraphTexts();
        const auto has = [&texts](const char* text) { return std::count(texts.begin(), texts.end(), text) == 1; };
        EXPECT_TRUE(has("before"));
        EXPECT_EQ(has("deep"), !test.cut);
        EXPECT_EQ(has("after"), !test.cut);
        const std::vector<LogLine> lines = m_log->linesWithTag("BookParser");
        const bool logged = std::any_of(lines.begin(), lines.end(), [](const LogLine& line) {
            return line.message.find("nested deeper than") != std::string::npos;
        });
        EXPECT_EQ(logged, test.cut);
    }
}

TEST_F(XHTMLParserTest, BodyFontFamilyHasNoEffect)
{
    ASSERT_TRUE(parse(xhtmlDocument("<p>a</p><div><p>b</p></div>",
                                    "<style>body { font-family: serif; } div { font-family: sans; }</style>")));
    const std::vector<const TextStyle*> styles = paragraphStyles();
    ASSERT_EQ(styles.size(), 3u);
    EXPECT_EQ(styles[0]->fontFamily(), "");
    EXPECT_EQ(styles[2]->fontFamily(), "sans");
}

TEST_F(XHTMLParserTest, ParagraphsTakeTheReadersIndentWhereTheBookSetsNone)
{
    struct Case
    {
        const char* css;
        const char* body;
        double value;
        int32_t unit;
    };
    const Case cases[] = {
        {"", "<p>t</p>", 2.0, TextStyle::kUnitCell},
        {"p { text-indent: 0; }", "<p>t</p>", 0.0, TextStyle::kUnitPx},
        {"p { text-indent: -1em; margin-left: 2em }", "<p>t</p>", -1.0, TextStyle::kUnitEm},
        {"p { text-indent: 3em; }", "<p>t</p>", 3.0, TextStyle::kUnitEm},
        {"p { text-indent: 12px; }", "<p>t</p>", 12.0, TextStyle::kUnitPx},
        {"p.a { text-indent: 0 } p { text-indent: 1em }", "<p class=\"a\">t</p>", 0.0, TextStyle::kUnitPx},
        {"div { text-indent: -2em }", "<div><p>t</p></div>", -2.0, TextStyle::kUnitEm},
        {"p { text-indent: auto }", "<p>t</p>", 2.0, TextStyle::kUnitCell},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.css);
        ASSERT_TRUE(parseStyled(test.css, test.body));
        const std::vector<const TextStyle*> styles = paragraphStyles();
        ASSERT_GE(styles.size(), 1u);
        const TextStyleLength* indent = styles.back()->getLength(TextStyle::kLengthTextIndent);
        ASSERT_NE(indent, nullptr);
        EXPECT_DOUBLE_EQ(indent->value, test.value);
        EXPECT_EQ(indent->unit, test.unit);
    }
}

// What a test compares of a style: its lengths and the fields a paragraph's layout and records read.
std::string describeStyle(const TextStyle* style)
{
    if (style == nullptr) {
        return "none";
    }
    std::ostringstream text;
    for (const auto& [key, length] : style->lengths()) {
        text << key << "=" << length.value << "/" << length.unit << " ";
    }
    text << "colour=" << style->colour() << " background=" << style->backgroundColour()
         << " family=" << style->fontFamily() << " align=" << style->textAlign() << " fontStyle=" << style->fontStyle()
         << " weight=" << style->fontWeight() << " display=" << style->display()
         << " decoration=" << style->textDecoration() << " vertical=" << style->verticalAlign()
         << " list=" << style->listStyleType();
    return text.str();
}

// Everything the book reader got from one parse: the calls, and the paragraphs and runs with their styles.
std::vector<std::string> readerRecord(RecordingBookReader& reader)
{
    std::vector<std::string> record = reader.calls();
    for (const RecordingBookReader::Paragraph& paragraph : reader.paragraphs()) {
        record.push_back("paragraph " + std::to_string(paragraph.kind) + " [" + paragraph.text + "] "
                         + describeStyle(paragraph.style.get()));
        for (const RecordingBookReader::Run& run : paragraph.runs) {
            record.push_back("run " + std::to_string(run.kind) + " [" + run.text + "] "
                             + describeStyle(run.style.get()));
        }
    }
    return record;
}

// A chapter held in memory styles the p elements standing directly in its body once, not each again: whatever
// the document holds, the book reader gets what reading the same document from its file gives.
TEST_F(XHTMLParserTest, ParagraphsOfADocumentHeldInMemoryAreStyledAsFromItsFile)
{
    const std::string sheet = "<style>p { line-height: 1.5em; text-align: justify; font-size: 1.0em }"
                              " .top { margin-top: 2em } .gone { display: none }</style>";
    struct Case
    {
        const char* name;
        std::string head;
        std::string body;
        std::string linked = std::string(); // late.css, linked from the body, when not empty
    };
    const std::string link = "<link rel=\"stylesheet\" type=\"text/css\" href=\"late.css\"/>";
    const Case cases[] = {
        {"chapter", sheet, "<h4>Title</h4>\n<p></p>\n<p>one &amp; two</p>\n<p>three</p>\n<p>\u4e00\u4e8c</p>\n"},
        {"no sheet", "", "<p>a</p><p>b</p>"},
        {"children", sheet, "<p>a <b>bold</b> <i>it</i></p><p>b</p><p><span>c</span></p><p>d</p>"},
        {"attributes", sheet,
         "<p class=\"top\">a</p><p>b</p><p id=\"x\">c</p><p style=\"font-size:2em\">d</p><p>e</p>"},
        {"container margin", sheet,
         "<div class=\"top\"></div><p>a</p><p>b</p><div class=\"top\"><p>c</p></div><p>d</p>"},
        {"sheet in the body", sheet, "<p>a</p><style>p { text-indent: 3em; color: #123456 }</style><p>b</p><p>c</p>"},
        {"sheet linked in the body", sheet, "<p>a</p>" + link + "<p>b</p><p>c</p>",
         "p { text-indent: 3em; color: #123456 }"},
        {"sheets linked and in the body by turns", "",
         "<p>a</p><style>p { color: #010101 }</style><p>b</p>" + link
             + "<p>c</p><style>p { margin-top: 1em }</style><p>d</p>",
         "p { font-size: 2em; color: #020202 }"},
        {"hidden by the sheet", "<style>p { display: none }</style>", "<p>a</p><p>b</p><div>c</div>"},
        {"hidden inside", sheet, "<p>a<span class=\"gone\">b</span></p><p>c</p>"},
        {"lists and tables", sheet,
         "<p>a</p><ul><li><p>b</p><p>c</p></li></ul><p>d</p><table><tr><td><p>e</p><p>f</p></td></tr></table><p>g</p>"},
        {"nested", sheet, "<blockquote><p>a</p></blockquote><div><p>b</p></div><p>c</p><pre>d\n e</pre><p>f</p>"},
        {"breaks and pictures", sheet, "<p>a<br/>b</p><p><br/></p><p><img src=\"none.png\"/></p><p>c</p>"},
        {"loose text", sheet, "x<p>a</p>y<p>b</p>z"},
        {"sheet inside a paragraph", sheet,
         "<p>a<style>p { color: #00ff00 } p span { color: #ff0000 }</style>b<span>s</span></p><p>c<span>t</span></p>"},
        {"hidden by a later sheet, then shown", sheet,
         "<p>a</p><style>p { display: none }</style><p>b</p><p>c</p><style>p { display: block }</style><p>d</p>"},
        {"hidden by attributes", sheet, "<p hidden=\"hidden\">a</p><p>b</p><p style=\"display:none\">c</p><p>d</p>"},
        {"body rules and empty paragraphs",
         "<style>body { font-size: 2em; text-indent: 1em; margin-top: 3em } body p { margin-top: 1em }"
         " p { font-size: 1.5em } .top { margin-top: 2em }</style>",
         "<p></p><p>a</p><div class=\"top\"></div><p></p><p>b</p><p class=\"top\"></p><p></p><p>c</p>"},
        {"text like markup", sheet, "<p>&lt;p&gt;x&lt;/p&gt; ]]&gt; &amp;amp;</p><p>&lt;b&gt;</p><p> </p><p>d</p>"},
        {"paragraph in a paragraph", sheet, "<p>a<p>b</p>c</p><p>d</p>"},
        {"between paragraphs", sheet, "<p>a</p><br/><a id=\"x\"/><p>b</p><hr/><p>c</p>"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string xhtml = xhtmlDocument(test.body, test.head);
        resetReader();
        ASSERT_TRUE(test.linked.empty() || cacheSheet("late.css", test.linked));
        ASSERT_TRUE(parse(xhtml));
        const std::vector<std::string> fromFile = readerRecord(*m_reader);
        resetReader();
        ASSERT_TRUE(test.linked.empty() || cacheSheet("late.css", test.linked));
        m_parser = std::make_unique<XHTMLParser>(m_reader.get(), true, false);
        const std::string path = m_folder.writeFile("ch1.xhtml", xhtml);
        m_parser->clearStyleStack();
        ASSERT_TRUE(m_parser->readFile(File(path), "ch1.xhtml", m_folder.path() + "/", std::string(), nullptr, &xhtml));
        EXPECT_EQ(readerRecord(*m_reader), fromFile);
        EXPECT_GT(fromFile.size(), 3u);
    }
}

TEST_F(XHTMLParserTest, AContainersTopMarginGoesToItsFirstParagraphOnly)
{
    // Verse lines in groups: the group's margin stands before its first line, never before every line.
    ASSERT_TRUE(parse(xhtmlDocument("<div class=\"group\"><div>a</div><div>b</div></div>"
                                    "<div class=\"group\"><div class=\"own\">c</div><div>d</div></div>"
                                    "<div class=\"group\"><div class=\"big\">e</div></div>",
                                    "<style>.group { margin-top: 1.6em; margin-bottom: 3em } .own { margin-top: 1em }"
                                    " .big { margin-top: 2em }</style>")));
    std::vector<std::string> tops;
    for (const RecordingBookReader::Paragraph& paragraph : m_reader->paragraphs()) {
        if (paragraph.text.empty()) {
            continue; // a group
        }
        const TextStyleLength* top = paragraph.style->getLength(TextStyle::kLengthMarginTop);
        const TextStyleLength* bottom = paragraph.style->getLength(TextStyle::kLengthMarginBottom);
        EXPECT_EQ(bottom, nullptr) << paragraph.text;
        tops.push_back(paragraph.text + (top == nullptr ? std::string() : "=" + std::to_string(top->value)));
    }
    EXPECT_EQ(tops, (std::vector<std::string> {"a=1.600000", "b", "c=1.600000", "d", "e=2.000000"}));
}

// The direction the book gives text (the dir attribute, CSS "direction", the html element's) goes with the styles of
// the paragraphs and runs it holds; the book's rules win over the attribute, dir="auto" takes none from around it.
TEST_F(XHTMLParserTest, TheDirectionTheBookGivesReachesWhatItHolds)
{
    constexpr int32_t kNone = TextStyle::kDirectionNone;
    constexpr int32_t kLtr = TextStyle::kDirectionLeftToRight;
    constexpr int32_t kRtl = TextStyle::kDirectionRightToLeft;
    constexpr int32_t kAuto = TextStyle::kDirectionAuto;
    const struct
    {
        const char* name;
        const char* html; // the html element's attributes (and the body's)
        const char* head;
        const char* body;
        std::map<std::string, int32_t> expected; // paragraph or run text -> direction
    } cases[] = {
        {"none given", "", "", "<p>a</p><div>b <span>c</span></div>", {{"a", kNone}, {"b c", kNone}, {"c", kNone}}},
        {"the html element's dir",
         " dir=\"rtl\"",
         "",
         "<p>a</p><div>b <span dir=\"ltr\">c</span></div><p dir=\"auto\">d</p>",
         {{"a", kRtl}, {"b c", kRtl}, {"c", kLtr}, {"d", kAuto}}},
        {"a rule for html", "", "<style>html { direction: rtl }</style>", "<p>a</p>", {{"a", kRtl}}},
        {"the body's dir over the html element's", " dir=\"rtl\"><body dir=\"ltr\"", "", "<p>a</p>", {{"a", kLtr}}},
        {"attributes, rules and style attributes",
         "",
         "<style>.l { direction: LTR } .x { direction: sideways }</style>",
         "<div dir=\" RTL \"><p>a</p><p class=\"l\">b</p><p dir=\"ltr\">c</p><p class=\"x\">d</p></div>"
         "<p dir=\"rtl\" style=\"direction: ltr\">e</p><p dir=\"up\">f</p><div style=\"direction: "
         "auto\"><p>g</p></div>",
         {{"a", kRtl}, {"b", kLtr}, {"c", kLtr}, {"d", kRtl}, {"e", kLtr}, {"f", kNone}, {"g", kNone}}},
        {"a table cell",
         " dir=\"rtl\"",
         "",
         "<table><tr><td>a</td><td dir=\"ltr\">b</td></tr></table>",
         {{"a", kRtl}, {"b", kLtr}}},
    };
    for (const auto& c : cases) {
        std::string document = xhtmlDocument(c.body, c.head);
        const std::string attributes = c.html;
        const std::size_t body = attributes.find("><body");
        document.insert(document.find("<body") + 5, body == std::string::npos ? "" : attributes.substr(body + 6));
        document.insert(document.find("<html") + 5, attributes.substr(0, body));
        resetReader();
        ASSERT_TRUE(parse(document)) << c.name;
        std::map<std::string, int32_t> found;
        for (const RecordingBookReader::Paragraph& paragraph : m_reader->paragraphs()) {
            if (!paragraph.text.empty()) {
                found[paragraph.text] = paragraph.style->direction();
            }
            for (const RecordingBookReader::Run& run : paragraph.runs) {
                // (The blank that sets a run apart is its own.)
                const std::size_t start = run.text.find_first_not_of(' ');
                if (run.style != nullptr && start != std::string::npos && run.text != paragraph.text) {
                    found[run.text.substr(start)] = run.style->direction();
                }
            }
        }
        for (const auto& [text, direction] : c.expected) {
            EXPECT_EQ(found.count(text), 1u) << c.name << ": " << text;
            EXPECT_EQ(found[text], direction) << c.name << ": " << text;
        }
    }
}

TEST_F(XHTMLParserTest, BlockQuotationsAreSetInAndOffUnlessTheBookSaysOtherwise)
{
    const struct
    {
        const char* name;
        const char* sheet;
        const char* body;
        std::map<std::string, std::string> margins; // text -> left right top bottom
    } cases[] = {
        {"text of its own",
         "",
         "<p>a</p><blockquote>q</blockquote><p>b</p>",
         {{"a", "- - - -"}, {"q", "2em 2em 1em 1em"}, {"b", "- - - -"}}},
        {"a quotation of blocks: the first takes its top, the one after it its bottom",
         "",
         "<p>a</p><blockquote><div>q</div><div>r</div></blockquote><p>b</p>",
         {{"q", "2em 2em 1em -"}, {"r", "2em 2em - -"}, {"b", "- - 1em -"}}},
        {"blocks of blocks",
         "",
         "<blockquote><div><div>q</div></div></blockquote><div>b</div>",
         {{"q", "2em 2em 1em -"}, {"b", "- - 1em -"}}},
        {"the book's own margins win, side by side",
         ".flat { margin-left: 0; margin-top: 0.5em }",
         "<blockquote class=\"flat\"><p>q</p></blockquote><p>b</p>",
         {{"q", "0 2em 0.5em -"}, {"b", "- - 1em -"}}},
        {"and none at all",
         "blockquote { margin: 0 }",
         "<blockquote><p>q</p></blockquote><p>b</p>",
         {{"q", "0 0 - -"}, {"b", "- - - -"}}},
        {"a larger top margin after it stays",
         "p.far { margin-top: 3em }",
         "<blockquote><p>q</p></blockquote><p class=\"far\">b</p>",
         {{"b", "- - 3em -"}}},
        {"a smaller one gives way",
         "p.near { margin-top: 0.25em }",
         "<blockquote><p>q</p></blockquote><p class=\"near\">b</p>",
         {{"b", "- - 1em -"}}},
        {"nested quotations",
         "",
         "<blockquote><blockquote><p>q</p></blockquote><p>r</p></blockquote><p>b</p>",
         {{"q", "4em 4em 1em -"}, {"r", "2em 2em 1em -"}, {"b", "- - 1em -"}}},
        {"in a list item",
         "",
         "<ul><li><blockquote><p>q</p></blockquote><p>r</p></li></ul>",
         {{"q", "2em 2em 1em -"}, {"r", "2em - - -"}}},
        {"a list item's stays in it",
         "",
         "<ul><li><blockquote><p>q</p></blockquote></li></ul><p>b</p>",
         {{"q", "2em 2em 1em -"}, {"b", "- - - -"}}},
        {"a list after it", "", "<blockquote><p>q</p></blockquote>\n<ol>\n<li>b</li></ol>", {{"b", "2em - 1em -"}}},
        {"a list in it",
         "",
         "<p>a</p><blockquote><ul><li>q</li><li>r</li></ul></blockquote><p>b</p>",
         {{"q", "4em 2em 1em -"}, {"r", "4em 2em - -"}, {"b", "- - 1em -"}}},
    };
    const auto text = [](const TextStyleLength* length) {
        if (length == nullptr || length->value < 0) {
            return std::string("-");
        }
        std::ostringstream out;
        out << length->value << (length->unit == TextStyle::kUnitEm ? "em" : length->value == 0 ? "" : "?");
        return out.str();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetReader();
        ASSERT_TRUE(parse(xhtmlDocument(c.body, std::string("<style>") + c.sheet + "</style>")));
        std::map<std::string, std::string> margins;
        for (const RecordingBookReader::Paragraph& paragraph : m_reader->paragraphs()) {
            if (paragraph.style == nullptr || c.margins.count(paragraph.text) == 0) {
                continue;
            }
            std::string sides;
            for (const int32_t id : {TextStyle::kLengthMarginLeft, TextStyle::kLengthMarginRight,
                                     TextStyle::kLengthMarginTop, TextStyle::kLengthMarginBottom}) {
                sides += (sides.empty() ? "" : " ") + text(paragraph.style->getLength(id));
            }
            margins[paragraph.text] = sides;
        }
        EXPECT_EQ(margins, c.margins);
    }
}

// One parser reads a book's documents one after another: quotations a document left open (it was cut short) are not
// the next document's, so the paragraph after that document's own quotation still takes the quotation's margin.
TEST_F(XHTMLParserTest, QuotationsLeftOpenByEarlierDocumentsDoNotReachTheNext)
{
    XHTMLParser parser(m_reader.get(), true, false);
    for (int document = 0; document < 80; ++document) {
        parseXhtml(parser, m_folder, "cut.xhtml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                   "<head><title>t</title></head><body><blockquote><p>cut</p>");
    }
    ASSERT_TRUE(parseXhtml(parser, m_folder, "ch1.xhtml", xhtmlDocument("<blockquote><p>q</p></blockquote><p>b</p>")));
    const TextStyleLength* top = nullptr;
    for (const RecordingBookReader::Paragraph& paragraph : m_reader->paragraphs()) {
        if (paragraph.text == "b" && paragraph.style != nullptr) {
            top = paragraph.style->getLength(TextStyle::kLengthMarginTop);
        }
    }
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->value, 1.0);
    EXPECT_EQ(top->unit, TextStyle::kUnitEm);
}

TEST_F(XHTMLParserTest, TheMarginsOfTheBlocksAroundAParagraphAddUp)
{
    const struct
    {
        const char* name;
        const char* sheet;
        const char* body;
        std::string margins; // of the paragraph "t": left and right
    } cases[] = {
        {"the body's", "body { margin-left: 6em; margin-right: 2em }", "<div><div>t</div></div>", "6em 2em"},
        {"a plain paragraph in the body", "body { margin: 0 5% }", "<p>t</p>", "5% 5%"},
        {"nested quotations", "", "<blockquote><blockquote><p>t</p></blockquote></blockquote>", "4em 4em"},
        {"its own and its block's", ".q { margin-left: 1em }", "<blockquote><div class=\"q\">t</div></blockquote>",
         "3em 2em"},
        {"pixels beside em", "body { margin-left: 16px } div { margin-left: 1em }", "<div>t</div>", "2em none"},
        {"a heading's own em", "body { margin-left: 6em }", "<h2>t</h2>", "3.33333em none"},
        {"a list item", "body { margin-left: 3em }", "<ul><li>t</li></ul>", "5em none"},
        {"auto and negative margins take no room", "body { margin-left: -2em } div { margin-left: auto }",
         "<div><p>t</p></div>", "none none"},
    };
    const auto text = [](const TextStyleLength* length) {
        if (length == nullptr || !(length->value > 0)) {
            return std::string("none");
        }
        std::ostringstream out;
        out << length->value
            << (length->unit == TextStyle::kUnitEm            ? "em"
                    : length->unit == TextStyle::kUnitPercent ? "%"
                                                              : "px");
        return out.str();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetReader();
        ASSERT_TRUE(parse(xhtmlDocument(c.body, std::string("<style>") + c.sheet + "</style>")));
        std::string margins = "no paragraph t";
        for (const RecordingBookReader::Paragraph& paragraph : m_reader->paragraphs()) {
            if (paragraph.text == "t" && paragraph.style != nullptr) {
                margins = text(paragraph.style->getLength(TextStyle::kLengthMarginLeft)) + " "
                    + text(paragraph.style->getLength(TextStyle::kLengthMarginRight));
            }
        }
        EXPECT_EQ(margins, c.margins);
    }
}

// A table stands inside the margins of the blocks around it (lists aside: a table in a list item stands at the
// item's level), as their text does.
TEST_F(XHTMLParserTest, ATablesStartCarriesTheMarginsOfTheBlocksAroundIt)
{
    const std::string table = "<table><tr><td>t</td></tr></table>";
    const struct
    {
        const char* name;
        const char* sheet;
        std::string body;
        std::string margins; // of the table's start: left and right
    } cases[] = {
        {"no block sets it in", "", table, "none none"},
        {"a quotation", "", "<blockquote>" + table + "</blockquote>", "2em 2em"},
        {"a div in the body", "body { margin-left: 1em } div { margin: 0 3em 0 2em }", "<div>" + table + "</div>",
         "3em 3em"},
        {"a list item in the body", "body { margin-left: 1em } ul { margin-left: 5em }",
         "<ul><li>" + table + "</li></ul>", "3em none"},
        {"per cent", "body { margin: 0 5% }", "<div>" + table + "</div>", "5% 5%"},
    };
    const auto text = [](const TextStyleLength* length) {
        if (length == nullptr || !(length->value > 0)) {
            return std::string("none");
        }
        std::ostringstream out;
        out << length->value
            << (length->unit == TextStyle::kUnitEm            ? "em"
                    : length->unit == TextStyle::kUnitPercent ? "%"
                                                              : "px");
        return out.str();
    };
    constexpr int32_t kTableStart = 80;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetReader();
        ASSERT_TRUE(parse(xhtmlDocument(c.body, std::string("<style>") + c.sheet + "</style>")));
        std::string margins = "no table start";
        for (const RecordingBookReader::Paragraph& paragraph : m_reader->paragraphs()) {
            if (paragraph.kind == kTableStart && paragraph.style != nullptr) {
                margins = text(paragraph.style->getLength(TextStyle::kLengthMarginLeft)) + " "
                    + text(paragraph.style->getLength(TextStyle::kLengthMarginRight));
            }
        }
        EXPECT_EQ(margins, c.margins);
    }
}

TEST_F(XHTMLParserTest, AFloatedOrRightAlignedRunStandsApartFromTheTextBeforeIt)
{
    ASSERT_TRUE(parse(xhtmlDocument("<div>dust.<span class=\"lnum\">30</span></div>"
                                    "<div>home<span style=\"text-align: right\">40</span></div>"
                                    "<div>in<span>side</span></div>",
                                    "<style>span.lnum { float: right }</style>")));
    EXPECT_EQ(m_reader->paragraphTexts(), (std::vector<std::string> {"dust. 30", "home 40", "inside"}));
}

// A run floated right inside its line is marked to stand at the line's right edge, with what it holds; one floated
// left, a span right-aligned (text-align does nothing to an inline element) and the text of a right-aligned paragraph
// are not.
TEST_F(XHTMLParserTest, ARunFloatedRightIsMarkedToStandAtTheLinesRightEdge)
{
    ASSERT_TRUE(parse(xhtmlDocument("<div>dust.<span class=\"lnum\">3<b>0</b></span></div>"
                                    "<div>home<span style=\"text-align: right\">40</span></div>"
                                    "<div>left<span class=\"side\">50</span></div>"
                                    "<div class=\"end\">set <span>right</span></div>",
                                    "<style>span.lnum { float: right } span.side { float: left } "
                                    ".end { text-align: right }</style>")));
    std::map<std::string, bool> marked; // run text -> marked
    for (const RecordingBookReader::Paragraph& paragraph : m_reader->paragraphs()) {
        EXPECT_FALSE(paragraph.style->rightRun()) << paragraph.text;
        for (const RecordingBookReader::Run& run : paragraph.runs) {
            if (run.style != nullptr) {
                // (The blank that sets the run apart is its own.)
                const std::string text = run.text.substr(std::min(run.text.find_first_not_of(' '), run.text.size()));
                marked[text] = marked[text] || run.style->rightRun();
            }
        }
    }
    EXPECT_TRUE(marked["3"]);
    EXPECT_TRUE(marked["0"]);
    EXPECT_FALSE(marked["40"]);
    EXPECT_FALSE(marked["50"]);
    EXPECT_FALSE(marked["right"]);
}

TEST_F(XHTMLParserTest, PreformattedTextAndCodeAreSetInTheMonospaceFaceUnindented)
{
    ASSERT_TRUE(parse(xhtmlDocument("<pre>int  a;\n    b();</pre><p>say <code>x</code></p>",
                                    "<style>p { text-align: justify } pre { text-indent: 3em }</style>")));
    const auto& paragraphs = m_reader->paragraphs();
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_EQ(paragraphs[0].kind, 9);
    EXPECT_EQ(paragraphs[0].text, "int  a;\n    b();");
    EXPECT_EQ(paragraphs[0].style->fontFamily(), "DejaVu Sans Mono, monospace");
    const TextStyleLength* indent = paragraphs[0].style->getLength(TextStyle::kLengthTextIndent);
    ASSERT_NE(indent, nullptr);
    EXPECT_EQ(indent->value, 0.0);
    EXPECT_EQ(paragraphs[0].style->textAlign(), TextStyle::textAlignCode("left"));
    bool codeInMonospace = false;
    for (const RecordingBookReader::Run& run : paragraphs[1].runs) {
        codeInMonospace = codeInMonospace
            || (run.text == "x" && run.style != nullptr && run.style->fontFamily() == "DejaVu Sans Mono, monospace");
    }
    EXPECT_TRUE(codeInMonospace);
}

// A line feed right after a pre start tag only separates the tag from the text, but the parser hands it on: stored
// positions count it as an element of the paragraph (pagination and the page layout give it no room).
TEST_F(XHTMLParserTest, TheLineFeedRightAfterThePreStartTagStaysAnElementOfTheText)
{
    const struct
    {
        const char* name;
        std::string body;
        std::string text; // the preformatted paragraph's
    } cases[] = {
        {"one line feed", "<pre>\nint a;\nb();\n</pre>", "\nint a;\nb();\n"},
        {"a character reference", "<pre>&#10;int a;</pre>", "\nint a;"},
        {"a line feed after a code start tag", "<pre><code>\nint a;</code></pre>", "\nint a;"},
    };
    for (const auto& c : cases) {
        for (const bool wellFormed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (wellFormed ? "" : ", read leniently after a fault"));
            resetReader();
            // A stray ampersand before it: the rest of the document is read by the lenient HTML reader.
            ASSERT_TRUE(parse(xhtmlDocument((wellFormed ? "<p>a</p>" : "<p>a & b</p>") + c.body + "<p>after</p>")));
            std::vector<std::string> texts;
            for (const RecordingBookReader::Paragraph& paragraph : m_reader->paragraphs()) {
                if (paragraph.kind == 9) {
                    texts.push_back(paragraph.text);
                }
            }
            EXPECT_EQ(texts, std::vector<std::string> {c.text});
            EXPECT_EQ(m_reader->paragraphTexts().back(), "after");
        }
    }
}

TEST_F(XHTMLParserTest, EnclosingLengthsAndFontSizesAreInherited)
{
    ASSERT_TRUE(parse(xhtmlDocument("<div style=\"margin-left: 3em; font-size: 1.5em\"><p>t<span>s</span></p></div>",
                                    "<style>body { margin-left: 9em; }</style>")));
    const std::vector<const TextStyle*> styles = paragraphStyles();
    ASSERT_EQ(styles.size(), 2u);
    const TextStyleLength* margin = styles[1]->getLength(TextStyle::kLengthMarginLeft);
    ASSERT_NE(margin, nullptr);
    // The div's and the body's, in em of the paragraph's size (the div's 3 em are of that size, the body's 9 of the
    // text size).
    EXPECT_DOUBLE_EQ(margin->value, 9.0);
    const TextStyleLength* size = styles[1]->getLength(TextStyle::kLengthFontSize);
    ASSERT_NE(size, nullptr);
    EXPECT_DOUBLE_EQ(size->value, 1.5);
    // An element without any font size gets 1 em.
    resetReader();
    ASSERT_TRUE(parse(xhtmlDocument("<p>t</p>")));
    ASSERT_EQ(paragraphStyles().size(), 1u);
    size = paragraphStyles()[0]->getLength(TextStyle::kLengthFontSize);
    ASSERT_NE(size, nullptr);
    EXPECT_DOUBLE_EQ(size->value, 1.0);
    EXPECT_EQ(size->unit, TextStyle::kUnitEm);
}

// The body's lengths stay its own: no element inside it takes its paddings, nor its margins as its own (its left
// margin sets the text inside it in once, as any block's: 9 em of the body's size is 4.5 em of the paragraph's,
// which takes the body's size), and an em font size inside it is not scaled by the body's, directly in the body or
// deeper.
TEST_F(XHTMLParserTest, TheBodysLengthsAndFontSizeAreNotPassedOn)
{
    struct Case
    {
        const char* name;
        const char* body; // the paragraph looked at is the last one
        int32_t id;
        double value; // -1: the paragraph has no such length
    };
    const Case cases[] = {
        {"margin", "<p>t</p>", TextStyle::kLengthMarginLeft, 4.5},
        {"margin, deeper", "<div><p>t</p></div>", TextStyle::kLengthMarginLeft, 4.5},
        {"padding, deeper", "<div><p class=\"c\">t</p></div>", TextStyle::kLengthPaddingLeft, -1},
        {"em size", "<p style=\"font-size: 0.5em\">t</p>", TextStyle::kLengthFontSize, 0.5},
        {"em size, deeper", "<div><p style=\"font-size: 0.5em\">t</p></div>", TextStyle::kLengthFontSize, 0.5},
        {"per cent size", "<p style=\"font-size: 50%\">t</p>", TextStyle::kLengthFontSize, 0.5},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        resetReader();
        ASSERT_TRUE(parse(xhtmlDocument(
            test.body, "<style>body { margin-left: 9em; padding-left: 4em; font-size: 2em; }</style>")));
        const std::vector<const TextStyle*> styles = paragraphStyles();
        ASSERT_FALSE(styles.empty());
        const TextStyleLength* length = styles.back()->getLength(test.id);
        if (test.value < 0) {
            EXPECT_TRUE(length == nullptr || length->value <= 0) << length->value;
        } else {
            ASSERT_NE(length, nullptr);
            EXPECT_DOUBLE_EQ(length->value, test.value);
            EXPECT_EQ(length->unit, TextStyle::kUnitEm);
        }
    }
}

TEST_F(XHTMLParserTest, TextInsideAnElementTakesItsEmSizesRelativeToTheEnclosingOnes)
{
    struct Case
    {
        const char* name;
        const char* css;
        const char* body;
        int32_t runKind; // the run whose style is checked: the one after the first `skip` of this kind; 0: the
                         // style of the paragraph after the first `skip` paragraphs
        int skip;
        double size; // its font size, in `unit` (em: of the reader's text size)
        int32_t unit;
        bool bold;
    };
    const double sub = static_cast<double>(0.7f);
    const Case cases[] = {
        {"a span in a heading takes the heading's size and weight", "", "<h2>Lan<span>d</span></h2>", 25, 0, 1.8,
         TextStyle::kUnitEm, true},
        {"a span's em size is the heading's times its own", "", "<h1><span style=\"font-size: 0.5em\">x</span></h1>",
         25, 0, 1.0, TextStyle::kUnitEm, true},
        {"a heading's sub-title", "",
         "<h1 style=\"font-size: 2em\">Title <span style=\"font-size: 0.8em\">sub</span></h1>", 25, 0, 1.6,
         TextStyle::kUnitEm, true},
        {"per cent like em", "", "<div style=\"font-size: 1.5em\"><span style=\"font-size: 50%\">x</span></div>", 25, 0,
         0.75, TextStyle::kUnitEm, false},
        {"a paragraph in a larger block", "",
         "<div style=\"font-size: 1.5em\"><p style=\"font-size: 1.2em\">x</p></div>", 0, 1, 1.8, TextStyle::kUnitEm,
         false},
        {"three levels, per cent between", "",
         "<div style=\"font-size: 2em\"><div style=\"font-size: 50%\"><span style=\"font-size: 1.5em\">x</span></div>"
         "</div>",
         25, 0, 1.5, TextStyle::kUnitEm, false},
        {"one class rule on nested elements scales each time", ".s { font-size: 0.5em; }",
         "<div class=\"s\">a<span class=\"s\">b</span></div>", 25, 0, 0.25, TextStyle::kUnitEm, false},
        {"the shared class rule is not changed by an earlier nested use", ".s { font-size: 0.5em; }",
         "<div class=\"s\">a<span class=\"s\">b</span></div><p class=\"s\">c</p>", 0, 1, 0.5, TextStyle::kUnitEm,
         false},
        {"an em size in a block sized in inches is in inches", "",
         "<div style=\"font-size: 0.25in\"><span style=\"font-size: 0.5em\">x</span></div>", 25, 0, 0.125,
         TextStyle::kUnitIn, false},
        {"a size keyword is not relative to the enclosing size", "",
         "<div style=\"font-size: 2em\"><span style=\"font-size: large\">x</span></div>", 25, 0, 1.2,
         TextStyle::kUnitRem, false},
        {"medium in a heading is the text size", "",
         "<h1 style=\"font-size: 2em\"><span style=\"font-size: medium\">x</span></h1>", 25, 0, 1.0,
         TextStyle::kUnitRem, true},
        {"an em size in a block of a size keyword", ".k { font-size: small; }",
         "<div style=\"font-size: 3em\"><div class=\"k\"><span style=\"font-size: 0.5em\">x</span></div></div>", 25, 0,
         0.4, TextStyle::kUnitRem, false},
        {"another word keeps the enclosing size", "",
         "<div style=\"font-size: 2em\"><span style=\"font-size: inherit\">x</span></div>", 25, 0, 2.0,
         TextStyle::kUnitEm, false},
        {"a subscript is smaller than the text around it", "", "<h1>H<sub>2</sub>O</h1>", 20, 0, 2.0 * sub,
         TextStyle::kUnitEm, true},
        {"a subscript in a nested em block", "",
         "<div style=\"font-size: 2em\"><p style=\"font-size: 0.75em\">H<sub>2</sub>O</p></div>", 20, 0, 1.5 * sub,
         TextStyle::kUnitEm, false},
        {"a subscript in a block sized in inches", "", "<p style=\"font-size: 0.25in\">H<sub>2</sub>O</p>", 20, 0,
         0.25 * sub, TextStyle::kUnitIn, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetReader();
        ASSERT_TRUE(parse(xhtmlDocument(c.body, *c.css != '\0' ? std::string("<style>") + c.css + "</style>" : "")));
        const TextStyle* style = nullptr;
        int seen = 0;
        for (const RecordingBookReader::Paragraph& paragraph : m_reader->paragraphs()) {
            if (c.runKind == 0 && style == nullptr && seen++ == c.skip) {
                style = paragraph.style.get();
            }
            for (const RecordingBookReader::Run& run : paragraph.runs) {
                if (c.runKind != 0 && style == nullptr && run.kind == c.runKind && seen++ == c.skip) {
                    style = run.style.get();
                }
            }
        }
        ASSERT_NE(style, nullptr);
        const TextStyleLength* size = style->getLength(TextStyle::kLengthFontSize);
        ASSERT_NE(size, nullptr);
        EXPECT_EQ(size->unit, c.unit);
        EXPECT_NEAR(size->value, c.size, 1e-6);
        EXPECT_EQ(style->fontWeight() == TextStyle::fontWeightCode("bolder"), c.bold);
    }
}

// A heading takes the font size the book's CSS gives it (a rule for its tag or class, its style attribute; em, per
// cent and "inherit" relative to the enclosing element's, keywords of the reader's text size), and what it holds
// takes that size; where the book gives the heading none, it takes the reader's size of its level. Bold either way.
TEST_F(XHTMLParserTest, AHeadingTakesTheFontSizeTheBookGivesIt)
{
    struct Case
    {
        const char* css; // in a style element
        const char* body; // the style of the W is checked
        double size;
        int32_t unit;
    };
    const Case cases[] = {
        {"", "<h1>W</h1>", 2.0, TextStyle::kUnitEm},
        {"", "<h3>W</h3>", 1.6, TextStyle::kUnitEm},
        {"h1 { text-align: left }", "<h1>W</h1>", 2.0, TextStyle::kUnitEm},
        {"body { font-size: medium } h2 { margin-top: 5em }", "<section><h2>W</h2></section>", 1.8,
         TextStyle::kUnitEm},
        {".c { color: red }", "<h3 class=\"c\" style=\"margin-left: 1em\">W</h3>", 1.6, TextStyle::kUnitEm},
        {"div { font-size: 3em }", "<div><h2>W</h2></div>", 1.8, TextStyle::kUnitEm},
        {"p { font-size: 0.5em }", "<h4>W</h4>", 1.4, TextStyle::kUnitEm},
        {"h1 { font-size: 1.2em }", "<h1>W</h1>", 1.2, TextStyle::kUnitEm},
        {".t { font-size: 150% }", "<h2 class=\"t\">W</h2>", 1.5, TextStyle::kUnitEm},
        {"h2 { font-size: 3em }", "<h2 style=\"font-size: 0.9em\">W</h2>", 0.9, TextStyle::kUnitEm},
        {"div { font-size: 2em } h3 { font-size: 0.75em }", "<div><h3>W</h3></div>", 1.5, TextStyle::kUnitEm},
        {"div { font-size: 1.5em } h1 { font-size: inherit }", "<div><h1>W</h1></div>", 1.5, TextStyle::kUnitEm},
        {"h5 { font-size: large }", "<h5>W</h5>", 1.2, TextStyle::kUnitRem},
        {"h6 { font-size: 0.25in }", "<h6>W</h6>", 0.25, TextStyle::kUnitIn},
        {"h1 { font-size: 1.2em }", "<h1>a <span>W</span></h1>", 1.2, TextStyle::kUnitEm},
        {"h1 { font-size: 1.2em } span { font-size: 50% }", "<h1>a <span>W</span></h1>", 0.6, TextStyle::kUnitEm},
        {"h2 { font-size: 1.2em } h2 { color: red }", "<h2>W</h2>", 1.2, TextStyle::kUnitEm},
        {"h2 { font-size: 24px }", "<h2>W</h2>", 1.5, TextStyle::kUnitRem},
        {"div { font-size: 3em } h1 { font-size: 20PX }", "<div><h1>W</h1></div>", 1.25, TextStyle::kUnitRem},
        {"h3 { font-size: 12.5px }", "<h3>W</h3>", 0.78125, TextStyle::kUnitRem},
        {"h1 { font-size: 40px } span { font-size: 50% }", "<h1>a <span>W</span></h1>", 1.25, TextStyle::kUnitRem},
        {"div { font-size: 32px } h4 { font-size: 0.75em }", "<div><h4>W</h4></div>", 1.5, TextStyle::kUnitRem},
        {"h2 { font-size: 0px }", "<h2>W</h2>", 1.0, TextStyle::kUnitEm},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.css) + " " + test.body);
        ASSERT_TRUE(parseStyled(test.css, test.body));
        const TextStyle* style = styleOfTheW();
        ASSERT_NE(style, nullptr);
        const TextStyleLength* size = style->getLength(TextStyle::kLengthFontSize);
        ASSERT_NE(size, nullptr);
        EXPECT_EQ(size->unit, test.unit);
        EXPECT_NEAR(size->value, test.size, 1e-6);
        EXPECT_EQ(style->fontWeight(), TextStyle::fontWeightCode("bolder"));
    }
}

TEST_F(XHTMLParserTest, HeadingsAndTableRowsAreNotIndented)
{
    ASSERT_TRUE(parse(xhtmlDocument("<h3>Title</h3><p>text</p><table><tr><td>cell</td></tr></table>")));
    const std::vector<RecordingBookReader::Paragraph>& paragraphs = m_reader->paragraphs();
    ASSERT_EQ(paragraphs.size(), 4u); // the heading, the paragraph, the table start and its row
    const auto indent = [](const RecordingBookReader::Paragraph& paragraph) {
        const TextStyleLength* length = paragraph.style->getLength(TextStyle::kLengthTextIndent);
        return length == nullptr ? 0.0 : length->value;
    };
    EXPECT_EQ(indent(paragraphs[0]), 0.0);
    EXPECT_EQ(indent(paragraphs[1]), 2.0);
    EXPECT_EQ(indent(paragraphs[2]), 0.0);
    EXPECT_EQ(indent(paragraphs[3]), 0.0);
}

// A definition list's terms are bold and its definitions indented unless the book's CSS sets the weight or the
// left margin.
TEST_F(XHTMLParserTest, TermsAreBoldAndDefinitionsIndentedUnlessTheCssSaysOtherwise)
{
    struct Case
    {
        const char* css;
        int32_t termWeight;
        double definitionMargin; // em; 0 when none
    };
    const Case cases[] = {
        {"", TextStyle::fontWeightCode("bold"), 2.0},
        {"dt { font-weight: lighter } dd { margin-left: 0.5em }", TextStyle::fontWeightCode("lighter"), 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.css);
        resetReader();
        ASSERT_TRUE(parse(
            xhtmlDocument("<dl><dt>Term</dt><dd>Definition</dd></dl>", std::string("<style>") + c.css + "</style>")));
        ASSERT_EQ(m_reader->paragraphTexts(), (std::vector<std::string> {"Term", "Definition"}));
        const std::vector<RecordingBookReader::Paragraph>& paragraphs = m_reader->paragraphs();
        EXPECT_EQ(paragraphs[0].style->fontWeight(), c.termWeight);
        const TextStyleLength* margin = paragraphs[1].style->getLength(TextStyle::kLengthMarginLeft);
        EXPECT_EQ(margin == nullptr ? 0.0 : margin->value, c.definitionMargin);
    }
}

// A weight is bold from 600 on, as "bold" and "bolder" are; below 600, "normal" and "lighter" are regular, also
// inside bold text; "inherit" takes the enclosing element's. The bold of b, strong, headings and header cells
// gives way to a weight of the element's own rules, not to an enclosing element's. (The word W tells the text.)
TEST_F(XHTMLParserTest, NumericAndKeywordWeightsDrawBoldFrom600On)
{
    struct Case
    {
        const char* css;
        const char* body;
        bool bold;
    };
    const Case cases[] = {
        {".w { font-weight: 700 }", "<p>a <span class=\"w\">W</span></p>", true},
        {".w { font-weight: 600 }", "<p class=\"w\">W</p>", true},
        {".w { font-weight: 900 }", "<p>a <span class=\"w\">W</span></p>", true},
        {".w { font-weight: 550.5 }", "<p>a <span class=\"w\">W</span></p>", false},
        {".w { font-weight: 500 }", "<p>a <span class=\"w\">W</span></p>", false},
        {"", "<p style=\"font-weight: 800\">W</p>", true},
        {"", "<p>a <span style=\"font-weight: bolder\">W</span></p>", true},
        {".w { font-weight: 700 }", "<div class=\"w\"><p>a <span>W</span></p></div>", true},
        {".w { font-weight: 300 }", "<p><b>a <span class=\"w\">W</span></b></p>", false},
        {".w { font-weight: normal }", "<h2>a <span class=\"w\">W</span></h2>", false},
        {".w { font-weight: lighter }", "<h2>a <span class=\"w\">W</span></h2>", false},
        {".w { font-weight: inherit }", "<h2>a <span class=\"w\">W</span></h2>", true},
        {".w { font-weight: inherit }", "<p>a <span class=\"w\">W</span></p>", false},
        {"h2 { font-weight: normal }", "<h2>W</h2>", false},
        {"h2 { font-weight: 400 }", "<h2>a <span>W</span></h2>", false},
        {"b { font-weight: normal }", "<p>a <b>W</b></p>", false},
        {"body { font-weight: normal }", "<h2>W</h2>", true},
        {"body { font-weight: normal }", "<p>a <strong>W</strong></p>", true},
        {"body { font-weight: normal }", "<table><tr><th>W</th></tr></table>", true},
        {"th { font-weight: 400 }", "<table><tr><th>W</th></tr></table>", false},
        {".w { font-weight: 700px }", "<p class=\"w\">W</p>", false},
        {".w { font-weight: 0 }", "<h2 class=\"w\">W</h2>", true},
        {".w { font-weight: bold !important }", "<p>a <span class=\"w\">W</span></p>", true},
        {"b { font-weight: normal !important }", "<p>a <b>W</b></p>", false},
        {"", "<h1 style=\"font-weight: 400 !important\">W</h1>", false},
        {"b { font-weight: inherit }", "<p>a <b>W</b></p>", false},
        {"strong { font-weight: unset }", "<p>a <strong>W</strong></p>", false},
        {"b { font-weight: inherit }", "<h2>a <b>W</b></h2>", true},
        {"h2 { font-weight: inherit }", "<h2>W</h2>", false},
        {"h2 { font-weight: inherit }", "<div class=\"w\"><h2>W</h2></div>", false},
        {".w { font-weight: bold } h2 { font-weight: inherit }", "<div class=\"w\"><h2>W</h2></div>", true},
        {"th { font-weight: inherit }", "<table><tr><th>W</th></tr></table>", false},
        {"dt { font-weight: inherit }", "<dl><dt>W</dt><dd>d</dd></dl>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.css) + " " + c.body);
        resetReader();
        ASSERT_TRUE(parse(xhtmlDocument(c.body, std::string("<style>") + c.css + "</style>")));
        const TextStyle* style = styleOfTheW();
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(TextStyle::isBoldWeight(style->fontWeight()), c.bold) << "weight code " << style->fontWeight();
    }
}

// A slant reads as a weight does: "italic" and "oblique" draw italic, "normal" and "initial" upright, also inside
// italic text; "inherit" takes the enclosing element's. The italic of i and em gives way to a style of the
// element's own rules, not to an enclosing element's. Keywords and priority markers are read in any case, and
// the last declaration wins unless an earlier one is important. (The word W tells the text.)
TEST_F(XHTMLParserTest, SlantsDrawItalicOrUprightAsTheCascadeSays)
{
    struct Case
    {
        const char* css;
        const char* body;
        bool italic;
    };
    const Case cases[] = {
        {".w { font-style: normal }", "<p><i>a <span class=\"w\">W</span></i></p>", false},
        {".w { font-style: initial }", "<p><em>a <span class=\"w\">W</span></em></p>", false},
        {".w { font-style: inherit }", "<p><i>a <span class=\"w\">W</span></i></p>", true},
        {".w { font-style: unset }", "<p>a <span class=\"w\">W</span></p>", false},
        {".w { font-style: oblique 12deg }", "<p>a <span class=\"w\">W</span></p>", true},
        {".w { font-style: slanted }", "<p><i>a <span class=\"w\">W</span></i></p>", true},
        {"em { font-style: normal }", "<p>a <em>W</em></p>", false},
        {"i { font-style: normal !important }", "<p>a <i>W</i></p>", false},
        {"body { font-style: normal }", "<p>a <em>W</em></p>", true},
        {".w { font-style: normal }", "<div class=\"w\"><p>a <i>W</i></p></div>", true},
        {"", "<p style=\"font-style: normal\"><i>a</i> W</p>", false},
        {"", "<p><i>a <span style=\"font-style: NORMAL\">W</span></i></p>", false},
        {".w { font-style: Italic }", "<p>a <span class=\"w\">W</span></p>", true},
        {".w { font-style: italic; font-style: normal }", "<p>a <span class=\"w\">W</span></p>", false},
        {".w { font-style: italic !important; font-style: normal }", "<p>a <span class=\"w\">W</span></p>", true},
        {".w { font-style: italic } .w { font-style: normal }", "<p>a <span class=\"w\">W</span></p>", false},
        {"em { font-style: inherit }", "<p>a <em>W</em></p>", false},
        {"i { font-style: unset }", "<p>a <i>W</i></p>", false},
        {"em { font-style: inherit }", "<p><i>a <em>W</em></i></p>", true},
        {".w { font-style: italic } em { font-style: inherit }", "<p class=\"w\">a <em>W</em></p>", true},
        {".w { font-style: inherit }", "<div><p>a <em class=\"w\"><span>W</span></em></p></div>", false},
        {".w { font-style: inherit } i { font-style: inherit }", "<p><i>a <i class=\"w\">W</i></i></p>", false},
        {"", "<p>a <em style=\"font-style: inherit\">W</em></p>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.css) + " " + c.body);
        resetReader();
        ASSERT_TRUE(parse(xhtmlDocument(c.body, std::string("<style>") + c.css + "</style>")));
        const TextStyle* style = styleOfTheW();
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(TextStyle::isItalicStyle(style->fontStyle()), c.italic) << "style code " << style->fontStyle();
    }
}

// display: none hides an element and all it holds, from its style attribute or a rule; the first rule that sets
// display wins as for any property, and display is never inherited.
TEST_F(XHTMLParserTest, ElementsWithDisplayNoneAreNotShown)
{
    ASSERT_TRUE(parse(xhtmlDocument("<p>a</p><p class=\"x\">b<span>c</span></p><p class=\"x\" id=\"y\">d</p>"
                                    "<div style=\"display: None !important\"><p>e</p></div><p>f</p>",
                                    "<style>#y { display: block } .x { display: none }</style>")));
    EXPECT_EQ(m_reader->paragraphTexts(), (std::vector<std::string> {"a", "d", "f"}));
    resetReader();
    ASSERT_TRUE(parse(xhtmlDocument("<p>a</p><table hidden=\"\"><tr><td>b</td></tr></table><p>c</p>"
                                    "<div hidden=\"\"><table><tr><td>d</td></tr></table>e</div><p>f</p>")));
    EXPECT_EQ(m_reader->paragraphTexts(), (std::vector<std::string> {"a", "c", "f"}));
}

TEST_F(XHTMLParserTest, SourceLineBreaksBecomeBlanksBetweenLatinCharactersOnly)
{
    struct Case
    {
        const char* name;
        const char* body;
        std::vector<std::string> paragraphs;
    };
    const Case cases[] = {
        {"line end and indent", "<p>one\n two</p>", {"one two"}},
        {"CRLF and tabs", "<p>one\r\n\t\ttwo\nthree</p>", {"one two three"}},
        {"blank kept before line end", "<p>one \n two</p>", {"one two"}},
        {"after an inline element", "<p><b>one</b>\ntwo</p>", {"one two"}},
        {"before an inline element", "<p>one\n<i>two</i></p>", {"one two"}},
        {"around an entity", "<p>one\n&amp;\ntwo</p>", {"one & two"}},
        {"CJK across a line end", "<p>\xE4\xB8\x80\n  \xE4\xBA\x8C</p>", {"\xE4\xB8\x80\xE4\xBA\x8C"}},
        {"CJK and Latin",
         "<p>\xE4\xB8\x80\nA\n\xE3\x80\x82</p>",
         {"\xE4\xB8\x80"
          "A\xE3\x80\x82"}},
        {"full-width comma",
         "<p>\xEF\xBC\x8C\nx</p>",
         {"\xEF\xBC\x8C"
          "x"}},
        {"no blank at paragraph start or end", "<p>\n one\n</p>\n<p>\ntwo\n</p>", {"one", "two"}},
        {"no blank after a line break", "<p>one<br/>\ntwo</p>", {"onetwo"}},
        {"ideographic space is text", "<p>\xE3\x80\x80\xE3\x80\x80x</p>", {"\xE3\x80\x80\xE3\x80\x80x"}},
        {"pre keeps everything", "<pre>  a\n   b  </pre>", {"  a\n   b  "}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        resetReader();
        ASSERT_TRUE(parse(xhtmlDocument(test.body)));
        std::vector<std::string> texts;
        for (const RecordingBookReader::Paragraph& paragraph : m_reader->paragraphs()) {
            if (paragraph.kind != -100) {
                texts.push_back(paragraph.text);
            }
        }
        EXPECT_EQ(texts, test.paragraphs);
    }
}

TEST_F(XHTMLParserTest, TheBlankReachesThePageEstimationAsACharacter)
{
    ASSERT_TRUE(parse(xhtmlDocument("<p>one\n two</p>")));
    EXPECT_EQ(m_reader->parserText(), "one two");
}

// The XML reader hands its document to expat 2048 bytes at a time; expat hands a text over in pieces, and a piece
// starts afresh where a line end, markup or an entity ends one (its leading white space only separates words).
// Wherever the 2048-byte ends fall, a paragraph's text stays the same: the same paragraph, shifted byte by byte
// over a chunk's end behind a padding paragraph, in a chapter read from its file (UTF-8 or UTF-16), in one handed
// over in memory as a TXT book's chapter is, and in preformatted text. A reader may also cut one text in pieces of
// its own, counted from the text's start: expat where it converts windows-1252 or UTF-16 (1024 bytes of UTF-8 at a
// time), the lenient HTML reader after a fault (1000 bytes at a time). Shifted over those cuts by letters in front of
// its first word, the paragraph reads as the well-formed UTF-8 chapter's does (but for the CR of a CR LF, which
// preformatted text read leniently keeps).
TEST_F(XHTMLParserTest, AParagraphsTextDoesNotDependOnWhereTheReadersChunksEnd)
{
    struct Case
    {
        const char* name;
        std::string between; // the source text between the paragraph's words
        bool plain; // plain XML, as a TXT book's chapter is made
        bool latin; // of characters windows-1252 has
    };
    const Case cases[] = {
        {"one blank", " ", true, true},
        {"two blanks", "  ", true, true},
        {"three blanks", "   ", true, true},
        {"four blanks", "    ", true, true},
        {"a tab", "\t", true, true},
        {"blanks and tabs", " \t \t", true, true},
        {"CR LF", "\r\n", true, true},
        {"CR LF and an indent", "\r\n    ", true, true},
        {"a no-break space", "\xC2\xA0", true, true},
        {"blanks around a no-break space", "  \xC2\xA0  ", true, true},
        {"a three-byte character", "\xE4\xB8\xAD", true, false},
        {"a four-byte character", "\xF0\x9F\x98\x80", true, false},
        {"an ampersand", "&amp;", true, true},
        {"blanks around an ampersand", "  &amp;  ", true, true},
        {"an ideographic space by its number", "&#x3000;", false, true},
        {"blanks around a no-break space by its name", "  &nbsp;  ", false, true},
        {"blanks around a comment", "  <!-- c -->  ", false, true},
        {"blanks around an element", "  <b>b</b>  ", false, true},
    };
    const std::size_t kChunk = 2048;
    // TXT books' chapters open with the template's one line and have a line end after every paragraph.
    const std::string txtHead
        = "<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\" "
          "xml:lang=\"zh-CN\"><head><link href=\"Txt.css\" rel=\"stylesheet\" "
          "type=\"text/css\"/></head><body>";
    enum Source { kFile, kMemory };
    struct Form
    {
        const char* name;
        Source source;
        const char* open;
        const char* close;
        const char* encoding; // of the file; null: UTF-8
        std::string mark; // the byte-order mark the file starts with
        // The reader's own pieces of a text, counted from its start; 0: only the chunks of the document count.
        std::size_t textPiece = 0;
        bool fault = false; // a stray ampersand before the paragraph: it is read by the lenient HTML reader
    };
    const Form forms[] = {
        {"chapter file", kFile, "<p>", "</p>\n", nullptr, ""},
        {"chapter file, pre", kFile, "<pre>", "</pre>\n", nullptr, ""},
        {"TXT chapter in memory", kMemory, "<p>", "</p>\n", nullptr, ""},
        {"UTF-16LE chapter file", kFile, "<p>", "</p>\n", "UTF-16LE", ""},
        {"UTF-16BE chapter file with a byte-order mark", kFile, "<p>", "</p>\n", "UTF-16BE", "\xFE\xFF"},
        {"windows-1252 chapter file", kFile, "<p>", "</p>\n", "WINDOWS-1252", "", 1024},
        {"UTF-16LE chapter file, cut by the conversion", kFile, "<p>", "</p>\n", "UTF-16LE", "", 1024},
        {"windows-1252 chapter file, pre", kFile, "<pre>", "</pre>\n", "WINDOWS-1252", "", 1024},
        {"chapter file read leniently", kFile, "<p>", "</p>\n", nullptr, "", 1000, true},
        {"chapter file read leniently, pre", kFile, "<pre>", "</pre>\n", nullptr, "", 1000, true},
    };
    // The text of the paragraph holding the words, from its first word on: its first byte `lead` bytes into the
    // document, or with a reader's own pieces, its first word `lead` bytes into its text.
    const auto paragraphText = [this, &txtHead](const Form& form, const std::string& between, std::size_t lead) {
        const std::string words = "word" + between + "next" + between + "end" + between + "last";
        const std::string paragraph = std::string(form.open) + (form.textPiece > 0 ? std::string(lead, 'x') : "")
            + words + form.close;
        const auto document = [&](std::size_t padding) {
            const std::string body
                = "<p>" + std::string(padding, 'x') + (form.fault ? " & " : "") + "</p>\n" + paragraph;
            return form.source == kFile ? xhtmlDocument(body) : txtHead + body + "</body></html>";
        };
        const std::size_t at = document(0).find(paragraph);
        std::string xhtml = document(form.textPiece == 0 && lead > at ? lead - at : 0);
        resetReader();
        m_parser = std::make_unique<XHTMLParser>(m_reader.get(), true, false);
        if (form.encoding != nullptr) {
            const std::size_t declared = xhtml.find("\"utf-8\"");
            const bool utf16 = std::strncmp(form.encoding, "UTF-16", 6) == 0;
            xhtml.replace(declared, 7, utf16 ? "\"UTF-16\"" : "\"iso-8859-1\"");
            EXPECT_TRUE(parseXhtml(*m_parser, m_folder, "ch1.xhtml", form.mark + encodedText(xhtml, form.encoding)));
        } else if (form.source == kFile) {
            EXPECT_TRUE(parseXhtml(*m_parser, m_folder, "ch1.xhtml", xhtml));
        } else {
            const std::string path = m_folder.writeFile("ch1.xhtml", xhtml);
            m_parser->clearStyleStack();
            EXPECT_TRUE(
                m_parser->readFile(File(path), "ch1.xhtml", m_folder.path() + "/", std::string(), nullptr, &xhtml));
        }
        for (const RecordingBookReader::Paragraph& text : m_reader->paragraphs()) {
            const std::size_t first = text.text.find("word");
            if (first != std::string::npos) {
                return text.text.substr(first);
            }
        }
        return std::string("(none)");
    };
    for (const Form& form : forms) {
        for (const Case& test : cases) {
            if ((form.source == kMemory && !test.plain)
                || (form.encoding != nullptr && std::strcmp(form.encoding, "WINDOWS-1252") == 0 && !test.latin)) {
                continue;
            }
            SCOPED_TRACE(std::string(form.name) + ", " + test.name);
            const std::string whole = paragraphText(form, test.between, form.textPiece > 0 ? 10 : 900);
            ASSERT_NE(whole.find("last"), std::string::npos) << whole;
            if (form.textPiece > 0) {
                // Read as a well-formed UTF-8 chapter reads it.
                const Form wellFormed {"", kFile, form.open, form.close, nullptr, ""};
                std::string read = whole;
                if (form.fault && std::strcmp(form.open, "<pre>") == 0) {
                    read.erase(std::remove(read.begin(), read.end(), '\r'), read.end());
                }
                EXPECT_EQ(read, paragraphText(wellFormed, test.between, 900));
            }
            // A chunk's end (or a piece's) before, in and after what stands between the first two words, at every
            // byte (every character in UTF-16, whose two bytes each the ASCII before the paragraph takes).
            const std::size_t unit = form.encoding != nullptr && std::strncmp(form.encoding, "UTF-16", 6) == 0 ? 2 : 1;
            const std::size_t between = form.textPiece > 0
                ? form.textPiece - 4
                : (kChunk - form.mark.size()) / unit - std::strlen(form.open) - 4;
            for (std::size_t lead = between - test.between.size() - 1; lead <= between + 1; ++lead) {
                EXPECT_EQ(paragraphText(form, test.between, lead), whole) << "paragraph at " << lead;
            }
        }
    }
}

TEST_F(XHTMLParserTest, AnchorsRecordFirstPositionAndLastPage)
{
    m_reader->pageFollowsParagraph = true;
    ASSERT_TRUE(parse(xhtmlDocument("<p>a</p><p id=\"n\">b</p><p>c</p><h2 id=\"n\">d</h2><span id=\"s\">e</span>")));
    BookModel& model = *m_reader->model();
    PageAddress page;
    Position position;
    ASSERT_TRUE(model.getAddressPageIndex("ch1.xhtml#n", &page));
    EXPECT_EQ(page, PageAddress(0, 3));
    ASSERT_TRUE(model.getAddressPosition("ch1.xhtml#n", &position));
    EXPECT_EQ(position.getParagraphIndex(), 1);
    ASSERT_TRUE(model.getAddressPosition("ch1.xhtml", &position)); // the start of the file
    EXPECT_EQ(position.getParagraphIndex(), 0);
    ASSERT_TRUE(model.getAddressPosition("ch1.xhtml#s", &position)); // a span's id is an anchor too
    EXPECT_EQ(position.getParagraphIndex(), 4); // of the paragraph its text starts
    EXPECT_FALSE(model.getAddressPosition("ch1.xhtml#n", &position, false)); // the backward maps stay empty
}

TEST_F(XHTMLParserTest, TargetPageIsStoredForTheLinkAddress)
{
    struct Case
    {
        const char* address;
        int32_t page;
    };
    const Case cases[] = {
        {"ch1.xhtml#n", 2}, // the key itself
        {"ch1.xhtml", 0}, // the start of the file
        {"h1.xhtml#n", -1}, // a suffix that is no path component
        {"ch1.xhtml#n2", -1}, {"", -1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.address);
        resetReader();
        m_reader->pageFollowsParagraph = true;
        int32_t target = -1;
        ASSERT_TRUE(parse(xhtmlDocument("<p>a</p><p>b</p><p id=\"n\">c</p>"), test.address, &target));
        EXPECT_EQ(target, test.page);
    }

    // A key whose file name has folders matches the address at a "/".
    resetReader();
    m_reader->pageFollowsParagraph = true;
    m_parser = std::make_unique<XHTMLParser>(m_reader.get(), true, false);
    int32_t target = -1;
    const std::string path = m_folder.writeFile("Text/ch1.xhtml", xhtmlDocument("<p>a</p><p id=\"n\">c</p>"));
    m_parser->clearStyleStack();
    ASSERT_TRUE(
        m_parser->readFile(File(path), "OEBPS/Text/ch1.xhtml", m_folder.path() + "/", "Text/ch1.xhtml#n", &target));
    EXPECT_EQ(target, 1);
}

TEST_F(XHTMLParserTest, CancellationStopsTheDocument)
{
    m_reader->model()->setOver(true);
    EXPECT_FALSE(parse(xhtmlDocument("<p>a</p>")));
    EXPECT_THAT(m_reader->calls(), IsEmpty());
    EXPECT_EQ(m_log->linesWithTag("BookParser").size(), 1u);

    resetReader();
    m_reader->cancelOn = "beginParagraph";
    m_log->clear();
    EXPECT_FALSE(parse(xhtmlDocument("<p>a</p><p>b</p><p>c</p>")));
    EXPECT_THAT(m_reader->callsStartingWith("beginParagraph"), ElementsAre("beginParagraph 51"));
    const std::vector<LogLine> lines = m_log->linesWithTag("BookParser");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "interrupt");

    // A document that breaks off inside its body still hands its loose text on at its end; a cancel that comes
    // while that text is laid out stops the document too.
    resetReader();
    m_reader->cancelOn = "passDataToParser";
    EXPECT_FALSE(parse("<html><body>loose text, then the file ends"));
    EXPECT_THAT(m_reader->callsStartingWith("passDataToParser"), SizeIs(1));
}

TEST_F(XHTMLParserTest, ExceptionsInTagActionsAreLoggedAndTheDocumentGoesOn)
{
    struct Case
    {
        const char* throwOn;
        const char* body;
        const char* tag;
        const char* message;
    };
    const Case cases[] = {
        {"beginParagraph", "<p>a</p><p>b</p>", "BookParser",
         "doAtStart exception what : injected failure in beginParagraph"},
        {"endParagraph", "<p>a</p><p>b</p>", "BookParser",
         "doAtStart exception what : injected failure in endParagraph"},
        {"startTextType", "<a href=\"#x\">a</a><p>b</p>", "XHTMLTag_A_Action",
         "doAtStart exception what : injected failure in startTextType"},
        {"addData", "<p>a</p><p>b</p>", "BookParser",
         "characterDataHandler exception what : injected failure in addData"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.throwOn);
        resetReader();
        m_reader->throwOn = test.throwOn;
        m_log->clear();
        EXPECT_TRUE(parse(xhtmlDocument(test.body)));
        const std::vector<LogLine> lines = m_log->linesWithTag(test.tag);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].message, test.message);
        EXPECT_EQ(m_reader->paragraphTexts().back(), "b");
    }
}

TEST_F(XHTMLParserTest, HtmlNamedEntitiesReachTheParagraphs)
{
    const std::string doctype = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                                "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n";
    const std::string body = "<p>Alpha &mdash; Beta &rsquo;s &copy; Gamma&nbsp;Delta &hellip;</p>";
    for (const std::string& document :
         {xhtmlDocument(body),
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + doctype
              + "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head/><body>" + body + "</body></html>"}) {
        SCOPED_TRACE(document);
        resetReader();
        ASSERT_TRUE(parse(document));
        EXPECT_THAT(m_reader->paragraphTexts(),
                    ElementsAre("Alpha \xE2\x80\x94 Beta \xE2\x80\x99s \xC2\xA9 "
                                "Gamma\xC2\xA0"
                                "Delta \xE2\x80\xA6"));
    }
}

// A document that is not well-formed is read to its end, into the paragraphs of its well-formed equivalent, and
// the log names the file and the line of the fault.
TEST_F(XHTMLParserTest, MalformedDocumentIsReadLenientlyToItsEnd)
{
    struct Case
    {
        const char* name;
        std::string body;
        std::string wellFormed;
        int line;
    };
    const Case cases[] = {
        {"a stray ampersand", "<p>Beta AT&T Gamma.</p><p>Delta</p>", "<p>Beta AT&amp;T Gamma.</p><p>Delta</p>", 4},
        {"an unclosed br", "<p>One</p>\n<p>Two<br>three</p>\n<p>Four</p>\n<p>Five</p>",
         "<p>One</p>\n<p>Two<br/>three</p>\n<p>Four</p>\n<p>Five</p>", 5},
        {"a CDATA section after the fault", "<p>a & b</p><p><![CDATA[x < y & z]]>!</p><p>c</p>",
         "<p>a &amp; b</p><p><![CDATA[x < y & z]]>!</p><p>c</p>", 4},
        {"upper-case names", "<DIV><P>One & <I>two</I></P></DIV><P>Three</P>",
         "<DIV><P>One &amp; <I>two</I></P></DIV><P>Three</P>", 4},
        {"a mismatched end tag", "<div><p>One <i>two</div><p>Three</p>", "<div><p>One <i>two</i></p></div><p>Three</p>",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetReader();
        ASSERT_TRUE(parse(xhtmlDocument(c.wellFormed)));
        const std::vector<std::string> expected = m_reader->paragraphTexts();
        resetReader();
        m_log->clear();
        ASSERT_TRUE(parse(xhtmlDocument(c.body)));
        EXPECT_EQ(m_reader->paragraphTexts(), expected);
        const std::vector<LogLine> lines = m_log->linesWithTag("XMLReaderInternal");
        ASSERT_FALSE(lines.empty());
        const std::string logged = "ch1.xhtml : not well-formed from line " + std::to_string(c.line);
        EXPECT_NE(lines.back().message.find(logged), std::string::npos) << lines.back().message;
    }
    EXPECT_THAT(m_reader->paragraphTexts(), ElementsAre("", "One two", "Three")); // the div's, then its p's
}

// A fault inside a div that the HTML parser moves out of its p: the div's text after the fault stays apart from the
// text after the div.
TEST_F(XHTMLParserTest, LenientReadingKeepsABlockMovedOutOfAParagraphApart)
{
    ASSERT_TRUE(parse(xhtmlDocument("<p>a<div>b & c</div>d</p><p>e</p>")));
    EXPECT_THAT(m_reader->paragraphTexts(), ElementsAre("a", "b ", "& c", "d", "e"));
}

// After a fault in the head, linked sheets, style elements, ids and classes work as in a well-formed document.
TEST_F(XHTMLParserTest, LenientReadingKeepsStylesAndAnchors)
{
    const std::string sheet = m_folder.writeFile("s.css", "p.c { color: #000021; }");
    StyleMap map;
    CSSService service;
    std::unique_ptr<StyleList> list = service.parseFile(sheet, &map, nullptr);
    ASSERT_NE(list, nullptr);
    m_reader->model()->getStyleFileCache().emplace(sheet, map);
    m_reader->model()->getStyleFileVectorForRelease().push_back(std::move(list));
    ASSERT_TRUE(parse("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                      "<link rel=\"stylesheet\" type=\"text/css\" href=\"s.css\">"
                      "<style>p.d { margin-left: 3em; }</style></head>"
                      "<body><p>a</p><p id=\"n\" class=\"c\">b</p><p class=d>c</p></body></html>"));
    EXPECT_THAT(m_reader->paragraphTexts(), ElementsAre("a", "b", "c"));
    const std::vector<const TextStyle*> styles = paragraphStyles();
    ASSERT_EQ(styles.size(), 3u);
    EXPECT_EQ(styles[0]->colour(), "");
    EXPECT_EQ(styles[1]->colour(), "#000021");
    ASSERT_NE(styles[2]->getLength(TextStyle::kLengthMarginLeft), nullptr);
    EXPECT_EQ(styles[2]->getLength(TextStyle::kLengthMarginLeft)->value, 3.0);
    Position position;
    ASSERT_TRUE(m_reader->model()->getAddressPosition("ch1.xhtml#n", &position));
    EXPECT_EQ(position.getParagraphIndex(), 1);
}

TEST_F(XHTMLParserTest, MalformedDocumentKeepsWhatWasRead)
{
    EXPECT_TRUE(parse("<html><body><p>a</p><p>b<i>c</p></body></html>"));
    EXPECT_EQ(m_reader->paragraphTexts().front(), "a");
    // The parser's state does not leak into the next document: no open italic, no text outside the body.
    const std::size_t before = m_reader->paragraphs().size();
    ASSERT_TRUE(parseXhtml(*m_parser, m_folder, "ch2.xhtml", "<html><body><p>d</p></body>e</html>"));
    ASSERT_EQ(m_reader->paragraphs().size(), before + 1);
    EXPECT_EQ(m_reader->paragraphs().back().text, "d");
    EXPECT_EQ(m_reader->paragraphs().back().style->fontStyle(), 0);
    EXPECT_EQ(m_parser->getReadState(), XHTMLParser::kReadOutside);
}

// Whatever element came before, each element's start and end take the action its own name calls for: the same
// name again (nested, or an end right after its start), a name that starts like another, other letter cases and
// prefixed names, an element the body's start changes the reading of, and one whose action fails. Reading the same
// document with an element of no action before every tag (which does nothing but come between) gives the same.
TEST_F(XHTMLParserTest, EveryElementTakesTheActionOfItsOwnNameWhateverCameBefore)
{
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"nested alike", "<div><div><p>a<b>b<b>c</b>d</b>e</p></div>f</div><p><i><i>g</i></i>h</p>"},
        {"one name starting another", "<p>a<b>b</b><br/>c<blockquote><p>d</p></blockquote><s>e</s><sub>f</sub>"
                                      "<sup>g</sup><span>h</span><strike>i</strike></p><h1>j</h1><h2>k</h2><hr/>"},
        {"letter cases", "<P>a</P><p>b<B>c</B><b>d</b></p><DIV><Div>e</Div></DIV><Br/><p>f</p>"},
        {"prefixed names", "<p>a<x:b xmlns:x=\"urn:x\">b</x:b><b>c</b></p>"
                           "<svg:p xmlns:svg=\"http://www.w3.org/2000/svg\">d</svg:p><p>e</p>"},
        {"runs of one kind", "<p>a</p><p>b</p><p></p><p>c</p><p><br/><br/></p><ul><li>d</li><li>e</li></ul>"},
        {"tables", "<table><tr><td>a</td><td><table><tr><td>b</td></tr></table></td></tr><tr><td>c</td></tr></table>"},
        {"pictures that fail", "<p><img/><img src=\"\"/><img src=\"none.png\"/>a</p><p><img src=\"x\"/></p><p>b</p>"},
    };
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        const std::string xhtml = xhtmlDocument(body, "<p>head</p><style>p { color: #102030 }</style>");
        // (Inside the root element: a document has one.)
        const std::size_t head = xhtml.find("<head>");
        const std::size_t end = xhtml.rfind("</html>");
        std::string between;
        for (std::size_t at = 0; at < xhtml.size(); ++at) {
            if (xhtml[at] == '<' && at >= head && at < end) {
                between += "<zz/>";
            }
            between += xhtml[at];
        }
        resetReader();
        ASSERT_TRUE(parse(xhtml));
        const std::vector<std::string> direct = readerRecord(*m_reader);
        EXPECT_GE(m_reader->paragraphs().size(), 2u);
        resetReader();
        ASSERT_TRUE(parse(between));
        EXPECT_EQ(readerRecord(*m_reader), direct);
    }
}

} // namespace
