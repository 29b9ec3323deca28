/*
 * Tests XMLParser through RecordingParser, which logs each start tag, end tag and run of text as
 * one line in m_events, and RecordingStream, which logs every read and seek of a file. The fixture
 * installs the test platform, whose CapturingLogger collects log lines. Tests can then check the
 * errors tagged XMLReaderInternal and the lines tagged XMLParser::readDocument. The cases cover
 * encoding sniffing from the prolog, reading in 2048-byte chunks, text pieces and their
 * continuation, the look ahead at the whole document text, and HTML entities. They also cover
 * lenient reading after a fault, refusal of entity amplification, interrupts, namespace and
 * attribute lookups, the document size limit, and the free functions urlDecode and
 * referenceLinkType.
 */
#include "engine/foundation/xml/XMLParser.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/io/File.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/io/UnixFileInputStream.h"
#include "engine/foundation/zip/ZipEntryCache.h"
#include "tests/engine/foundation/zip/ZipTestArchive.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/EncodedText.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

const std::string kOpf = "http://www.idpf.org/2007/opf";
const std::string kDc = "http://purl.org/dc/elements/1.1/";

// Records every event as a line: "<tag", "</tag", and the text between tags joined into one line.
class RecordingParser : public XMLParser
{
public:
    // The start line is pushed before the hook runs, so a hook that counts m_events already sees
    // its own tag, as the interrupt test relies on.
    void startElementHandler(const char* tag, const char** attributes) override
    {
        m_events.push_back(std::string("<") + tag);
        if (m_onStart) {
            m_onStart(tag, attributes);
        }
    }

    void endElementHandler(const char* tag) override { m_events.push_back(std::string("</") + tag); }

    void characterDataHandler(const char* text, int length) override
    {
        // Text right after a start or end line opens a new line, and later calls append to it, so
        // m_events holds one entry per run of text however the parser split it.
        if (m_events.empty() || m_events.back().rfind("<", 0) == 0) {
            m_events.emplace_back();
        }
        m_events.back().append(text, static_cast<std::size_t>(length));
        m_text.append(text, static_cast<std::size_t>(length));
        // When the parser says this piece continues the last one, the two are joined and counted;
        // the empty check keeps back() off an empty vector.
        if (textContinues() && !m_pieces.empty()) {
            m_pieces.back().append(text, static_cast<std::size_t>(length));
            ++m_continued;
        } else {
            m_pieces.emplace_back(text, static_cast<std::size_t>(length));
        }
    }

    // Tests set m_namespaces and m_html before parsing to choose namespace tracking and HTML
    // reading.
    bool processNamespaces() override { return m_namespaces; }
    bool readsHtml() const override { return m_html; }
    using XMLParser::keepDocumentText;

    std::vector<std::string> m_events;
    std::string m_text; // all character data
    std::vector<std::string> m_pieces; // the pieces of text, each with those that continue it
    int m_continued = 0; // the pieces that continued the one before
    bool m_namespaces = false;
    bool m_html = false;
    // Called on every start tag with the tag and its attribute array; tests use it to interrupt,
    // look ahead or collect attributes.
    std::function<void(const char*, const char**)> m_onStart;
};

// A file stream that records each read as (asked, delivered).
class RecordingStream : public InputStream
{
public:
    explicit RecordingStream(const std::string& path)
        : m_file(path)
    { }

    bool open() override { return m_file.open(); }
    void close() override { m_file.close(); }
    int read(char* buffer, int maxSize) override
    {
        const int count = m_file.read(buffer, maxSize);
        // Each read is logged as (asked, delivered), for example (256, 100) when the sniff reads a
        // 100-byte file.
        m_reads.emplace_back(maxSize, count);
        return count;
    }
    void seek(int offset, bool absoluteOffset) override
    {
        m_file.seek(offset, absoluteOffset);
        // A seek is logged with -1 in place of a size, and the offset it went to.
        m_reads.emplace_back(-1, offset);
    }
    int offset() override { return m_file.offset(); }
    int size() override { return m_file.size(); }

    UnixFileInputStream m_file;
    std::vector<std::pair<int, int>> m_reads; // a seek is recorded as (-1, offset)
};

class XMLParserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts with an empty log, so the counts of error lines belong to it alone.
        m_log = &installEngineTestPlatform();
        m_log->clear();
    }

    // Reads `bytes` written to a file through a RecordingParser.
    bool parse(RecordingParser& parser, const std::string& bytes, const std::string& name = "doc.xhtml")
    {
        return parser.readDocument(File(m_folder.writeFile(name, bytes)));
    }

    // Errors logged by the expat-based reader, such as its report of a tag mismatch.
    std::vector<LogLine> errors() const { return m_log->linesWithTag("XMLReaderInternal"); }

    // Whether a document was logged as cut at the size limit.
    bool loggedCut() const
    {
        // The size-limit cut is found by the "cut after" text in a readDocument log line.
        const std::vector<LogLine> lines = m_log->linesWithTag("XMLParser::readDocument");
        return std::any_of(lines.begin(), lines.end(),
                           [](const LogLine& line) { return line.message.find("cut after") != std::string::npos; });
    }

    CapturingLogger* m_log = nullptr;
    TempFolder m_folder;
};

TEST_F(XMLParserTest, ThePrologDecidesTheEncoding)
{
    struct Case
    {
        const char* name;
        std::string document;
        bool result;
        std::string text;
        bool expatError;
    };
    // Double-quoted ISO-8859-1 in any case is read as windows-1252, so single bytes become their
    // UTF-8 forms. Single quotes or another label leave the document read as UTF-8, and expat
    // stops at the invalid byte, giving "caf" and one error.
    const Case cases[] = {
        {"ISO-8859-1 in double quotes reads as windows-1252",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><p>caf\xE9 \x80 5</p>", true, "caf\xC3\xA9 \xE2\x82\xAC 5",
         false},
        {"any case of the name", "<?xml version='1.0' encoding=\"iso-8859-1\"?><p>na\xEFve</p>", true, "na\xC3\xAFve",
         false},
        {"single quotes are not looked for", "<?xml version=\"1.0\" encoding='ISO-8859-1'?><p>caf\xE9</p>", true, "caf",
         true},
        {"latin1 is not looked for", "<?xml version=\"1.0\" encoding=\"latin1\"?><p>caf\xE9</p>", true, "caf", true},
        {"UTF-8 without a declaration", "<p>caf\xC3\xA9</p>", true, "caf\xC3\xA9", false},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF<p>x</p>", true, "x", false},
        {"a prolog that is not UTF-8 is not read", "<p title='\xFF'>x</p>", false, "", false},
        {"only the bytes before the first '>' are sniffed", "<p>\xFF</p>", true, "", true},
        {"no '>' in the first 256 bytes", "<p title='" + std::string(300, 'a') + "'>x</p>", true, "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log->clear();
        RecordingParser parser;
        EXPECT_EQ(parse(parser, c.document), c.result);
        EXPECT_EQ(parser.m_text, c.text);
        EXPECT_EQ(errors().size(), c.expatError ? 1u : 0u);
        // A refused prolog yields false, no events at all and one readDocument line that shows the
        // sniffed bytes up to the '>'.
        if (!c.result) {
            EXPECT_TRUE(parser.m_events.empty());
            const std::vector<LogLine> lines = m_log->linesWithTag("XMLParser::readDocument");
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].message, "!UnicodeUtil::isUtf8String(abc) : <p title='\xFF'");
        }
    }
}

TEST_F(XMLParserTest, ChaptersInOtherEncodingsArriveAsUtf8)
{
    // The first 30000 bytes may end inside a character, so everything from the last line end on is
    // erased, keeping whole lines.
    std::string chinese = readWholeFile(testDataPath("txt/sanguo-utf8.txt")).substr(0, 30000);
    chinese.erase(chinese.rfind('\n')); // whole lines only
    std::string simplified;
    for (const char c : chinese) {
        if (c != '\r') { // expat turns line ends into "\n"
            simplified += c;
        }
    }
    const std::string traditional
        = "\xE4\xB8\x89\xE5\x9C\x8B\xE6\xBC\x94\xE7\xBE\xA9 "
          "\xE5\xAE\xB4\xE6\xA1\x83\xE5\x9C\x92\xE8\xB1\xAA\xE5\x82\x91"; // 三國演義 宴桃園豪傑
    const std::string latin = "Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                              "e \xE2\x80\x94 \xE2\x80\x9Cquoted\xE2\x80\x9D";
    // Wraps a body in a prolog that names the encoding and an XHTML root; encodedText below
    // converts the whole document, prolog included.
    const auto document = [](const std::string& encoding, const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"" + encoding
            + "\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>" + body + "</p></body></html>\n";
    };
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // The GB2312 label on GBK bytes and UTF-16LE without a byte-order mark must still read, as
    // must the labelled cases.
    const Case cases[] = {
        {"GBK", encodedText(document("GBK", simplified), "GBK"), simplified},
        {"GB2312 label on GBK bytes", encodedText(document("gb2312", simplified), "GBK"), simplified},
        {"GB18030", encodedText(document("GB18030", simplified), "GB18030"), simplified},
        {"Big5", encodedText(document("Big5", traditional), "BIG5"), traditional},
        {"UTF-16LE with byte-order mark", "\xFF\xFE" + encodedText(document("UTF-16", simplified), "UTF-16LE"),
         simplified},
        {"UTF-16BE with byte-order mark", "\xFE\xFF" + encodedText(document("UTF-16", simplified), "UTF-16BE"),
         simplified},
        {"UTF-16LE without byte-order mark", encodedText(document("UTF-16", simplified), "UTF-16LE"), simplified},
        {"windows-1252", encodedText(document("ISO-8859-1", latin), "WINDOWS-1252"), latin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log->clear();
        RecordingParser parser;
        EXPECT_TRUE(parse(parser, c.bytes));
        // The text is accepted with or without the two line ends around the root element.
        EXPECT_TRUE(parser.m_text == "\n" + c.text + "\n" || parser.m_text == c.text) << parser.m_text.substr(0, 200);
        EXPECT_TRUE(errors().empty()) << (errors().empty() ? "" : errors()[0].message);
        ASSERT_FALSE(parser.m_events.empty());
        // A last event of "</html" shows the document was read to its end.
        EXPECT_EQ(parser.m_events.back(), "</html");
    }
}

TEST_F(XMLParserTest, TheDocumentIsReadIn2048ByteChunks)
{
    struct Case
    {
        const char* name;
        std::size_t size;
        std::vector<std::pair<int, int>> reads;
    };
    // Reading starts with a 256-byte sniff and a seek back to 0, then goes on in 2048-byte reads.
    // A full 4096-byte file takes a third read that returns 0, while the 100-byte file ends on the
    // short read.
    const Case cases[] = {
        {"4096 bytes: two full chunks, then an empty one",
         4096,
         {{256, 256}, {-1, 0}, {2048, 2048}, {2048, 2048}, {2048, 0}}},
        {"100 bytes: the sniff sees only them", 100, {{256, 100}, {-1, 0}, {2048, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string open = "<doc>";
        const std::string close = "</doc>";
        // The filler makes the file exactly the case's size, for 4096 bytes 4096 - 5 - 6 = 4085
        // 'z' characters.
        const std::string filler(c.size - open.size() - close.size(), 'z');
        RecordingStream stream(m_folder.writeFile("chunks.xml", open + filler + close));
        RecordingParser parser;
        EXPECT_TRUE(parser.readDocument(&stream));
        EXPECT_EQ(stream.m_reads, c.reads);
        // The filler arrives as one text line, because characterDataHandler joins every piece
        // between two tags.
        EXPECT_EQ(parser.m_events, (std::vector<std::string> {"<doc", filler, "</doc"}));
    }
}

// A text arrives in pieces that end at a line end, a reference or markup. A reader that cuts a text elsewhere (expat
// converting windows-1252 or UTF-16 1024 bytes of UTF-8 at a time, the lenient HTML reader 1000 bytes at a time)
// says that the piece after the cut continues the one before: joined so, the pieces are those of the UTF-8 text read
// by expat. The lenient reader hands each line end over as a piece of its own too, as it stands (expat's are "\n").
TEST_F(XMLParserTest, APieceOfTextAfterAReadersOwnCutContinuesTheOneBefore)
{
    // Runs of blanks where the cuts fall, a run longer than two cuts, and before and after the cuts a reference,
    // a comment, an element and line ends of each kind.
    std::string run;
    // Words followed by one to four blanks in turn, up to at least 2600 bytes.
    for (int i = 0; run.size() < 2600; ++i) {
        run += "word" + std::string(static_cast<std::size_t>(1 + i % 4), ' ');
    }
    const std::string text
        = run + "  &amp;  " + run + "\r\n  one <!-- c -->  two\rthree\n  <i>four</i>  " + run + "\r\n";
    // The fault paragraph stays empty for well-formed documents; "a & b" makes expat fail so the
    // lenient reader reads the rest.
    const auto document = [&text](const std::string& encoding, const std::string& fault) {
        return "<?xml version=\"1.0\" encoding=\"" + encoding
            + "\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>" + fault + "</p><p>" + text
            + "</p></body></html>";
    };
    // Expat reading UTF-8 gives the reference pieces; m_html is set here as in every case below.
    RecordingParser utf8;
    utf8.m_html = true;
    ASSERT_TRUE(parse(utf8, document("utf-8", "")));
    // Pieces read by expat from UTF-8 never continue one another.
    EXPECT_EQ(utf8.m_continued, 0);
    std::vector<std::string> expected = utf8.m_pieces;
    ASSERT_GT(expected.size(), 10u);
    // The four line ends of the text, CRLF, CR, LF and CRLF, each arrive from expat as a piece
    // "\n".
    EXPECT_EQ(std::count(expected.begin(), expected.end(), "\n"), 4);
    struct Case
    {
        const char* name;
        std::string bytes;
        bool lenient;
    };
    const Case cases[] = {
        {"windows-1252", encodedText(document("iso-8859-1", ""), "WINDOWS-1252"), false},
        {"UTF-16LE", encodedText(document("UTF-16", ""), "UTF-16LE"), false},
        {"UTF-16BE with a byte-order mark", "\xFE\xFF" + encodedText(document("UTF-16", ""), "UTF-16BE"), false},
        {"read leniently after a fault", document("utf-8", "a & b"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingParser parser;
        parser.m_html = true;
        ASSERT_TRUE(parse(parser, c.bytes));
        // The pieces are copied because the lenient case edits them before comparing.
        std::vector<std::string> pieces = parser.m_pieces;
        if (c.lenient) {
            // Expat's up to the fault, the lenient reader's after it.
            ASSERT_GT(pieces.size(), 3u);
            EXPECT_EQ(pieces[0] + "|" + pieces[1] + "|" + pieces[2], "a |&| b");
            pieces.erase(pieces.begin(), pieces.begin() + 3);
            std::string lineEnds;
            for (std::string& piece : pieces) {
                // The lenient reader's raw line ends are turned into "\n", and their kinds are
                // noted as 2 for CRLF, r for CR and n for LF, in the order the text holds them.
                if (piece == "\r\n" || piece == "\r" || piece == "\n") {
                    lineEnds += piece == "\r\n" ? "2" : piece == "\r" ? "r" : "n";
                    piece = "\n";
                }
            }
            EXPECT_EQ(lineEnds, "2rn2");
        }
        EXPECT_EQ(pieces, expected);
        EXPECT_GE(parser.m_continued, 6); // two cuts in each long run at least
    }
}

// An entity the document declares stands in it by its name, however long its text: its piece, and the text after
// it, continue nothing in any encoding, as a character reference's do not.
TEST_F(XMLParserTest, AnEntityTheDocumentDeclaresContinuesNoText)
{
    // The entity's text has blanks at both ends, so a piece joined to its neighbour would show in
    // the pieces.
    const auto document = [](const std::string& encoding) {
        return "<?xml version=\"1.0\" encoding=\"" + encoding
            + "\"?>\n<!DOCTYPE html [<!ENTITY e \"  the text of an entity  \">]>\n"
              "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>word  &e;   next&#32;  &e;&e;  "
              "last</p></body></html>";
    };
    // Each expansion of e, the character reference &#32; and the text after each are separate
    // pieces, and two adjacent &e; give two pieces.
    const std::vector<std::string> expected = {"word  ",
                                               "  the text of an entity  ",
                                               "   next",
                                               " ",
                                               "  ",
                                               "  the text of an entity  ",
                                               "  the text of an entity  ",
                                               "  last"};
    const std::pair<const char*, std::string> cases[] = {
        {"UTF-8", document("utf-8")},
        {"windows-1252", encodedText(document("iso-8859-1"), "WINDOWS-1252")},
        {"UTF-16LE", encodedText(document("UTF-16"), "UTF-16LE")},
        {"UTF-16BE with a byte-order mark", "\xFE\xFF" + encodedText(document("UTF-16"), "UTF-16BE")},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        RecordingParser parser;
        parser.m_html = true;
        ASSERT_TRUE(parse(parser, bytes));
        EXPECT_EQ(parser.m_pieces, expected);
        EXPECT_EQ(parser.m_continued, 0);
    }
}

// A handler may look at the whole document ahead (a table's later rows): the events after the look are those of a
// reading without it, over chunk ends, encodings and lenient reading alike.
TEST_F(XMLParserTest, AHandlerSeesTheWholeDocumentAndTheReadingGoesOn)
{
    std::string chinese = readWholeFile(testDataPath("txt/sanguo-utf8.txt")).substr(0, 9000);
    chinese.erase(chinese.rfind('\n'));
    chinese.erase(std::remove(chinese.begin(), chinese.end(), '\r'), chinese.end());
    std::string filler;
    for (int i = 0; i < 400; ++i) {
        filler += "<p>line " + std::to_string(i) + "</p>";
    }
    const std::string gbk = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<html><body><look/><p>" + chinese
        + "</p><p>end</p></body></html>\n";
    struct Case
    {
        const char* name;
        std::string bytes; // the file
        std::string text; // the document as read
        bool html;
        bool keep;
    };
    // The text expected at the look equals the file in each case except GBK, where it is the UTF-8
    // document, and the parser that keeps no text, where it is empty.
    const Case cases[] = {
        {"one chunk", "<doc><look/><a>x</a></doc>", "<doc><look/><a>x</a></doc>", false, true},
        {"a look in the first of many chunks", "<doc><look/>" + filler + "</doc>", "<doc><look/>" + filler + "</doc>",
         false, true},
        {"a look in the last chunk", "<doc>" + filler + "<look/><a>x</a></doc>",
         "<doc>" + filler + "<look/><a>x</a></doc>", false, true},
        {"a look at a chunk's end", "<doc>" + std::string(2048 - 12, ' ') + "<look/>" + filler + "</doc>",
         "<doc>" + std::string(2048 - 12, ' ') + "<look/>" + filler + "</doc>", false, true},
        {"GBK arrives as UTF-8", encodedText(gbk, "GBK"), gbk, false, true},
        {"read leniently after a fault", "<html><body><p>a & b</p><look>" + filler + "</body></html>",
         "<html><body><p>a & b</p><look>" + filler + "</body></html>", true, true},
        {"a parser that keeps no text sees none", "<doc><look/>" + filler + "</doc>", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_folder.writeFile("ahead.xhtml", c.bytes);
        RecordingParser plain;
        plain.m_html = c.html;
        EXPECT_TRUE(plain.readDocument(File(path)));
        RecordingParser looking;
        looking.m_html = c.html;
        // documentText is filled only after keepDocumentText; without it the look sees an empty
        // text.
        if (c.keep) {
            looking.keepDocumentText();
        }
        std::string text;
        looking.m_onStart = [&looking, &text](const char* tag, const char**) {
            if (std::string(tag) == "look") {
                // The text is copied at the look and read again to check that a second call
                // returns the same.
                text = std::string(looking.documentText());
                EXPECT_EQ(looking.documentText(), text) << "the same again";
            }
        };
        RecordingStream stream(path);
        EXPECT_TRUE(looking.readDocument(&stream));
        EXPECT_EQ(text, c.text);
        // Looking ahead must leave the events exactly as a plain reading gives them.
        EXPECT_EQ(looking.m_events, plain.m_events);
        if (!c.html) {
            // The stream is sought back after its first bytes were sniffed and, at the look (no copy is made before
            // it), once more: read from there to its end once.
            int readLast = 0;
            int seeks = 0;
            for (const auto& [asked, delivered] : stream.m_reads) {
                seeks += asked < 0 ? 1 : 0;
                // readLast restarts at each seek and sums the bytes delivered after it, so at the
                // end it holds what was read after the last seek.
                readLast = asked < 0 ? 0 : readLast + delivered;
            }
            EXPECT_EQ(seeks, c.keep ? 2 : 1);
            EXPECT_EQ(readLast, static_cast<int>(c.bytes.size()));
        }
        EXPECT_TRUE(looking.documentText().empty()) << "nothing is kept past the document";
    }
}

TEST_F(XMLParserTest, AnUndeclaredEntityIsDroppedAndTheRestRead)
{
    RecordingParser parser;
    // Without m_html, named HTML entities are undeclared and dropped without an error, while &amp;
    // stays as "&".
    EXPECT_TRUE(parse(parser, "<html><body><p>a&nbsp;b</p><p>c&mdash;d &amp; e</p></body></html>"));
    EXPECT_EQ(parser.m_text, "abcd & e");
    EXPECT_EQ(parser.m_events.back(), "</html");
    EXPECT_TRUE(errors().empty());
}

TEST_F(XMLParserTest, MalformedXmlKeepsTheEventsBeforeTheFaultAndLogsIt)
{
    RecordingParser parser;
    EXPECT_TRUE(parse(parser, "<a>\n<b>x</b>\n<c>\n</a><d/>", "broken.xhtml"));
    EXPECT_EQ(parser.m_events, (std::vector<std::string> {"<a", "\n", "<b", "x", "</b", "\n", "<c", "\n"}));
    const std::vector<LogLine> lines = errors();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].message.find(m_folder.filePath("broken.xhtml")), std::string::npos) << lines[0].message;
    EXPECT_NE(lines[0].message.find("line 4"), std::string::npos) << lines[0].message;
    EXPECT_NE(lines[0].message.find("code 7"), std::string::npos) << lines[0].message; // tag mismatch
}

TEST_F(XMLParserTest, HtmlContentDecodesTheHtmlNamedEntities)
{
    const std::string xhtml11 = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                                "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">";
    const std::string body = "<html><body><p>Alpha &mdash; Beta &rsquo;s &copy; Gamma&nbsp;Delta &hellip;"
                             "&Yuml;&yuml;&thetasym;&euro;&apos;&amp;&#x41;&unknown;&MDASH;</p></body></html>";
    // &unknown; and the wrongly cased &MDASH; are dropped, and &#x41; gives "A".
    const std::string expected = "Alpha \xE2\x80\x94 Beta \xE2\x80\x99s \xC2\xA9 Gamma\xC2\xA0"
                                 "Delta \xE2\x80\xA6\xC5\xB8\xC3\xBF\xCF\x91\xE2\x82\xAC'&A";
    // The entities decode the same with no prolog, with a doctype, and with an XML declaration
    // before the doctype.
    for (const std::string& prolog : {std::string(), xhtml11, "<?xml version=\"1.0\"?>\n" + xhtml11}) {
        SCOPED_TRACE(prolog);
        RecordingParser parser;
        parser.m_html = true;
        EXPECT_TRUE(parse(parser, prolog + body));
        EXPECT_EQ(parser.m_text, expected);
        EXPECT_EQ(parser.m_events.back(), "</html");
    }
    // An entity the document declares keeps its own text.
    RecordingParser parser;
    parser.m_html = true;
    // The document's own mdash declaration is used in place of the HTML meaning.
    EXPECT_TRUE(parse(parser, "<!DOCTYPE p [<!ENTITY mdash \"--\">]><p>a&mdash;b</p>"));
    EXPECT_EQ(parser.m_text, "a--b");
    EXPECT_TRUE(errors().empty());
}

// HTML content that is not well-formed is read on from the fault by a lenient parser: the handlers get the same
// kind of events, every element they saw start and that the rest of the document closes gets its end, and the
// fault is logged with the document and line.
TEST_F(XMLParserTest, HtmlContentThatIsNotWellFormedIsReadOnLeniently)
{
    struct Case
    {
        const char* name;
        std::string document;
        std::vector<std::string> events;
    };
    const std::string html = "<html><body>";
    const std::string end = "</body></html>";
    // Void elements such as br, img and link end right after they start, while the unclosed meta
    // stays open until </head>. A fault before any root element still yields html and body events
    // around the content.
    const Case cases[] = {
        {"a stray ampersand is text",
         html + "<p>Beta AT&T Gamma.</p><p>Delta</p>" + end,
         {"<html", "<body", "<p", "Beta AT&T Gamma.", "</p", "<p", "Delta", "</p", "</body", "</html"}},
        {"an unclosed br ends at once",
         html + "<p>A<br>B</p>\n<p>C</p>" + end,
         {"<html", "<body", "<p", "A", "<br", "B", "</br", "</p", "\n", "<p", "C", "</p", "</body", "</html"}},
        {"an unclosed img, an unquoted attribute",
         html + "<p>x<img src=a.png alt=\"\">t</p><p hidden>u&mdash;caf\xE9</p>" + end,
         {"<html", "<body", "<p", "x", "<img", "</img", "t", "</p", "<p",
          "u\xE2\x80\x94"
          "caf\xC3\xA9",
          "</p", "</body", "</html"}},
        {"a mismatched end tag closes what it closes",
         html + "<div><p>x<i>y</div><p>z</p></p>" + end,
         {"<html", "<body", "<div", "<p", "x", "<i", "y", "</i", "</p", "</div", "<p", "z", "</p", "</body", "</html"}},
        {"an unclosed meta in the head",
         "<html><head><meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"s.css\"/><title>T</title></head>"
         "<body><p id=\"a\">x</p></body></html>",
         {"<html", "<head", "<meta", "<link", "</link", "<title", "T", "</title", "</meta", "</head", "<body", "<p",
          "x", "</p", "</body", "</html"}},
        {"a fault before the root element",
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><p>a & b</p>",
         {"<html", "<body", "<p", "a & b", "</p", "</body", "</html"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log->clear();
        RecordingParser parser;
        parser.m_html = true;
        EXPECT_TRUE(parse(parser, c.document, "broken.xhtml"));
        EXPECT_EQ(parser.m_events, c.events);
        const std::vector<LogLine> lines = errors();
        // Two errors are logged per document: expat's report of the fault, then the lenient
        // reader's line naming the file and the line it reads on from.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[1].message.find(m_folder.filePath("broken.xhtml") + " : not well-formed from line 1"),
                  std::string::npos)
            << lines[1].message;
    }
}

TEST_F(XMLParserTest, LenientReadingKeepsAttributesEncodingsAndInterrupts)
{
    // Attributes of elements after the fault, values decoded, one without value empty.
    RecordingParser parser;
    parser.m_html = true;
    std::vector<std::pair<std::string, std::string>> attributes;
    parser.m_onStart = [&attributes](const char* tag, const char** list) {
        if (std::string(tag) == "img") {
            // The attribute array holds name and value in turn and ends with a null name.
            for (const char** attribute = list; attribute[0] != nullptr; attribute += 2) {
                attributes.emplace_back(attribute[0], attribute[1]);
            }
        }
    };
    EXPECT_TRUE(parse(parser, "<html><body><p>a<br></p><img SRC=\"a&amp;b.png\" alt=x&copy; ismap></body></html>"));
    // After the fault, attribute names are lowercased, entities in values are decoded, and an
    // attribute without a value gets an empty one.
    EXPECT_EQ(
        attributes,
        (std::vector<std::pair<std::string, std::string>> {{"src", "a&b.png"}, {"alt", "x\xC2\xA9"}, {"ismap", ""}}));

    // The rest of a document in another encoding arrives as UTF-8.
    const std::string text = "<html><body><p>a<br>\xC3\xA9</p><p>\xE2\x82\xAC</p></body></html>";
    for (const char* encoding : {"UTF-16LE", "UTF-16BE"}) {
        SCOPED_TRACE(encoding);
        RecordingParser other;
        other.m_html = true;
        // The UTF-8 byte-order mark at the start converts into a UTF-16 one, and the text after
        // the <br> fault still arrives as UTF-8.
        EXPECT_TRUE(parse(other, encodedText("\xEF\xBB\xBF<?xml version=\"1.0\"?>" + text, encoding)));
        EXPECT_EQ(other.m_text, "a\xC3\xA9\xE2\x82\xAC");
    }
    RecordingParser latin;
    latin.m_html = true;
    // An iso-8859-1 document is read as windows-1252 after the fault too.
    EXPECT_TRUE(parse(latin, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><p>a<br>\xE9</p><p>\x80</p>"));
    EXPECT_EQ(latin.m_text, "a\xC3\xA9\xE2\x82\xAC");

    // An interrupt during lenient reading stops every later event; the document is not read.
    RecordingParser stopped;
    stopped.m_html = true;
    stopped.m_onStart = [&stopped](const char* tag, const char**) {
        if (std::string(tag) == "i") {
            // Interrupting at <i> makes readDocument return false; the text holds only "ab" from
            // the two paragraphs before it.
            stopped.interrupt();
        }
    };
    EXPECT_FALSE(parse(stopped, "<html><body><p>a<br></p><p>b</p><i>c</i><p>d</p></body></html>"));
    EXPECT_EQ(stopped.m_text, "ab");

    // What follows the root element is not read, as in other documents.
    RecordingParser junk;
    junk.m_html = true;
    // After </html> the rest is not read, so the stray ampersand there causes no lenient reading.
    EXPECT_TRUE(parse(junk, "<html><body><p>a</p></body></html><p>b & c</p>"));
    EXPECT_EQ(junk.m_text, "a");
}

TEST_F(XMLParserTest, ADocumentWhoseEntitiesExpandWithoutEndIsRefused)
{
    // A billion laughs: ten times ten ... "lol" from a document of a kilobyte.
    const std::string dtd = billionLaughsDoctype();
    RecordingParser parser;
    // &l9; expands into many copies of the entity text, and the document is refused with a reason
    // naming amplification.
    EXPECT_FALSE(parse(parser, dtd + "<html><body><p>&l9;</p></body></html>", "laughs.xhtml"));
    EXPECT_NE(parser.refusalReason().find("amplification"), std::string::npos) << parser.refusalReason();
    EXPECT_LT(parser.m_text.size(), 100u * 1024 * 1024) << "expat stops long before the billion";
    // A later document that does not even open was not refused for its entities.
    EXPECT_FALSE(parser.readDocument(File(m_folder.filePath("missing.xhtml"))));
    EXPECT_EQ(parser.refusalReason(), "");
    // A document of modest entities is read, and the refusal is forgotten.
    EXPECT_TRUE(parse(parser, "<!DOCTYPE p [<!ENTITY a \"b\">]><p>&a;&a;</p>"));
    EXPECT_EQ(parser.refusalReason(), "");
}

TEST_F(XMLParserTest, InterruptInAHandlerStopsEveryLaterEvent)
{
    std::string body;
    for (int i = 0; i < 1000; ++i) {
        body += "<i>" + std::to_string(i) + "</i>";
    }
    RecordingStream stream(m_folder.writeFile("long.xml", "<doc>" + body + "</doc>"));
    RecordingParser parser;
    // Events already hold 8 lines when the third <i> starts: "<doc", then three lines for each of
    // the first two <i>, then this tag's own.
    parser.m_onStart = [&parser](const char*, const char**) {
        if (parser.m_events.size() == 8) { // the third <i>
            parser.interrupt();
        }
    };
    EXPECT_FALSE(parser.readDocument(&stream));
    EXPECT_TRUE(parser.isInterrupted());
    EXPECT_EQ(parser.m_events, (std::vector<std::string> {"<doc", "<i", "0", "</i", "<i", "1", "</i", "<i"}));
    // The sniff, the seek back and the one chunk during which the interrupt came.
    EXPECT_EQ(stream.m_reads.size(), 3u);

    // The next document starts afresh.
    parser.m_onStart = nullptr;
    parser.m_events.clear();
    EXPECT_TRUE(parse(parser, "<p>again</p>"));
    EXPECT_FALSE(parser.isInterrupted());
    EXPECT_EQ(parser.m_events, (std::vector<std::string> {"<p", "again", "</p"}));
}

TEST_F(XMLParserTest, NamespaceDeclarationsHoldFromStartToEndTag)
{
    // The default namespace and dc are declared on package, x only on spine, and inner redeclares
    // the default namespace for itself and its children.
    const std::string document = "<package xmlns=\"" + kOpf + "\" xmlns:dc=\"" + kDc
        + "\">"
          "<metadata><dc:title>T</dc:title></metadata>"
          "<manifest><item/></manifest>"
          "<x:spine xmlns:x=\""
        + kOpf
        + "\"><x:itemref/></x:spine>"
          "<inner xmlns=\"urn:other\"><item/></inner>"
          "<item/><x:after/><dc:creator/>"
          "</package>";
    RecordingParser parser;
    parser.m_namespaces = true;
    std::vector<std::string> opfTags;
    std::vector<std::string> dcTags;
    parser.m_onStart = [&](const char* tag, const char**) {
        const std::string full = tag;
        const std::size_t colon = full.find(':');
        const std::string local = colon == std::string::npos ? full : full.substr(colon + 1);
        if (parser.testTag(kOpf, local, full)) {
            opfTags.push_back(full);
        }
        if (parser.testTag(kDc, local, full)) {
            dcTags.push_back(full);
        }
    };
    EXPECT_TRUE(parse(parser, document, "package.opf"));
    // inner and its item are missing from the OPF tags because of their own default namespace, and
    // x:after is missing because x is declared only within spine.
    EXPECT_EQ(opfTags,
              (std::vector<std::string> {"package", "metadata", "manifest", "item", "x:spine", "x:itemref", "item"}));
    EXPECT_EQ(dcTags, (std::vector<std::string> {"dc:title", "dc:creator"}));
    // Outside a document nothing is declared.
    EXPECT_FALSE(parser.testTag(kOpf, "package", "package"));

    // Without processNamespaces() nothing is tracked.
    RecordingParser plain;
    bool accepted = false;
    // Without processNamespaces testTag never returned true, even for package.
    plain.m_onStart
        = [&](const char* tag, const char**) { accepted = accepted || plain.testTag(kOpf, "package", tag); };
    EXPECT_TRUE(parse(plain, document, "package.opf"));
    EXPECT_FALSE(accepted);
}

TEST_F(XMLParserTest, TestTagMatchesOnlyTheNameAfterAColon)
{
    RecordingParser parser;
    parser.m_namespaces = true;
    std::vector<bool> results;
    parser.m_onStart = [&](const char*, const char**) {
        // Only "opf:item" matches: the unprefixed item has no default namespace here, "dc:item"
        // has the wrong namespace, ":item" has an empty prefix, "opfitem" has no colon and
        // "opf:items" has a longer local name.
        results.push_back(parser.testTag(kOpf, "item", "opf:item"));
        results.push_back(parser.testTag(kOpf, "item", "item"));
        results.push_back(parser.testTag(kOpf, "item", "opfitem"));
        results.push_back(parser.testTag(kOpf, "item", ":item"));
        results.push_back(parser.testTag(kOpf, "item", "opf:items"));
        results.push_back(parser.testTag(kOpf, "item", "dc:item"));
    };
    EXPECT_TRUE(parse(parser, "<r xmlns:opf=\"" + kOpf + "\" xmlns:dc=\"" + kDc + "\"/>"));
    EXPECT_EQ(results, (std::vector<bool> {true, false, false, false, false, false}));
}

TEST_F(XMLParserTest, AttributeLookUpByNameAndByPredicate)
{
    RecordingParser parser;
    parser.m_namespaces = true;
    std::vector<std::string> values;
    const auto text = [](const char* value) { return value == nullptr ? std::string("(none)") : std::string(value); };
    parser.m_onStart = [&](const char*, const char** attributes) {
        // attributeValue compares raw names, so "role" finds the unprefixed "y" and not opf:role
        // or other:role.
        values.push_back(text(XMLParser::attributeValue(attributes, "role")));
        values.push_back(text(XMLParser::attributeValue(attributes, "missing")));
        // The predicate resolves prefixes: kOpf finds opf:role ("x"), kDc finds nothing, and an
        // empty namespace does not match the unprefixed role either.
        values.push_back(
            text(parser.attributeValueByPredicate(attributes, XMLParser::FullNamePredicate(kOpf, "role"))));
        values.push_back(text(parser.attributeValueByPredicate(attributes, XMLParser::FullNamePredicate(kDc, "role"))));
        values.push_back(text(parser.attributeValueByPredicate(attributes, XMLParser::FullNamePredicate("", "role"))));
    };
    EXPECT_TRUE(parse(parser, "<item xmlns:opf=\"" + kOpf + "\" other:role=\"z\" opf:role=\"x\" role=\"y\"/>"));
    EXPECT_EQ(values, (std::vector<std::string> {"y", "(none)", "x", "(none)", "(none)"}));
}

TEST_F(XMLParserTest, MissingStreamsAreRefused)
{
    RecordingParser parser;
    // A null stream and a file that does not open are each logged under readDocument, with
    // different messages.
    EXPECT_FALSE(parser.readDocument(nullptr));
    EXPECT_FALSE(parser.readDocument(File(m_folder.filePath("missing.xhtml"))));
    const std::vector<LogLine> lines = m_log->linesWithTag("XMLParser::readDocument");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, "inputStream == 0");
    EXPECT_EQ(lines[0].slot, 7);
    EXPECT_EQ(lines[1].message, "inputStream->open() == false");
}

TEST_F(XMLParserTest, ReadsADocumentInsideABook)
{
    const std::string book = m_folder.copyTestBook("epub/wasteland.epub");
    RecordingParser parser;
    std::string fullPath;
    parser.m_onStart = [&](const char* tag, const char** attributes) {
        if (std::string(tag) == "rootfile") {
            fullPath = XMLParser::attributeValue(attributes, "full-path");
        }
    };
    // A path of the form archive?member reads the member from inside the book's zip.
    EXPECT_TRUE(parser.readDocument(File(book + "?META-INF/container.xml")));
    EXPECT_EQ(fullPath, "EPUB/wasteland.opf");
    // Drops the archive's entry from ZipEntryCache after reading.
    ZipEntryCache::remove(book);
}

// A member that inflates to more than a book's document ever holds (a deflate bomb) is cut at the size limit,
// whatever its header claims, and counts as read up to there.
TEST_F(XMLParserTest, ADocumentBeyondTheSizeLimitIsCutAndCountsAsRead)
{
    // The document exceeds kMaxDocumentSize by 4096 bytes plus tags, so <b/> lies beyond the limit
    // and <a/> before it.
    const std::string document = "<doc><a/>" + std::string(XMLParser::kMaxDocumentSize + 4096, ' ') + "<b/></doc>";
    struct Case
    {
        const char* name;
        std::optional<uint32_t> claimedSize;
        bool look; // a handler looks at the whole document at <a>
    };
    const Case cases[] = {{"honest header", std::nullopt, false},
                          {"header claiming 1000 bytes", 1000u, false},
                          {"a look ahead is cut too", std::nullopt, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log->clear();
        ZipTestMember member = zipMember("bomb.xml", document, 8);
        // A set value replaces the member's local header size, so a header claiming 1000 bytes
        // must not stop the cut; nullopt leaves the true size.
        member.localUncompressedSize = c.claimedSize;
        ZipTestArchive archive;
        archive.add(member);
        const std::string book = m_folder.writeFile("bomb.zip", archive.finish());
        RecordingParser parser;
        std::size_t seen = 0;
        if (c.look) {
            parser.keepDocumentText();
            parser.m_onStart = [&parser, &seen](const char* tag, const char**) {
                if (std::string(tag) == "a") {
                    seen = parser.documentText().size();
                }
            };
        }
        EXPECT_TRUE(parser.readDocument(File(book + "?bomb.xml")));
        // The look sees exactly kMaxDocumentSize bytes of document text, never more.
        EXPECT_EQ(seen, c.look ? static_cast<std::size_t>(XMLParser::kMaxDocumentSize) : 0u);
        ASSERT_GE(parser.m_events.size(), 3u);
        EXPECT_EQ(parser.m_events[1], "<a");
        // No "<b" event may arrive, as that element lies beyond the limit.
        EXPECT_EQ(std::count(parser.m_events.begin(), parser.m_events.end(), "<b"), 0);
        EXPECT_LE(static_cast<int64_t>(parser.m_text.size()), XMLParser::kMaxDocumentSize);
        EXPECT_TRUE(loggedCut());
        ZipEntryCache::remove(book);
    }
}

// A document within the limit is read whole.
TEST_F(XMLParserTest, ADocumentJustWithinTheSizeLimitIsReadWhole)
{
    const std::string open = "<doc>";
    const std::string close = "<b/></doc>";
    // The document is exactly kMaxDocumentSize bytes, with <b/> at its very end.
    const std::string document = open
        + std::string(static_cast<std::size_t>(XMLParser::kMaxDocumentSize) - open.size() - close.size(), ' ') + close;
    RecordingParser parser;
    EXPECT_TRUE(parse(parser, document));
    EXPECT_EQ(std::count(parser.m_events.begin(), parser.m_events.end(), "<b"), 1);
    EXPECT_FALSE(loggedCut());
}

TEST(XMLReferenceTest, UrlDecode)
{
    // A % followed by two hex digits decodes, in either case. A lone % at the end, "%2" at the end
    // and "%zz" or "%g4" are kept as they stand, and in "%%41" the first % stays while "%41"
    // decodes.
    const std::pair<std::string, std::string> cases[] = {
        {"a%20b", "a b"}, {"50%", "50%"},     {"a%2", "a%2"},
        {"%4g", "\x04"},  {"%41%42c", "ABc"}, {"%E4%B8%AD.html", "\xE4\xB8\xAD.html"},
        {"%zz", "%zz"},   {"%g4", "%g4"},     {"%%41", "%A"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(urlDecode(c.first), c.second);
    }
}

TEST(XMLReferenceTest, ReferenceLinkType)
{
    // Lower-case http, https and ftp with "://" and mailto: give 37; upper-case HTTP, a relative
    // path, "http:/" and the empty string give 15.
    const std::pair<std::string, int> cases[] = {
        {"http://example.com", 37}, {"https://example.com", 37}, {"ftp://host/file", 37}, {"mailto:a@b.c", 37},
        {"HTTP://x", 15},           {"chapter2.xhtml#note", 15}, {"http:/x", 15},         {"", 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(referenceLinkType(c.first), c.second);
    }
}

} // namespace
