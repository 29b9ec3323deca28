#include "engine/foundation/xml/XmlTextReplay.h"

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/io/File.h"
#include "engine/foundation/xml/XMLParser.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

// Records every event, each piece of character data on its own: "<tag name=value ...", "</tag", "'text'".
// With `stopAt` set, the handler of that event (counted from 1) interrupts the document, or cuts it off.
class PieceParser : public XMLParser
{
public:
    void startElementHandler(const char* tag, const char** attributes) override
    {
        std::string event = std::string("<") + tag;
        for (const char** attribute = attributes; attribute[0] != nullptr; attribute += 2) {
            event += std::string(" ") + attribute[0] + "=" + attribute[1];
        }
        record(event);
    }
    void endElementHandler(const char* tag) override { record(std::string("</") + tag); }
    void characterDataHandler(const char* text, int length) override
    {
        record("'" + std::string(text, static_cast<std::size_t>(length)) + "'");
    }
    bool processNamespaces() override { return true; }
    bool readsHtml() const override { return true; }

    std::vector<std::string> m_events;
    std::size_t m_stopAt = 0;
    bool m_cut = false;
    std::size_t m_throwAt = 0;

private:
    void record(const std::string& event)
    {
        m_events.push_back(event);
        if (m_events.size() == m_throwAt) {
            throw std::runtime_error("handler failed");
        }
        if (m_events.size() == m_stopAt) {
            if (m_cut) {
                cutDocument();
            } else {
                interrupt();
            }
        }
    }
};

class XmlTextReplayTest : public ::testing::Test
{
protected:
    void SetUp() override { installEngineTestPlatform(); }

    // The events and result of reading `document` through expat from a file, and from memory; the memory read
    // must take the document as plain XML.
    // *events (when given) gets expat's events.
    void expectSameAsExpat(const std::string& document, std::size_t stopAt = 0, bool cut = false,
                           std::vector<std::string>* events = nullptr)
    {
        PieceParser expat;
        expat.m_stopAt = stopAt;
        expat.m_cut = cut;
        const bool expatRead = expat.readDocument(File(m_folder.writeFile("doc.xhtml", document)));
        PieceParser replayed;
        replayed.m_stopAt = stopAt;
        replayed.m_cut = cut;
        bool read = !expatRead;
        ASSERT_TRUE(replayed.readPlainDocument(document, "doc.xhtml", &read));
        EXPECT_EQ(read, expatRead);
        ASSERT_EQ(replayed.m_events, expat.m_events);
        if (events != nullptr) {
            *events = expat.m_events;
        }
    }

    TempFolder m_folder;
};

const std::string kHead
    = "<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\" "
      "xml:lang=\"zh-CN\"><head><meta http-equiv=\"Content-Type\" content=\"application/xhtml+xml; "
      "charset=utf-8\" /><link href=\"Txt.css\" rel=\"stylesheet\" type=\"text/css\"/></head><body>";
const std::string kTail = "</body></html>\n<!-- chapter file 2 -->\n";

TEST_F(XmlTextReplayTest, SmallDocumentsGiveExpatsEvents)
{
    const std::vector<std::string> documents = {
        kHead + "<h4>Title</h4>\n<p></p>\n<p>A &amp; B &lt;c&gt; \"q\" 'a' &quot;&apos;</p>\n" + kTail,
        "<a><b x='1' y = \"2\"/>text]]x</a>",
        "\n<!-- before --><?pi some data?>\r\n<root>\r\nline\rnext\r\r\n\tt\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80</root >"
        "<!-- after -->\n",
        "<p>]] ] ]x]]</p>",
        "<p></p>",
        "<a><bb><a>x</a><b/></bb><abc>y</abc></a>",
    };
    for (const std::string& document : documents) {
        SCOPED_TRACE(document);
        expectSameAsExpat(document);
    }
}

// A white-space run that starts a piece counts for the XHTML reader, and no piece ends where a 2048-byte chunk of
// the document ends: every kind of text on every side of every offset near a chunk's end gives expat's pieces.
TEST_F(XmlTextReplayTest, PiecesDoNotEndWhereAChunkEnds)
{
    const std::vector<std::string> pieces = {" ",        "  ",           "\t",
                                             "\r\n",     "\r",           "\n",
                                             "&amp;",    "&lt;",         "]",
                                             "]]",       "]x",           "]]x",
                                             "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                                             "<b/>",     "</p>\n<p>",    "<!--c-->",
                                             "ab"};
    // The events from the start of the last paragraph on.
    const auto pieceEvents = [](const std::vector<std::string>& events) {
        const auto start = std::find(events.rbegin(), events.rend(), "<p");
        return std::vector<std::string>(start.base(), events.end());
    };
    for (const std::string& piece : pieces) {
        // The paragraph's text far from a chunk's end, after a padding paragraph; then the same text after a
        // padding that makes it start at each offset near one.
        const auto document = [&piece](std::size_t lead) {
            const std::string padding = "<p>" + std::string(lead - kHead.size() - 3 - 8, 'x') + "</p>\n<p>";
            return kHead + padding + "word" + piece + "y" + piece + "z</p>" + kTail;
        };
        std::vector<std::string> far;
        expectSameAsExpat(document(1000), 0, false, &far);
        for (std::size_t lead = 2030; lead < 2052; ++lead) {
            SCOPED_TRACE(std::to_string(lead) + " [" + piece + "]");
            std::vector<std::string> near;
            expectSameAsExpat(document(lead), 0, false, &near);
            if (HasFatalFailure()) {
                return;
            }
            EXPECT_EQ(pieceEvents(near), pieceEvents(far));
        }
    }
}

// Latin text is passed over eight bytes at a time, whichever byte of a group of eight a "]" stands at: "]" and "]]"
// stay in their piece near a chunk's end too, and "]]>" is still refused, for every place of the text's first byte
// in a group.
TEST_F(XmlTextReplayTest, ABracketInAnyPlaceOfALatinRunEndsItsPieceAsWithExpat)
{
    for (std::size_t shift = 0; shift < 8; ++shift) {
        for (std::size_t lead = 2038; lead < 2050; ++lead) {
            for (const std::string piece : {"]", "]]", "]]>"}) {
                const std::string open = "<p" + std::string(shift, ' ') + ">";
                const std::string body(lead - kHead.size() - open.size(), 'x');
                const std::string document = kHead + open + body + piece + "yz</p>" + kTail;
                SCOPED_TRACE(std::to_string(shift) + " " + std::to_string(lead) + " [" + piece + "]");
                if (piece == "]]>") {
                    // Not plain XML: left to expat, which refuses it.
                    PieceParser replayed;
                    bool read = true;
                    ASSERT_FALSE(replayed.readPlainDocument(document, "doc.xhtml", &read));
                    ASSERT_TRUE(read);
                    continue;
                }
                expectSameAsExpat(document);
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

// A chapter long enough to be handed over in batches, also when it is interrupted or cut in a later batch.
TEST_F(XmlTextReplayTest, ALongChapterGivesExpatsEvents)
{
    std::string document = kHead;
    for (int i = 0; i < 8000; ++i) {
        document += "<p>word&amp;" + std::to_string(i % 10) + "  \xE5\xA4\xA9\xE4\xB8\x8B ]] x"
            + std::string(i % 7, ' ') + "end</p>\n";
    }
    document += kTail;
    ASSERT_GT(document.size(), 256u * 1024u);
    expectSameAsExpat(document);
    expectSameAsExpat(document, 20000);
    expectSameAsExpat(document, 20000, true);
}

// Latin text, read eight bytes at a time where no markup, bracket, line end or other character stands among
// them: random words and marks (never "]]>", which is left to expat), their runs ending anywhere near a chunk's
// end, give expat's pieces.
TEST_F(XmlTextReplayTest, LatinTextGivesExpatsPiecesWhereverItsRunsEnd)
{
    const std::vector<std::string> marks
        = {" ",  "  ",  "\t",       "\r\n",         "\n",   "&amp;",    "&lt;",      "&gt;", "]",
           "]]", "] ]", "\xC3\xA9", "\xE4\xB8\xAD", "\x7F", "<b>x</b>", "</p>\n<p>", "'",    "\""};
    std::mt19937 random(20261214);
    for (int round = 0; round < 40; ++round) {
        std::string body;
        const std::size_t size = 1 + random() % 7000;
        while (body.size() < size) {
            if (random() % 3 == 0) {
                body += marks[random() % marks.size()];
            } else {
                body += std::string(random() % 19, static_cast<char>('a' + random() % 26));
            }
        }
        SCOPED_TRACE("round " + std::to_string(round));
        expectSameAsExpat(kHead + "<p>" + body + "</p>" + kTail);
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST_F(XmlTextReplayTest, AnInterruptOrCutEndsTheDocumentAsWithExpat)
{
    const std::string document = kHead + "<p>one</p>\n<p>two<br/>three</p>\n" + kTail;
    for (std::size_t stopAt = 1; stopAt < 20; ++stopAt) {
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(std::to_string(stopAt) + (cut ? " cut" : " interrupted"));
            expectSameAsExpat(document, stopAt, cut);
        }
    }
}

// A handler that throws ends the document read from memory; the parser reads its next document through expat as
// it would have, and a cut there still ends it.
TEST_F(XmlTextReplayTest, AHandlerThatThrowsLeavesTheParserReadyForExpat)
{
    const std::string document = kHead + "<p>one</p>\n<p>two<br/>three</p>\n" + kTail;
    PieceParser expected;
    expected.m_stopAt = 12;
    expected.m_cut = true;
    static_cast<void>(expected.readDocument(File(m_folder.writeFile("doc.xhtml", document))));

    PieceParser parser;
    parser.m_throwAt = 3;
    bool read = false;
    EXPECT_THROW(parser.readPlainDocument(document, "doc.xhtml", &read, true), std::runtime_error);
    parser.m_events.clear();
    parser.m_throwAt = 0;
    parser.m_stopAt = 12;
    parser.m_cut = true;
    static_cast<void>(parser.readDocument(File(m_folder.filePath("doc.xhtml"))));
    EXPECT_EQ(parser.m_events, expected.m_events);
}

TEST_F(XmlTextReplayTest, OtherDocumentsAreLeftToExpat)
{
    const std::vector<std::string> documents = {
        "",
        "\xEF\xBB\xBF<p>a byte-order mark</p>",
        "<?xml version=\"1.0\" encoding=\"gbk\"?><p>x</p>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><p>x</p>",
        "<!DOCTYPE html><p>x</p>",
        "<p><![CDATA[x]]></p>",
        "<p>&nbsp;</p>",
        "<p>&#65;</p>",
        "<p>x</q>",
        "<ab>x</a>",
        "<a>x</ab>",
        "<a><bb>x</a></bb>",
        "<p>unclosed",
        "<p>a</p><p>second root</p>",
        "text before<p/>",
        "<p a=\"1\" a=\"2\"/>",
        "<p a=\"x&amp;y\"/>",
        "<p a=\"tab\there\"/>",
        "<p a=\"1\"b=\"2\"/>",
        "<p>]]></p>",
        "<p>\x01</p>",
        "<p>\xFF</p>",
        "<p>\xEF\xBF\xBE</p>",
        "<p>\xED\xA0\x80</p>",
        "<p>cut \xE4\xB8</p>",
        "<p><!-- a -- b --></p>",
        "<p><?xml version=\"1.0\"?></p>",
        "<\xC3\xA9/>",
    };
    for (const std::string& document : documents) {
        SCOPED_TRACE(document);
        PieceParser parser;
        bool read = false;
        EXPECT_FALSE(parser.readPlainDocument(document, "doc.xhtml", &read));
        EXPECT_TRUE(parser.m_events.empty());
    }
}

} // namespace
