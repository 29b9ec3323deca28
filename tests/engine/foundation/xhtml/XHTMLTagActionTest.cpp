/*
 * Exercises the XHTML tag actions end to end. Each test builds an XHTML document, runs it through
 * a fresh XHTMLParser that feeds a RecordingBookReader, then checks what the reader recorded:
 * paragraphs, runs, images, calls and the book model. A document is parsed either as a plain file
 * in a temporary folder or as a member of a zip book written on the fly, because link targets and
 * image members resolve only inside an archive. SetUp installs the test platform and its capturing
 * logger. Looping tests call resetReader before each case, so every parse starts from an empty
 * reader and model.
 */
#include "engine/foundation/xhtml/XHTMLTagAction.h"

#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/foundation/base/MutexLock.h"
#include "engine/foundation/css/CSSService.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLParser.h"
#include "tests/engine/foundation/xhtml/RecordingBookReader.h"
#include "tests/engine/foundation/zip/ZipTestArchive.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Paragraph = RecordingBookReader::Paragraph;
using TextRun = RecordingBookReader::Run;

// Checks one length of a style by id. The ASSERT_NE leaves only this helper when the length is
// absent, so the calling test goes on and reports the remaining checks too.
void expectLength(const TextStyle& style, int32_t id, double value, int32_t unit)
{
    const TextStyleLength* length = style.getLength(id);
    ASSERT_NE(length, nullptr) << "length " << id;
    EXPECT_DOUBLE_EQ(length->value, value) << "length " << id;
    EXPECT_EQ(length->unit, unit) << "length " << id;
}

// The tag actions, driven through the parser over documents in a plain folder and inside a book archive
// ("book.epub?OEBPS/Text/ch1.xhtml", listed as "Text/ch1.xhtml").
class XHTMLTagActionTest : public ::testing::Test
{
protected:
    // The platform is installed before each test and its logger is cleared, so log checks see only
    // lines from this test.
    void SetUp() override
    {
        m_log = &installEngineTestPlatform();
        m_log->clear();
    }

    // Gives the next parse a new reader, and with it a new book model. Without this, runs, images
    // and links from an earlier case would still be counted.
    void resetReader() { m_reader = std::make_unique<RecordingBookReader>(); }

    // Builds a new parser over the current reader on every call and reads the document as
    // ch1.xhtml in the temporary folder, outside any archive.
    bool parse(const std::string& xhtml)
    {
        m_parser = std::make_unique<XHTMLParser>(m_reader.get(), true, false);
        return parseXhtml(*m_parser, m_folder, "ch1.xhtml", xhtml);
    }

    // Parses `xhtml` as the member OEBPS/Text/ch1.xhtml of a book that also holds OEBPS/Images/a.png.
    bool parseInBook(const std::string& xhtml)
    {
        // The chapter and the image sit under OEBPS, so relative hrefs such as ../Images/a.png
        // resolve to a member that exists.
        ZipTestArchive archive;
        archive.add(zipMember("OEBPS/Text/ch1.xhtml", xhtml, 8));
        archive.add(zipMember("OEBPS/Images/a.png", "not really an image", 0));
        // The counter gives each call a new file name, so a book written by an earlier case in the
        // same test is never overwritten.
        m_bookPath = m_folder.writeFile("book" + std::to_string(m_bookCount++) + ".epub", archive.finish());
        m_parser = std::make_unique<XHTMLParser>(m_reader.get(), true, false);
        // The style stack is cleared before readFile, which here is called directly instead of
        // through parseXhtml.
        m_parser->clearStyleStack();
        // The file names the member after "?". The chapter is listed as Text/ch1.xhtml, and the
        // base is the book path plus "?OEBPS/", which later link and image paths are built
        // against.
        return m_parser->readFile(File(m_bookPath + "?OEBPS/Text/ch1.xhtml"), "Text/ch1.xhtml", m_bookPath + "?OEBPS/",
                                  std::string(), nullptr);
    }

    // Paragraphs that the document opened (not the text before the first one).
    std::vector<Paragraph*> paragraphs()
    {
        // Returned pointers point into the reader's own storage, so they are valid only until the
        // reader is reset.
        std::vector<Paragraph*> result;
        for (Paragraph& paragraph : m_reader->paragraphs()) {
            // Paragraphs of kind -100 are dropped, so index 0 is the first paragraph the document
            // opened.
            if (paragraph.kind != -100) {
                result.push_back(&paragraph);
            }
        }
        return result;
    }

    // Every run of `kind`, over all paragraphs.
    std::vector<TextRun*> runs(int32_t kind)
    {
        // Collects runs in document order across paragraphs, so index i is the i-th run of that
        // kind in the text.
        std::vector<TextRun*> result;
        for (Paragraph& paragraph : m_reader->paragraphs()) {
            for (TextRun& run : paragraph.runs) {
                if (run.kind == kind) {
                    result.push_back(&run);
                }
            }
        }
        return result;
    }

    // Points at the logger owned by the installed platform; this fixture does not own it.
    CapturingLogger* m_log = nullptr;
    TempFolder m_folder;
    std::string m_bookPath;
    int m_bookCount = 0;
    // Created at construction so that tests which never call resetReader can still parse.
    std::unique_ptr<RecordingBookReader> m_reader = std::make_unique<RecordingBookReader>();
    std::unique_ptr<XHTMLParser> m_parser;
};

TEST_F(XHTMLTagActionTest, HeadingsAreBoldAtTheReadersSizesWhereTheBookSetsNone)
{
    // Six headings: h2 gets its size from the book's rule, h6 gets a weight from the book, and h6
    // carries an id that must become an anchor.
    ASSERT_TRUE(
        parse(xhtmlDocument("<h1>a</h1><h2>b<span>c</span></h2><h3>d</h3><h4>e</h4><h5>f</h5><h6 id=\"g\">g</h6>",
                            "<style>h2 { font-size: 3em; } h6 { font-weight: lighter; }</style>")));
    // h2's size is the book's.
    const double sizes[] = {2.0, 3.0, 1.6, 1.4, 1.2, 1.0};
    const std::vector<Paragraph*> headings = paragraphs();
    ASSERT_EQ(headings.size(), 6u);
    for (std::size_t i = 0; i < headings.size(); ++i) {
        SCOPED_TRACE(i);
        // Heading kinds follow the level: h1 is 31 and h6 is 36.
        EXPECT_EQ(headings[i]->kind, static_cast<int32_t>(31 + i));
        // Bold, but where the heading's own rules set a weight (h6's lighter).
        EXPECT_EQ(headings[i]->style->fontWeight(), i == 5 ? TextStyle::kFontWeightRegular : 2);
        // For example, i = 1 (h2) expects 3.0 em from the style element, not the reader's default.
        expectLength(*headings[i]->style, TextStyle::kLengthFontSize, sizes[i], TextStyle::kUnitEm);
    }
    // The span inside h2 takes the heading's size and weight.
    const std::vector<TextRun*> spans = runs(25);
    ASSERT_EQ(spans.size(), 1u);
    expectLength(*spans[0]->style, TextStyle::kLengthFontSize, 3.0, TextStyle::kUnitEm);
    EXPECT_EQ(spans[0]->style->fontWeight(), 2);
    PageAddress page;
    // The id on h6 is registered as an address within ch1.xhtml.
    EXPECT_TRUE(m_reader->model()->getAddressPageIndex("ch1.xhtml#g", &page));
}

TEST_F(XHTMLTagActionTest, BareRuleIsTwoPixelsWithBlackBordersOnGrey)
{
    // The second rule sets a colour, a height and one border width. The checks below show which of
    // these replace the bare rule's defaults.
    ASSERT_TRUE(parse(xhtmlDocument("<hr/><hr style=\"color: red; height: 5px; border-top-width: 3px\"/>")));
    const std::vector<Paragraph*> rules = paragraphs();
    ASSERT_EQ(rules.size(), 2u);
    const TextStyle& bare = *rules[0]->style;
    EXPECT_EQ(rules[0]->kind, 75);
    // The bare rule's font size equals its height, both 2 px.
    expectLength(bare, TextStyle::kLengthHeight, 2.0, TextStyle::kUnitPx);
    expectLength(bare, TextStyle::kLengthFontSize, 2.0, TextStyle::kUnitPx);
    // The loop relies on the four border-width ids lying contiguously from left to bottom.
    for (int32_t id = TextStyle::kLengthBorderLeftWidth; id <= TextStyle::kLengthBorderBottomWidth; ++id) {
        expectLength(bare, id, 1.0, TextStyle::kUnitPx);
    }
    for (const TextStyle::BorderSide side : {TextStyle::BorderSide::Left, TextStyle::BorderSide::Top,
                                             TextStyle::BorderSide::Right, TextStyle::BorderSide::Bottom}) {
        EXPECT_EQ(bare.borderStyle(side), 4);
        EXPECT_EQ(bare.borderColour(side), "#000000");
    }
    EXPECT_EQ(bare.backgroundColour(), "grey");

    const TextStyle& styled = *rules[1]->style;
    expectLength(styled, TextStyle::kLengthHeight, 5.0, TextStyle::kUnitPx);
    expectLength(styled, TextStyle::kLengthFontSize, 5.0, TextStyle::kUnitPx);
    expectLength(styled, TextStyle::kLengthBorderTopWidth, 3.0, TextStyle::kUnitPx);
    // The colour named on the rule shows up as its background, normalised from red to #ff0000.
    EXPECT_EQ(styled.backgroundColour(), "#ff0000");
}

TEST_F(XHTMLTagActionTest, CaptionIsCentredUnlessAligned)
{
    // The second caption asks for right alignment, so it must override the caption's default.
    ASSERT_TRUE(parse(xhtmlDocument("<caption>a</caption><caption style=\"text-align: right\">b</caption>")));
    const std::vector<Paragraph*> captions = paragraphs();
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0]->kind, 84);
    // textAlign is 3 for a caption by default and 2 when the style asks for right.
    EXPECT_EQ(captions[0]->style->textAlign(), 3);
    EXPECT_EQ(captions[1]->style->textAlign(), 2);
}

TEST_F(XHTMLTagActionTest, InlineElementsAreRunsOfTheirKind)
{
    struct Case
    {
        const char* element;
        int32_t kind;
    };
    // code, tt, kbd and font all share kind 21. strong and b, and likewise em and i, get different
    // kinds.
    const Case cases[] = {{"span", 25}, {"strike", 16}, {"code", 21}, {"tt", 21},   {"kbd", 21}, {"strong", 18},
                          {"b", 28},    {"i", 27},      {"em", 17},   {"font", 21}, {"sup", 19}, {"sub", 20}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.element);
        resetReader();
        const std::string element = test.element;
        // Text on both sides of the element checks that the run holds only the element's text,
        // while the paragraph text stays whole.
        ASSERT_TRUE(parse(xhtmlDocument("<p>a<" + element + ">b</" + element + ">c</p>")));
        const std::vector<TextRun*> found = runs(test.kind);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->text, "b");
        // ended shows the run was closed at the element's end tag.
        EXPECT_TRUE(found[0]->ended);
        EXPECT_EQ(m_reader->paragraphTexts().back(), "abc");
    }
}

TEST_F(XHTMLTagActionTest, LineBreakIsAnEmptyRun)
{
    // br yields a run of kind 8 with no text that is closed at once.
    ASSERT_TRUE(parse(xhtmlDocument("<p>a<br/>b</p>")));
    const std::vector<TextRun*> breaks = runs(8);
    ASSERT_EQ(breaks.size(), 1u);
    EXPECT_EQ(breaks[0]->text, "");
    EXPECT_TRUE(breaks[0]->ended);
}

TEST_F(XHTMLTagActionTest, BoldAndItalicReachWhatTheyHold)
{
    // Each span sits inside b or em, so the bold weight and italic style must pass down to child
    // runs.
    ASSERT_TRUE(parse(xhtmlDocument("<p><b>a<span>b</span></b><em><span>c</span></em></p>")));
    const std::vector<TextRun*> spans = runs(25);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0]->style->fontWeight(), 2);
    EXPECT_EQ(spans[1]->style->fontStyle(), 1);
    // Weight 0 under em shows that italic adds no boldness.
    EXPECT_EQ(spans[1]->style->fontWeight(), 0);
}

TEST_F(XHTMLTagActionTest, SupAndSubAreSmallerAndShifted)
{
    // The first sup asks for 2em and the second asks for middle alignment. Both sups and the sub
    // still end at 0.7 em.
    ASSERT_TRUE(parse(xhtmlDocument("<p>a<sup style=\"font-size: 2em\">1</sup><sub>2</sub>"
                                    "<sup style=\"vertical-align: middle\">3</sup></p>")));
    const std::vector<TextRun*> sups = runs(19);
    const std::vector<TextRun*> subs = runs(20);
    ASSERT_EQ(sups.size(), 2u);
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(sups[0]->style->verticalAlign(), 3);
    EXPECT_EQ(subs[0]->style->verticalAlign(), 2);
    // vertical-align middle from the style gives 6 instead of the superscript's 3.
    EXPECT_EQ(sups[1]->style->verticalAlign(), 6);
    for (const TextRun* run : {sups[0], subs[0], sups[1]}) {
        // The size is compared with 0.7f widened to double. The value is stored at float
        // precision, so a plain 0.7 would fail EXPECT_DOUBLE_EQ.
        expectLength(*run->style, TextStyle::kLengthFontSize, static_cast<double>(0.7f), TextStyle::kUnitEm);
    }
}

TEST_F(XHTMLTagActionTest, FontElementSizesColourAndFace)
{
    struct Case
    {
        const char* attributes;
        double size;
        const char* colour;
        const char* face;
    };
    // Sizes 1 to 7 map to 0.7, 0.8, 0.9, 1.0, 1.3, 1.5 and 1.8 em. An out-of-range size (9 or 0)
    // or a non-number ("x") gives 1.0 em. Empty color and face set nothing, and an inline
    // font-size still applies.
    const Case cases[] = {
        {"size=\"1\"", 0.7, "", ""},
        {"size=\"2\"", 0.8, "", ""},
        {"size=\"3\"", 0.9, "", ""},
        {"size=\"4\"", 1.0, "", ""},
        {"size=\"5\"", 1.3, "", ""},
        {"size=\"6\"", 1.5, "", ""},
        {"size=\"7\"", 1.8, "", ""},
        {"size=\"9\"", 1.0, "", ""},
        {"size=\"x\"", 1.0, "", ""},
        {"size=\"0\" color=\"red\" face=\"Serif\"", 1.0, "red", "Serif"},
        {"color=\"\" face=\"\" style=\"font-size: 2em\"", 2.0, "", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.attributes);
        resetReader();
        ASSERT_TRUE(parse(xhtmlDocument(std::string("<p><font ") + test.attributes + ">x</font></p>")));
        const std::vector<TextRun*> fonts = runs(21);
        ASSERT_EQ(fonts.size(), 1u);
        expectLength(*fonts[0]->style, TextStyle::kLengthFontSize, test.size, TextStyle::kUnitEm);
        EXPECT_EQ(fonts[0]->style->colour(), test.colour);
        EXPECT_EQ(fonts[0]->style->fontFamily(), test.face);
    }
}

TEST_F(XHTMLTagActionTest, LinksCarryBlockNumberTypeAndTarget)
{
    struct Case
    {
        const char* href;
        int32_t type;
        const char* target; // null: not checked
    };
    // All nine links go into one document, so link number i matches case i. Types 15 and 37
    // separate targets inside the book from external URLs. The upper-case "HTTP" scheme gets 15,
    // so the scheme check is case-sensitive.
    const Case cases[] = {
        {"#note1", 15, "OEBPS/Text/ch1.xhtml#note1"},
        {"ch2.xhtml", 15, "OEBPS/Text/ch2.xhtml"},
        {"ch2.xhtml#a%20b", 15, "OEBPS/Text/ch2.xhtml#a b"},
        {"Text/ch3.xhtml#x", 15, "OEBPS/Text/ch3.xhtml#x"},
        {"../Text/ch4.xhtml", 15, "OEBPS/Text/ch4.xhtml"},
        {"../Images/a.png", 15, "OEBPS/Images/a.png"},
        {"http://example.com/p?q=1", 37, "http://example.com/p?q=1"},
        {"HTTP://example.com/p", 15, nullptr},
        {"mailto:someone@example.com", 37, "mailto:someone@example.com"},
    };
    std::string body;
    for (const Case& test : cases) {
        body += std::string("<p><a href=\"") + test.href + "\">x</a></p>";
    }
    ASSERT_TRUE(parseInBook(xhtmlDocument(body)));
    const std::vector<TextRun*> links = runs(53);
    ASSERT_EQ(links.size(), std::size(cases));
    for (std::size_t i = 0; i < links.size(); ++i) {
        SCOPED_TRACE(cases[i].href);
        const auto number = static_cast<int32_t>(i);
        // Key 2 carries the link's number and key 3 its type. For example, the mailto case is the
        // ninth link, so it expects {2, 8} and {3, 37}.
        EXPECT_EQ(links[i]->attributes, (std::map<int32_t, int32_t> {{1, 0}, {2, number}, {3, cases[i].type}}));
        EXPECT_EQ(links[i]->text, "x");
        EXPECT_TRUE(links[i]->ended);
        EXPECT_EQ(links[i]->style->colour(), "#034fcd");
        if (cases[i].target != nullptr) {
            // Targets are resolved against the chapter's folder OEBPS/Text and percent-decoded:
            // "ch2.xhtml#a%20b" becomes "OEBPS/Text/ch2.xhtml#a b", and "#note1" points back into
            // ch1.xhtml.
            EXPECT_EQ(m_reader->model()->getHyperlinkAddress(0, number), cases[i].target);
        }
    }
    // The reader's link counter equals the number of links, so each a with an href took one
    // number.
    EXPECT_EQ(m_reader->getLinkCounter(), static_cast<int32_t>(std::size(cases)));
}

TEST_F(XHTMLTagActionTest, LinkWithoutHrefIsPlainTextWithAnAnchor)
{
    ASSERT_TRUE(
        parse(xhtmlDocument("<p>a<a id=\"top\">b</a><a href=\"x.xhtml\" style=\"color: green\">c<a>d</a></a>e</p>")));
    const std::vector<TextRun*> links = runs(53);
    ASSERT_EQ(links.size(), 1u);
    // "c" and "d" form one run, so the inner a neither split the link nor opened one of its own.
    EXPECT_EQ(links[0]->text, "cd");
    EXPECT_TRUE(links[0]->ended); // the nested a without href does not take the outer one's end
    // The link's style colour replaces the default link colour and is normalised from green to
    // #008000.
    EXPECT_EQ(links[0]->style->colour(), "#008000");
    EXPECT_EQ(m_reader->paragraphTexts().back(), "abcde");
    PageAddress page;
    EXPECT_TRUE(m_reader->model()->getAddressPageIndex("ch1.xhtml#top", &page));
}

TEST_F(XHTMLTagActionTest, ImagesAreSizedByAttributesAndCss)
{
    struct Case
    {
        const char* element;
        double width;
        double height; // -1: no height
        int32_t widthUnit = TextStyle::kUnitPx;
    };
    // Width 5 comes out as 20 px. With one side auto, the other side's value is used for both (100
    // and 100, 30 and 30). A CSS width beats the width attribute (40 over 60). "a%2Epng" is
    // percent-decoded to a.png. Example: viewBox "10,10,300,200" with width 50% gives 0.5 × 300 =
    // 150.
    const Case cases[] = {
        {"<img src=\"../Images/a.png\" width=\"5\"/>", 20.0, -1},
        {"<img src=\"../Images/a.png\" width=\"50\" height=\"8\"/>", 50.0, 8.0},
        {"<img src=\"../Images/a.png\" style=\"width: auto\" height=\"100\"/>", 100.0, 100.0},
        {"<img src=\"../Images/a.png\" style=\"width: 30px; height: auto\"/>", 30.0, 30.0},
        {"<img src=\"../Images/a.png\" style=\"width: 40px\" width=\"60\"/>", 40.0, -1},
        {"<image xlink:href=\"../Images/a.png\" width=\"70\"/>", 70.0, -1},
        {"<img src=\"../Images/a%2Epng\" width=\"80\"/>", 80.0, -1},
        // In a drawing, a share of a side is a share of its view box's side (and of nothing else).
        {"<svg viewBox=\"0 0 600 800\"><image xlink:href=\"../Images/a.png\" width=\"100%\" height=\"50%\"/></svg>",
         600.0, 400.0},
        {"<svg viewBox=\"10,10,300,200\"><g><image xlink:href=\"../Images/a.png\" width=\"50%\"/></g></svg>", 150.0,
         -1},
        // (A drawing inside it that gives no size fills it.)
        {"<svg viewBox=\"0 0 600 800\"><svg><image xlink:href=\"../Images/a.png\" width=\"100%\"/></svg></svg>", 600.0,
         -1},
        // An HTML picture (img) is none of a drawing's, also where a malformed chapter leaves the drawing open
        // (read leniently from the "&" on), so it keeps its share of the page.
        {"<svg viewBox=\"0 0 10 10\"><img src=\"../Images/a.png\" width=\"50%\"/>", 50.0, -1, TextStyle::kUnitPercent},
        {"& <svg viewBox=\"0 0 10 10\"><img src=\"../Images/a.png\" width=\"50%\"/>", 50.0, -1,
         TextStyle::kUnitPercent},
        {"& <svg viewBox=\"0 0 300 200\"><image xlink:href=\"../Images/a.png\" width=\"50%\"/></svg>", 150.0, -1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.element);
        resetReader();
        ASSERT_TRUE(parseInBook(xhtmlDocument(std::string("<p>x") + test.element + "</p>")));
        ASSERT_EQ(m_reader->images().size(), 1u);
        const RecordingBookReader::Image& image = m_reader->images()[0];
        // The image is recorded as the book file plus a member path, resolved from ../Images
        // against OEBPS/Text.
        EXPECT_EQ(image.archivePath, m_bookPath);
        EXPECT_EQ(image.memberPath, "OEBPS/Images/a.png");
        expectLength(*image.style, TextStyle::kLengthWidth, test.width, test.widthUnit);
        // A negative height in the case means no height length may be set.
        if (test.height >= 0) {
            expectLength(*image.style, TextStyle::kLengthHeight, test.height, TextStyle::kUnitPx);
        } else {
            EXPECT_EQ(image.style->getLength(TextStyle::kLengthHeight), nullptr);
        }
        // Inside an open paragraph the image opens none of its own.
        EXPECT_THAT(m_reader->callsStartingWith("beginParagraph"), ElementsAre("beginParagraph 51"));
    }
}

// A drawing's picture named by href (or by XLink's href) is shown, sized in the drawing's view box or, without one,
// in the drawing's own width and height in pixels.
TEST_F(XHTMLTagActionTest, DrawingPicturesAreNamedByHrefAndSizedInTheDrawingsBox)
{
    struct Case
    {
        const char* drawing;
        double width;
        double height;
        int32_t unit = TextStyle::kUnitPx;
    };
    // Case six traces the stretch: viewBox 100×100 over 300×600 scales evenly by min(3, 6) = 3, so
    // width 100 gives 300 and height 50% of 100 gives 150. With preserveAspectRatio none the y
    // scale is 6, so the height is 300. In the nested case the outer scale is 0.5. The inner
    // drawing is 50% of 1200 = 600 wide by 400, so its 10×10 box scales by 40: width 10 × 40 × 0.5
    // = 200, height 5 × 40 × 0.5 = 100.
    const Case cases[] = {
        {"<svg viewBox=\"0 0 600 800\"><image href=\"../Images/a.png\" width=\"100%\" height=\"50%\"/></svg>", 600.0,
         400.0},
        {"<svg width=\"600\" height=\"800\"><image width=\"600\" height=\"800\" href=\"../Images/a.png\"/></svg>",
         600.0, 800.0},
        {"<svg width=\" 300px\" height=\"200\"><image width=\"100%\" height=\"50%\" "
         "xlink:href=\"../Images/a.png\"/></svg>",
         300.0, 100.0},
        // (A share of a side the drawing does not give in pixels stays a share of the page's.)
        {"<svg width=\"600\" height=\"80%\"><image width=\"100%\" height=\"100%\" href=\"../Images/a.png\"/></svg>",
         100.0, 100.0, TextStyle::kUnitPercent},
        // A view box is stretched over the drawing's width and height in pixels, evenly unless asked otherwise.
        {"<svg viewBox=\"0 0 1200 1600\" width=\"600\" height=\"800\"><image width=\"1200\" height=\"100%\" "
         "href=\"../Images/a.png\"/></svg>",
         600.0, 800.0},
        {"<svg viewBox=\"0 0 100 100\" width=\"300px\" height=\"600\"><image width=\"100\" height=\"50%\" "
         "href=\"../Images/a.png\"/></svg>",
         300.0, 150.0},
        {"<svg viewBox=\"0 0 100 100\" width=\"300\" height=\"600\" preserveAspectRatio=\"none\"><image "
         "width=\"100\" height=\"50%\" href=\"../Images/a.png\"/></svg>",
         300.0, 300.0},
        {"<svg viewBox=\"0 0 50 100\" width=\"25\"><image width=\"100%\" height=\"100%\" href=\"../Images/a.png\"/>"
         "</svg>",
         25.0, 50.0},
        // A drawing inside another: its size in the outer one's units, its shares of the outer one's box.
        {"<svg viewBox=\"0 0 1200 1600\" width=\"600\" height=\"800\"><svg viewBox=\"0 0 10 10\" width=\"50%\" "
         "height=\"400\"><image width=\"10\" height=\"50%\" href=\"../Images/a.png\"/></svg></svg>",
         200.0, 100.0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.drawing);
        resetReader();
        // The drawing sits in a div, not a p, so the image's paragraph comes from the drawing, not
        // from an open p.
        ASSERT_TRUE(parseInBook(xhtmlDocument(std::string("<div>") + test.drawing + "</div>")));
        ASSERT_EQ(m_reader->images().size(), 1u);
        EXPECT_EQ(m_reader->images()[0].memberPath, "OEBPS/Images/a.png");
        expectLength(*m_reader->images()[0].style, TextStyle::kLengthWidth, test.width, test.unit);
        // Width and height share one unit per case, so the percent case expects both to stay
        // percent.
        expectLength(*m_reader->images()[0].style, TextStyle::kLengthHeight, test.height, test.unit);
    }
}

TEST_F(XHTMLTagActionTest, ImageOutsideAParagraphOpensOne)
{
    ASSERT_TRUE(parseInBook(xhtmlDocument("<img src=\"../Images/a.png\"/>")));
    // With no paragraph open, the image opens one of kind 10 and starts text type 10 before it is
    // added.
    EXPECT_THAT(m_reader->callsStartingWith("beginParagraph"), ElementsAre("beginParagraph 10"));
    EXPECT_THAT(m_reader->callsStartingWith("startTextType"), ElementsAre("startTextType 10"));
    ASSERT_EQ(m_reader->images().size(), 1u);
}

// An img left open (HTML style) in a document that is therefore not well-formed is shown, and the text after it
// is kept.
TEST_F(XHTMLTagActionTest, AnUnclosedImageIsShownAndTheTextAfterItKept)
{
    // The img is never closed, so the document is not well-formed. The parse must still succeed,
    // keep the image and reach the last paragraph.
    ASSERT_TRUE(parseInBook(xhtmlDocument("<p>x<img src=\"../Images/a.png\" width=\"50\">y</p><p>z</p>")));
    ASSERT_EQ(m_reader->images().size(), 1u);
    EXPECT_EQ(m_reader->images()[0].memberPath, "OEBPS/Images/a.png");
    EXPECT_EQ(m_reader->paragraphTexts().back(), "z");
}

// A drawing's view box reads alike whatever the process's locale: the reader runs in the user's, whose decimal
// separator may be a comma.
TEST_F(XHTMLTagActionTest, AViewBoxReadsAlikeInAnyLocale)
{
    // Restores the previous LC_NUMERIC on scope exit, including after GTEST_SKIP or a failed
    // assertion, so later tests run in the original locale.
    struct LocaleGuard
    {
        std::string previous = std::setlocale(LC_NUMERIC, nullptr);
        ~LocaleGuard() { std::setlocale(LC_NUMERIC, previous.c_str()); }
    } guard;
    const char* chosen = nullptr;
    // Tries a few locales that use a decimal comma and takes the first one installed. If none is
    // installed, the test is skipped rather than failed.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8", "pt_BR.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            chosen = name;
            break;
        }
    }
    if (chosen == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma here";
    }
    // The view box mixes commas as separators with dots as decimals and a leading plus. Width 100%
    // gives 300.5, and height 50% of 200.5 gives 100.25.
    ASSERT_TRUE(parseInBook(xhtmlDocument("<p>x<svg viewBox=\"0,0,300.5,+200.5\"><image xlink:href=\"../Images/a.png\" "
                                          "width=\"100%\" height=\"50%\"/></svg></p>")));
    ASSERT_EQ(m_reader->images().size(), 1u);
    expectLength(*m_reader->images()[0].style, TextStyle::kLengthWidth, 300.5, TextStyle::kUnitPx);
    expectLength(*m_reader->images()[0].style, TextStyle::kLengthHeight, 100.25, TextStyle::kUnitPx);
}

TEST_F(XHTMLTagActionTest, ImagesThatAreMissingOrOutsideAnArchiveAreDropped)
{
    // One img names a missing member and the other has no src, so neither is recorded.
    ASSERT_TRUE(parseInBook(xhtmlDocument("<p><img src=\"../Images/missing.png\"/><img alt=\"no source\"/></p>")));
    EXPECT_THAT(m_reader->images(), IsEmpty());

    resetReader();
    m_folder.writeFile("a.png", "bytes");
    // The logger is cleared after the archive parse, so the count below covers only the parse in
    // the plain folder.
    m_log->clear();
    // a.png exists on disk, but the chapter is not inside an archive, so the image is dropped and
    // exactly one line is logged under the image action's tag.
    ASSERT_TRUE(parse(xhtmlDocument("<p><img src=\"a.png\"/></p>")));
    EXPECT_THAT(m_reader->images(), IsEmpty());
    const std::vector<LogLine> lines = m_log->linesWithTag("XHTMLTagImageAction");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "index < 0");
}

TEST_F(XHTMLTagActionTest, BodyStyleCompletesThePageStyle)
{
    TextStyle preset;
    preset.setColour("#010101");
    // The page style already has a colour before parsing, so body's colour must not replace it.
    m_reader->model()->mergePageStyle(0, preset);
    const std::shared_ptr<const TextStyle> before = m_reader->model()->getPageStyle(0);
    ASSERT_TRUE(parse(xhtmlDocument("<p>x</p>", "<style>body { color: #020202; text-align: center; }</style>")));
    const std::shared_ptr<const TextStyle> page = m_reader->model()->getPageStyle(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->colour(), "#010101");
    // The body's text-align fills a field the page style lacked.
    EXPECT_EQ(page->textAlign(), 3);
    // The style published before stays as it was: a reader may still hold it.
    EXPECT_EQ(before->textAlign(), 0);
}

TEST_F(XHTMLTagActionTest, StyleElementsAddStyleMaps)
{
    struct Case
    {
        const char* name;
        std::string document;
        std::size_t maps;
        std::vector<std::string> texts;
    };
    // An empty style element adds no map, each non-empty one adds one, and a style element inside
    // the body leaves the paragraphs around it intact.
    const Case cases[] = {
        {"empty style element", xhtmlDocument("<p>a</p>", "<style></style>"), 0, {"a"}},
        {"two style elements", xhtmlDocument("<p>a</p>", "<style>p{}</style><style>b{}</style>"), 2, {"a"}},
        {"style element in the body", xhtmlDocument("<p>a</p><style>p { color: red; }</style><p>b</p>"), 1, {"a", "b"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        resetReader();
        ASSERT_TRUE(parse(test.document));
        EXPECT_EQ(m_parser->getStyleElementMaps().size(), test.maps);
        std::vector<std::string> texts;
        for (const Paragraph* paragraph : paragraphs()) {
            texts.push_back(paragraph->text);
        }
        EXPECT_EQ(texts, test.texts);
    }
}

TEST_F(XHTMLTagActionTest, FontFacesOfStyleElementsReachTheBookAndTheClient)
{
    // The font-face URL is relative to the chapter, so ../Fonts resolves to OEBPS/Fonts inside the
    // book.
    ASSERT_TRUE(parseInBook(xhtmlDocument(
        "<p>a</p>", "<style>@font-face { font-family: \"Book Face\"; src: url('../Fonts/face.ttf'); }</style>")));
    BookModel& model = *m_reader->model();
    // The font maps are read under the model's font mutex.
    MutexLock lock(model.getFontMutex());
    // The family is stored in lower case and its source as the book path plus the member path.
    EXPECT_EQ(model.getFontFaceMap(), (FontFaceMap {{"book face", m_bookPath + "?OEBPS/Fonts/face.ttf"}}));
    EXPECT_EQ(model.getRegisteredFontMap().at("book face"), "Registered book face");
    EXPECT_EQ(m_reader->fontLoads(), 1);
}

TEST_F(XHTMLTagActionTest, LinkedStyleSheetsAreTakenFromTheBookCache)
{
    // The sheet is parsed once into a style map. Each case places that map in the book's style
    // file cache under the sheet's path.
    const std::string sheet = m_folder.writeFile("style.css", "p { color: #123456; }");
    StyleMap map;
    CSSService service;
    std::unique_ptr<StyleList> list = service.parseFile(sheet, &map, nullptr);
    ASSERT_NE(list, nullptr);

    struct Case
    {
        const char* link;
        const char* colour;
    };
    // rel and type match regardless of case. An alternate rel, a non-CSS type or a sheet missing
    // from the cache leaves the paragraph without a colour.
    const Case cases[] = {
        {"<link rel=\"STYLESHEET\" type=\"TEXT/CSS\" href=\"style.css\"/>", "#123456"},
        {"<link rel=\"stylesheet\" href=\"style.css\"/>", "#123456"},
        {"<link rel=\"alternate\" href=\"style.css\"/>", ""},
        {"<link rel=\"stylesheet\" type=\"text/xsl\" href=\"style.css\"/>", ""},
        {"<link rel=\"stylesheet\" href=\"other.css\"/>", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.link);
        resetReader();
        // resetReader gives a new model with an empty cache, so the entry is added again on every
        // pass.
        m_reader->model()->getStyleFileCache().emplace(sheet, map);
        ASSERT_TRUE(parse(xhtmlDocument("<p>a</p>", test.link)));
        ASSERT_EQ(paragraphs().size(), 1u);
        EXPECT_EQ(paragraphs()[0]->style->colour(), test.colour);
    }
}

} // namespace
