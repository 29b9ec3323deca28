/*
 * Exercises the CSS service: resolveRelativePath joins a base with an href, and parseString and
 * parseFile turn a sheet into a list of styles, a StyleMap from selector to style and a
 * FontFaceMap from lowercased family name to resolved font file. A base is either an archive path,
 * a "?" and a member folder, or a plain folder on disk; relative addresses in url() are resolved
 * against it and never climb above its root. Each test gets a fresh service made after the test
 * platform, so log lines can be checked against the capturing logger.
 */
#include "engine/foundation/css/CSSService.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/foundation/text/TextStyle.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

// SetUp clears the log before the service exists, so a test sees only lines logged during its own
// calls; the fixture never deletes the logger it points at.
class CSSServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_log = &installEngineTestPlatform();
        m_log->clear();
        // Made after the test platform is installed, so that it logs to the capturing logger.
        m_serviceObject = std::make_unique<CSSService>();
    }

    CapturingLogger* m_log = nullptr;
    std::unique_ptr<CSSService> m_serviceObject;
    // Dereferences without a check, so it is only usable once SetUp has made the service.
    CSSService& service() { return *m_serviceObject; }
};

// Everything up to and including "?" is the archive root; each ".." removes one member folder and
// any further step is dropped. For "book.epub?OEBPS/Text/" and "../../x.png", the first ".."
// removes "Text", the second removes "OEBPS", giving "book.epub?x.png". A leading "/" or "./" is
// not special and is simply appended.
TEST_F(CSSServiceTest, ResolveRelativePathStaysInsideTheArchiveOrFolder)
{
    struct Case
    {
        const char* base;
        const char* href;
        const char* path;
    };
    // Without a "?" the whole base is the root, so "/t/book/Text/" plus "../Images/a.png" stays
    // under "/t/book/Text/", and an empty base gives a path with no prefix at all.
    const Case cases[] = {
        {"book.epub?OEBPS/Text/", "../Images/a.png", "book.epub?OEBPS/Images/a.png"},
        {"book.epub?OEBPS/Text/", "img/a.png", "book.epub?OEBPS/Text/img/a.png"},
        {"book.epub?OEBPS/Text/", "OEBPS/Text/b.xhtml", "book.epub?OEBPS/Text/b.xhtml"},
        {"book.epub?OEBPS/Text/", "ch2.xhtml#n1", "book.epub?OEBPS/Text/ch2.xhtml#n1"},
        {"book.epub?OEBPS/Text/", "../../x.png", "book.epub?x.png"},
        // Never above the archive root, however many steps.
        {"book.epub?OEBPS/Text/", "../../../../etc/passwd", "book.epub?etc/passwd"},
        {"book.epub?OEBPS/Text/", "a/../../../b", "book.epub?b"},
        {"book.epub?", "../x.png", "book.epub?x.png"},
        {"/home/u/book.epub?OEBPS/", "../../../x.png", "/home/u/book.epub?x.png"},
        // An escaped ".." is only a name here: callers decode first (see the font test for the decoded form).
        {"book.epub?OEBPS/Text/", "%2e%2e/%2e%2e/x.png", "book.epub?OEBPS/Text/%2e%2e/%2e%2e/x.png"},
        {"book.epub?OEBPS/Text/", "/abs.png", "book.epub?OEBPS/Text//abs.png"},
        {"book.epub?OEBPS/Text/", "./a.png", "book.epub?OEBPS/Text/./a.png"},
        {"book.epub?OEBPS/Text/", "", "book.epub?OEBPS/Text/"},
        // A plain folder on disk (TXT chapters and their style sheet) is the root itself: nothing above it.
        {"/cache/book/", "../../../etc/passwd", "/cache/book/etc/passwd"},
        {"/cache/book/", "Txt.css", "/cache/book/Txt.css"},
        {"/cache/book/", "sub/../x", "/cache/book/x"},
        {"/t/book/Text/", "../Images/a.png", "/t/book/Text/Images/a.png"},
        {"/t/", "/x", "/t/x"},
        {"", "../../x", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.href);
        EXPECT_EQ(resolveRelativePath(c.base, c.href), c.path);
    }
    // A long run of dots is walked in one pass.
    const std::string dots(200000, '.');
    // The expected result shows that a segment made only of dots climbs all the way to the archive
    // root, as a long chain of ".." would.
    EXPECT_EQ(resolveRelativePath("book.epub?OEBPS/Text/", dots + "/x"), "book.epub?x");
}

// Every case gets " p{color:red}" appended so the sheet always has a rule and parseString returns
// a list even when no font entry is made. Families are unquoted and lowercased ("A" becomes "a"),
// the first usable url() is resolved against "book.epub?OEBPS/Styles/", fragments and queries are
// cut, escapes are decoded, and local(), http:, file:, data:, unclosed and empty sources yield no
// entry.
TEST_F(CSSServiceTest, ParseStringResolvesFontsAndImagesAgainstTheDocumentFolder)
{
    struct Case
    {
        const char* name;
        std::string css;
        std::string family;
        std::string fontPath; // empty: no font entry
    };
    const Case cases[] = {
        {"single quotes, parent folder", "@font-face{font-family:A;src:url('../Fonts/a.ttf')}", "a",
         "book.epub?OEBPS/Fonts/a.ttf"},
        {"same folder", "@font-face{font-family:'A';src:url('a.ttf')}", "a", "book.epub?OEBPS/Styles/a.ttf"},
        {"double quotes", "@font-face{font-family:A;src:url(\"a.ttf\")}", "a", "book.epub?OEBPS/Styles/a.ttf"},
        {"no quotes", "@font-face{font-family:A;src:url(a.ttf)}", "a", "book.epub?OEBPS/Styles/a.ttf"},
        {"blanks inside the parentheses", "@font-face{font-family:A;src: URL( \"a.ttf\"\n) }", "a",
         "book.epub?OEBPS/Styles/a.ttf"},
        {"blanks around an unquoted address", "@font-face{font-family:A;src:url(  ../a.ttf  )}", "a",
         "book.epub?OEBPS/a.ttf"},
        {"escaped quote", "@font-face{font-family:A;src:url('it\\'s.ttf')}", "a", "book.epub?OEBPS/Styles/it's.ttf"},
        {"escaped double quote", "@font-face{font-family:A;src:url(\"a\\\"b.ttf\")}", "a",
         "book.epub?OEBPS/Styles/a\"b.ttf"},
        {"hex escape and its blank", "@font-face{font-family:A;src:url(My\\20 Font.ttf)}", "a",
         "book.epub?OEBPS/Styles/My Font.ttf"},
        {"quoted format hint", "@font-face{font-family:A;src:url('a.otf') format('opentype')}", "a",
         "book.epub?OEBPS/Styles/a.otf"},
        {"fragment dropped", "@font-face{font-family:A;src:url(a.svg#Face) format(\"svg\")}", "a",
         "book.epub?OEBPS/Styles/a.svg"},
        {"query dropped", "@font-face{font-family:A;src:url(\"a.eot?#iefix\") format(\"embedded-opentype\")}", "a",
         "book.epub?OEBPS/Styles/a.eot"},
        {"local source passed over", "@font-face{font-family:A;src:local('A, Bold'), url(a.ttf) format(\"truetype\")}",
         "a", "book.epub?OEBPS/Styles/a.ttf"},
        // None of the candidates is in this (missing) book: the first is taken.
        {"several sources, none there",
         "@font-face{font-family:A;src:url(a.woff2) format(\"woff2\", \"x\"), url(a.ttf)}", "a",
         "book.epub?OEBPS/Styles/a.woff2"},
        {"other scheme passed over", "@font-face{font-family:A;src:url(http://host/a.ttf), url('b.ttf')}", "a",
         "book.epub?OEBPS/Styles/b.ttf"},
        {"http only names no file", "@font-face{font-family:A;src:url(\"http://host/a.ttf\")}", "", ""},
        {"file scheme names no file", "@font-face{font-family:A;src:url(file:///etc/passwd)}", "", ""},
        {"escaped scheme names no file", "@font-face{font-family:A;src:url(file%3A%2F%2F%2Fetc%2Fpasswd)}", "", ""},
        {"data names no file", "@font-face{font-family:A;src:url(data:font/ttf,AAEAAA)}", "", ""},
        {"data with a semicolon passed over",
         "@font-face{font-family:A;src:url(data:font/woff2;base64,d09GMgAB) "
         "format('woff2'), url(a.ttf) format('truetype')}",
         "a", "book.epub?OEBPS/Styles/a.ttf"},
        {"quoted data with semicolons passed over",
         "@font-face{src:url(\"data:font/woff;charset=utf-8;base64,AA\"), "
         "url(a.ttf);font-family:A}",
         "a", "book.epub?OEBPS/Styles/a.ttf"},
        {"unclosed url names no file", "@font-face{font-family:A;src:url(a.ttf}", "", ""},
        {"empty url names no file", "@font-face{font-family:A;src:url(\"\")}", "", ""},
        // An absolute path or parent steps stay inside the archive.
        {"absolute path", "@font-face{font-family:A;src:url(/etc/passwd)}", "a", "book.epub?OEBPS/Styles//etc/passwd"},
        {"parent steps stop at the archive root", "@font-face{font-family:A;src:url(\"../../../../etc/passwd\")}", "a",
         "book.epub?etc/passwd"},
        {"escapes decoded", "@font-face{font-family:A;src:url('My%20Font.ttf')}", "a",
         "book.epub?OEBPS/Styles/My Font.ttf"},
        {"escaped parent steps stop at the archive root",
         "@font-face{font-family:A;src:url('%2e%2e/%2e%2e/%2e%2e/%2e%2e/f.ttf')}", "a", "book.epub?f.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StyleMap styles;
        FontFaceMap fonts;
        ASSERT_NE(service().parseString(c.css + " p{color:red}", "book.epub?OEBPS/Styles/", &styles, &fonts), nullptr);
        // An empty expected path stands for "no font entry", which also covers a family whose only
        // source was passed over.
        if (c.fontPath.empty()) {
            EXPECT_TRUE(fonts.empty());
        } else {
            ASSERT_EQ(fonts.size(), 1u);
            // With exactly one entry, begin() is that entry: its key is the normalised family and
            // its value the resolved file.
            EXPECT_EQ(fonts.begin()->first, c.family);
            EXPECT_EQ(fonts.begin()->second, c.fontPath);
        }
    }

    // A background image is resolved once per style, even when the style is filed under several selectors.
    StyleMap styles;
    // Pre-filled with family "a", so the later @font-face for the same family has to leave this
    // file in place.
    FontFaceMap fonts {{"a", "book.epub?first.ttf"}};
    m_log->clear();
    // "h1, h2" is one rule, hence one entry in the list, even though the style map gets two keys.
    const std::unique_ptr<StyleList> list = service().parseString("h1, h2 {background-image: url(../Images/bg.png)} "
                                                                  "@font-face{font-family:A;src:url('a.ttf')}",
                                                                  "book.epub?OEBPS/Styles/", &styles, &fonts);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1u);
    // Both selectors map to the same style object, which is why the image needs resolving only
    // once.
    EXPECT_EQ(styles.at("h1"), styles.at("h2"));
    EXPECT_EQ(styles.at("h1")->backgroundImage(), "book.epub?OEBPS/Images/bg.png");
    EXPECT_EQ(fonts.at("a"), "book.epub?first.ttf"); // a face already known keeps its file

    // The log was cleared just before this single call, so these two lines with the CSSService tag
    // come from it alone.
    const std::vector<LogLine> lines = m_log->linesWithTag("CSSService ");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, " parseString start 1");
    EXPECT_EQ(lines[1].message, " parseString start 2");
}

// The regular, bold, italic and bold italic faces of one family each keep their file, whatever the family's
// quotes and case in each block.
TEST_F(CSSServiceTest, FacesOfOneFamilyEachKeepTheirFile)
{
    StyleMap styles;
    FontFaceMap fonts;
    // The four blocks spell the family with different quotes and case, yet all land on one
    // lowercased key. Weight and style are appended after a newline, "700" counts as bold, and in
    // the last block the data: source is skipped for the url() after it.
    ASSERT_NE(service().parseString("@font-face{font-family:'Book Serif';src:url(../Fonts/r.ttf)}\n"
                                    "@font-face{font-family:\"Book Serif\";font-weight:bold;src:url(../Fonts/b.ttf)}\n"
                                    "@font-face{font-family:book serif;font-style:italic;src:url(../Fonts/i.ttf)}\n"
                                    "@font-face{font-family:'BOOK SERIF';font-weight:700;font-style:italic;"
                                    "src:url(data:font/ttf;base64,AAEA),url(../Fonts/bi.ttf)}\n"
                                    "p{font-family:'Book Serif', serif}",
                                    "book.epub?OEBPS/Text/", &styles, &fonts),
              nullptr);
    const FontFaceMap expected = {
        {"book serif", "book.epub?OEBPS/Fonts/r.ttf"},
        {"book serif\nbold", "book.epub?OEBPS/Fonts/b.ttf"},
        {"book serif\nitalic", "book.epub?OEBPS/Fonts/i.ttf"},
        {"book serif\nbold italic", "book.epub?OEBPS/Fonts/bi.ttf"},
    };
    EXPECT_EQ(fonts, expected);
}

// Empty input gives no list and leaves both maps untouched.
TEST_F(CSSServiceTest, ParseStringOfEmptyTextGivesNull)
{
    StyleMap styles;
    FontFaceMap fonts;
    EXPECT_EQ(service().parseString("", "book.epub?OEBPS/", &styles, &fonts), nullptr);
    EXPECT_TRUE(styles.empty());
    EXPECT_TRUE(fonts.empty());
}

// parseFile resolves against the folder holding the sheet file, so 'Fonts/b.ttf' in
// OEBPS/Styles/main.css becomes OEBPS/Styles/Fonts/b.ttf under the temporary folder.
TEST_F(CSSServiceTest, ParseFileResolvesAgainstTheStyleSheetsFolder)
{
    TempFolder folder;
    const std::string main = folder.writeFile("OEBPS/Styles/main.css",
                                              "/* fonts */\n@font-face { font-family: Body; src: url('Fonts/b.ttf') }\n"
                                              "p { background-image: url(Images/bg.png); color: navy }\n");
    const std::string other = folder.writeFile("OEBPS/other.css",
                                               "@font-face { font-family: Body; src: url('x.ttf') }\n"
                                               "@font-face { font-family: Head; src: url('h.ttf') }\n");

    StyleMap styles;
    FontFaceMap fonts;
    const std::unique_ptr<StyleList> list = service().parseFile(main, &styles, &fonts);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(styles.count("p"), 1u);
    // The colour name "navy" is stored in hex form; the leading comment of the sheet does not
    // disturb parsing.
    EXPECT_EQ(styles.at("p")->colour(), "#000080");
    EXPECT_EQ(styles.at("p")->backgroundImage(), folder.path() + "/OEBPS/Styles/Images/bg.png");
    EXPECT_EQ(fonts.at("body"), folder.path() + "/OEBPS/Styles/Fonts/b.ttf");

    // A second sheet adds new families; a family already known keeps the first sheet's file.
    StyleMap otherStyles;
    // other.css sits in OEBPS, so "Head" resolves to OEBPS/h.ttf, while "Body" keeps the file
    // already recorded from main.css.
    ASSERT_NE(service().parseFile(other, &otherStyles, &fonts), nullptr);
    EXPECT_EQ(fonts.at("body"), folder.path() + "/OEBPS/Styles/Fonts/b.ttf");
    EXPECT_EQ(fonts.at("head"), folder.path() + "/OEBPS/h.ttf");

    // Without a font map the rules are parsed and the font faces dropped.
    StyleMap withoutFonts;
    // A null font map is accepted: rules are still parsed and the list is still returned.
    ASSERT_NE(service().parseFile(main, &withoutFonts, nullptr), nullptr);
    EXPECT_EQ(withoutFonts.count("p"), 1u);
}

// Covers a missing file, an empty file, a folder instead of a file and a member of an archive that
// does not exist; each returns null and leaves both maps empty.
TEST_F(CSSServiceTest, ParseFileOfMissingOrEmptySheetGivesNullAndChangesNothing)
{
    TempFolder folder;
    const std::string empty = folder.writeFile("empty.css", "");
    const std::string paths[]
        = {folder.filePath("missing.css"), empty, folder.path(), folder.filePath("missing.epub?OEBPS/a.css")};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        StyleMap styles;
        FontFaceMap fonts;
        EXPECT_EQ(service().parseFile(path, &styles, &fonts), nullptr);
        EXPECT_TRUE(styles.empty());
        EXPECT_TRUE(fonts.empty());
    }
}

TEST_F(CSSServiceTest, FontSourcesOfAnEpubNameItsFontFiles)
{
    TempFolder folder;
    // copyTestBook returns an empty path when the book cannot be copied, which the next assertion
    // turns into a test failure.
    const std::string book = folder.copyTestBook("epub/israelsailing.epub");
    ASSERT_FALSE(book.empty());

    // The book's own sheet writes its sources unquoted: "src:url(Fonts/DejaVuSans.ttf);", and gives its family
    // four faces, one block each.
    StyleMap styles;
    FontFaceMap fonts;
    // A path of the form book + "?" + member makes parseFile read the sheet out of the archive,
    // with its folder (OEBPS/) as base.
    ASSERT_NE(service().parseFile(book + "?OEBPS/default.css", &styles, &fonts), nullptr);
    const FontFaceMap expected = {{"dejavu sans", book + "?OEBPS/Fonts/DejaVuSans.ttf"},
                                  {"dejavu sans\nbold", book + "?OEBPS/Fonts/DejaVuSans-Bold.ttf"},
                                  {"dejavu sans\nbold italic", book + "?OEBPS/Fonts/DejaVuSans-BoldOblique.ttf"},
                                  {"dejavu sans\nitalic", book + "?OEBPS/Fonts/DejaVuSans-Oblique.ttf"},
                                  {"time new romans", book + "?OEBPS/Fonts/pdheb.ttf"}};
    EXPECT_EQ(fonts, expected);

    // Of several sources the first file the book holds is taken.
    struct Case
    {
        const char* source;
        const char* member; // empty: no font entry
    };
    // Sources are tried in order and the first member the archive holds wins: woff2 is absent, so
    // ttf is used; local(), missing files, http: and data: are skipped; "?v=2" and "#x" are cut.
    // When none exists, the first url() is kept, and surplus "../" steps stop at the archive root.
    const Case cases[] = {
        {"url(Fonts/pdheb.woff2) format(\"woff2\"), url( \"Fonts/pdheb.ttf\" ) format(\"truetype\")",
         "OEBPS/Fonts/pdheb.ttf"},
        {"local(Pdheb), url(Fonts/none.ttf), url('../OEBPS/Fonts/DejaVuSans.ttf?v=2')", "OEBPS/Fonts/DejaVuSans.ttf"},
        {"url(http://host/Fonts/pdheb.ttf), url(data:font/ttf,AA), url(Fonts/pdheb.ttf#x)", "OEBPS/Fonts/pdheb.ttf"},
        {"url(Fonts/none.ttf), url(Fonts/gone.ttf)", "OEBPS/Fonts/none.ttf"},
        {"url(../../../../../OEBPS/Fonts/none.ttf), url(../../../../../OEBPS/Fonts/pdheb.ttf)",
         "OEBPS/Fonts/pdheb.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        StyleMap sourceStyles;
        FontFaceMap sourceFonts;
        // Each source list is wrapped in a face of family F with an added rule, resolved against
        // the book's OEBPS folder.
        ASSERT_NE(service().parseString(std::string("@font-face{font-family:F;src:") + c.source + "} p{color:red}",
                                        book + "?OEBPS/", &sourceStyles, &sourceFonts),
                  nullptr);
        // The single expected entry is key "f", the lowercased family, mapped to the chosen member
        // inside the copied book.
        const FontFaceMap one = {{"f", book + "?" + c.member}};
        EXPECT_EQ(sourceFonts, one);
    }
}

TEST_F(CSSServiceTest, ParseFileReadsAStyleSheetInsideAnEpub)
{
    TempFolder folder;
    const std::string book = folder.copyTestBook("epub/wasteland.epub");
    ASSERT_FALSE(book.empty());

    StyleMap styles;
    FontFaceMap fonts;
    const std::unique_ptr<StyleList> list = service().parseFile(book + "?EPUB/wasteland.css", &styles, &fonts);
    ASSERT_NE(list, nullptr);
    // The sheet yields ten rules and declares no font faces.
    EXPECT_EQ(list->size(), 10u);
    EXPECT_TRUE(fonts.empty());

    // "@charset" and "@namespace" end at their ";", so the first selector is "body".
    ASSERT_EQ(styles.count("body"), 1u);
    const TextStyle& body = *styles.at("body");
    // Colours given by name end up in hex form, while font-family and an rgb() background are kept
    // as the sheet writes them.
    EXPECT_EQ(body.colour(), "#000000");
    EXPECT_EQ(body.fontFamily(), "times, 'times new roman', serif");
    EXPECT_EQ(body.backgroundColour(), "rgb(255,255,245)");
    ASSERT_NE(body.getLength(TextStyle::kLengthMarginLeft), nullptr);
    // Lengths come back as a value and a unit, here a left margin of 6 em; getLength gives null
    // for a length the style does not set.
    EXPECT_DOUBLE_EQ(body.getLength(TextStyle::kLengthMarginLeft)->value, 6);
    EXPECT_EQ(body.getLength(TextStyle::kLengthMarginLeft)->unit, TextStyle::kUnitEm);
    ASSERT_NE(body.lineHeight(), nullptr);
    EXPECT_DOUBLE_EQ(body.lineHeight()->value, 1.5);

    ASSERT_EQ(styles.count("span.lnum"), 1u);
    const TextStyle& lineNumber = *styles.at("span.lnum");
    EXPECT_EQ(lineNumber.colour(), "#808080");
    ASSERT_NE(lineNumber.getLength(TextStyle::kLengthFontSize), nullptr);
    // A percentage font size keeps its number, 90, and the percent unit rather than being
    // converted.
    EXPECT_DOUBLE_EQ(lineNumber.getLength(TextStyle::kLengthFontSize)->value, 90);
    EXPECT_EQ(lineNumber.getLength(TextStyle::kLengthFontSize)->unit, TextStyle::kUnitPercent);

    // "border-bottom : 1px dotted gray": width and style; a colour name is no border colour.
    ASSERT_EQ(styles.count("section#rearnotes a"), 1u);
    const TextStyle& notes = *styles.at("section#rearnotes a");
    EXPECT_EQ(notes.borderStyle(TextStyle::BorderSide::Bottom), 2);
    EXPECT_EQ(notes.borderColour(TextStyle::BorderSide::Bottom), "");
    ASSERT_NE(notes.getLength(TextStyle::kLengthBorderBottomWidth), nullptr);
    EXPECT_DOUBLE_EQ(notes.getLength(TextStyle::kLengthBorderBottomWidth)->value, 1);

    // Selectors such as attribute selectors with a namespace bar are stored as map keys exactly as
    // written.
    EXPECT_EQ(styles.count("*[epub|type~='dedication']"), 1u);
    EXPECT_EQ(styles.count(".indent2"), 1u);
}

} // namespace
