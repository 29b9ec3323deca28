#include "engine/formats/txt/TxtXHtmlMaker.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/formats/txt/FileOperService.h"
#include "engine/foundation/base/StringUtil.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/xml/XMLParser.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// The chapter template as the reader ships it: one line, read without its line end.
const std::string kTemplate = "<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\" "
                              "xml:lang=\"zh-CN\"><head><meta http-equiv=\"Content-Type\" "
                              "content=\"application/xhtml+xml; charset=utf-8\" /><link href=\"Txt.css\" "
                              "rel=\"stylesheet\" type=\"text/css\"/></head><body>";
const std::string kTail = "</body></html>";
const std::string kReplacement = "\xEF\xBF\xBD";

// Collects the text of every h4 and p element of a document.
class ParagraphCollector : public XMLParser
{
public:
    void startElementHandler(const char* tag, const char**) override
    {
        const std::string name = tag;
        if (name == "p" || name == "h4") {
            m_open = true;
            texts.push_back(name + ":");
        }
    }
    void endElementHandler(const char*) override { m_open = false; }
    void characterDataHandler(const char* text, int length) override
    {
        if (m_open) {
            texts.back().append(text, static_cast<std::size_t>(length));
        }
    }

    std::vector<std::string> texts;

private:
    bool m_open = false;
};

// Records every event, each piece of character data on its own (the pieces decide where white space stays).
class PieceRecorder : public XMLParser
{
public:
    void startElementHandler(const char* tag, const char** attributes) override
    {
        std::string event = std::string("<") + tag;
        for (const char** attribute = attributes; attribute[0] != nullptr; attribute += 2) {
            event += std::string(" ") + attribute[0] + "=" + attribute[1];
        }
        events.push_back(event);
    }
    void endElementHandler(const char* tag) override { events.push_back(std::string("</") + tag); }
    void characterDataHandler(const char* text, int length) override
    {
        events.push_back("'" + std::string(text, static_cast<std::size_t>(length)) + "'");
    }
    bool processNamespaces() override { return true; }
    bool readsHtml() const override { return true; }

    std::vector<std::string> events;
};

// The chapter text of text[start, end) made the way the maker made it when it copied each line out first (read with
// FileOperService::getLine, trimmed with strip, its ideographic spaces erased): what it must still make.
std::string chapterLineByLine(const std::vector<char>& text, int32_t start, int32_t end, const std::string& bookTitle)
{
    const auto size = static_cast<int32_t>(text.size());
    start = std::min(std::max(start, 0), size);
    end = std::min(std::max(end, start), size);
    std::string content = kTemplate;
    bool shown = false;
    FileOperService reader;
    std::string line;
    int32_t position = start;
    bool first = true;
    while (start < end && reader.getLine(text.data(), line, &position, end, false)) {
        if (line.empty()) {
            continue;
        }
        strip(line);
        std::size_t skip = 0;
        while (line.compare(skip, 3, "\xE3\x80\x80") == 0) {
            skip += 3;
        }
        if (skip < line.size()) {
            line.erase(0, skip);
            shown = true;
        }
        content += first ? "<h4>" : "<p>";
        TxtXHtmlMaker::appendXmlText(line, &content);
        content += first ? "</h4>\n<p></p>\n" : "</p>\n";
        first = false;
        line.clear();
    }
    if (!shown) {
        content = kTemplate;
        if (end >= size) {
            content += "<h4>";
            TxtXHtmlMaker::appendXmlText(bookTitle, &content);
            content += "</h4>\n";
        }
    }
    return content + kTail;
}

class TxtXHtmlMakerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_log = &installEngineTestPlatform();
        m_book.bookTitle = "T&x <Book>";
    }

    // Makes the chapter file of text[start, end) (the whole text for end -1) at `name` and returns its content.
    std::string make(const std::string& text, int32_t start = 0, int32_t end = -1, const std::string& name = "c.html")
    {
        m_text.assign(text.begin(), text.end());
        TxtXHtmlMaker maker(m_book, m_text.data(), static_cast<int32_t>(m_text.size()), kTemplate, kTail);
        const std::string path = m_folder.filePath(name);
        EXPECT_TRUE(maker.loadContentToXHtmlFile(start, end < 0 ? static_cast<int32_t>(text.size()) : end, path));
        EXPECT_TRUE(maker.waitChapterFile());
        return readWholeFile(path);
    }

    // The h4 and p texts of a chapter file as an XML parser reads them; fails the test when the file is not
    // well-formed.
    std::vector<std::string> parse(const std::string& name)
    {
        m_log->clear();
        ParagraphCollector collector;
        EXPECT_TRUE(collector.readDocument(File(m_folder.filePath(name))));
        EXPECT_TRUE(m_log->linesWithTag("XMLReaderInternal").empty()) << "the chapter file is not well-formed";
        return collector.texts;
    }

    CapturingLogger* m_log = nullptr;
    TempFolder m_folder;
    BookInfo m_book;
    std::vector<char> m_text;
};

TEST_F(TxtXHtmlMakerTest, ChapterFileHoldsTheTitleOnceAndParagraphsEscaped)
{
    EXPECT_EQ(make("A&B\nc<d\n"), kTemplate + "<h4>A&amp;B</h4>\n<p></p>\n<p>c&lt;d</p>\n" + kTail);
    EXPECT_EQ(parse("c.html"), std::vector<std::string>({"h4:A&B", "p:", "p:c<d"}));
}

// A chapter that shows nothing is the opening before a title on the book's first line (no paragraph, so no blank
// page) or a book without text (its title).
TEST_F(TxtXHtmlMakerTest, BlankChapterHoldsNothingBeforeTextAndTheBookTitleWhenTheTextEnds)
{
    const std::string ideographic = "\xE3\x80\x80";
    const std::string opening = "\t\n" + ideographic + ideographic + "\n  \r\n\n";
    const std::string title = "<h4>T&amp;x &lt;Book&gt;</h4>\n";
    struct Case
    {
        const char* name;
        std::string text;
        int32_t end; // -1: the whole text
        std::string body;
    };
    const Case cases[] = {
        {"nothing before the first title", "first line\n", 0, ""},
        {"blank lines and blanks before the first title", opening + "first line\n",
         static_cast<int32_t>(opening.size()), ""},
        {"a book without text", "", -1, title},
        {"a book of blank lines and blanks", opening, -1, title},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(make(c.text, 0, c.end, std::string(c.name) + ".html"), kTemplate + c.body + kTail);
    }
}

TEST_F(TxtXHtmlMakerTest, LinesBecomeParagraphs)
{
    const std::string ideographic = "\xE3\x80\x80";
    struct Case
    {
        const char* name;
        std::string text;
        int32_t start;
        int32_t end; // -1: the whole text
        std::string body;
    };
    const Case cases[] = {
        {"blank lines and lines of spaces give nothing", "\n\n   \nTitle\r\n\r\n  body  \n", 0, -1,
         "<h4>Title</h4>\n<p></p>\n<p>body</p>\n"},
        {"a line of tabs gives an empty paragraph", "T\n\t\t\nx", 0, -1, "<h4>T</h4>\n<p></p>\n<p></p>\n<p>x</p>\n"},
        {"leading ideographic spaces are dropped", ideographic + ideographic + "indented\n", 0, -1,
         "<h4>indented</h4>\n<p></p>\n"},
        {"a line of ideographic spaces stays", "T\n" + ideographic + ideographic + "\n", 0, -1,
         "<h4>T</h4>\n<p></p>\n<p>" + ideographic + ideographic + "</p>\n"},
        {"the last line without a line end", "T\r\nlast", 0, -1, "<h4>T</h4>\n<p></p>\n<p>last</p>\n"},
        {"a range inside the text", "one\ntwo\nthree\n", 4, 8, "<h4>two</h4>\n<p></p>\n"},
        {"a range beyond the text is cut at its end", "one\ntwo", 4, 100, "<h4>two</h4>\n<p></p>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(make(c.text, c.start, c.end, std::string(c.name) + ".html"), kTemplate + c.body + kTail);
    }
}

TEST_F(TxtXHtmlMakerTest, TextBecomesWellFormedCharacterData)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"a\fb", "ab"},
        {std::string("a\0b\x01\x1F", 5), "ab"},
        {"a\tb", "a\tb"},
        {"x > y", "x &gt; y"},
        {"\xFF", kReplacement},
        {"\xC0\x80", kReplacement + kReplacement}, // an overlong form
        {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement}, // a surrogate
        {"\xE4\xB8", kReplacement}, // cut off by the end
        {"\xE4\xB8x", kReplacement + "x"},
        {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement}, // beyond U+10FFFF
        {"a\xEF\xBF\xBE\xEF\xBF\xBFz", "az"}, // U+FFFE and U+FFFF are no XML characters
        {"\xE4\xB8\x80\xF0\x9F\x98\x80\xC3\xA9", "\xE4\xB8\x80\xF0\x9F\x98\x80\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        std::string out;
        TxtXHtmlMaker::appendXmlText(c.text, &out);
        EXPECT_EQ(out, c.expected);
    }

    // A stray form feed or a GB18030 byte sequence never cuts a chapter short.
    make("T\nbefore\f after\n\xB5\xDA\xD2\xBB\xD5\xC2\nend & more\n");
    const std::vector<std::string> texts = parse("c.html");
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[2], "p:before after");
    EXPECT_NE(texts[3].find(kReplacement), std::string::npos);
    EXPECT_EQ(texts[4], "p:end & more");
}

// Latin text is passed over eight bytes at a time: a byte to escape, drop or replace changes the text in whatever
// place of a group of eight it stands, and in runs of any length around it.
TEST_F(TxtXHtmlMakerTest, EveryByteToChangeIsChangedInEveryPlaceOfALatinRun)
{
    struct Case
    {
        std::string byte;
        std::string expected;
    };
    const Case cases[] = {
        {"&", "&amp;"},
        {"<", "&lt;"},
        {">", "&gt;"},
        {std::string(1, '\0'), ""},
        {"\x01", ""},
        {"\x1F", ""},
        {"\x7F", "\x7F"},
        {"\xFF", kReplacement},
        {"\x80", kReplacement},
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xE4\xB8\xAD", "\xE4\xB8\xAD"},
    };
    for (const Case& c : cases) {
        for (std::size_t before = 0; before < 20; ++before) {
            for (const std::size_t after :
                 {std::size_t {0}, std::size_t {1}, std::size_t {7}, std::size_t {8}, std::size_t {17}}) {
                const std::string run = "The whale, 1851; [a] 'b' \"c\" ~{}|^`@#$%*+=/\\:?!";
                const std::string head = run.substr(0, before);
                const std::string tail = run.substr(run.size() - after);
                SCOPED_TRACE(testing::PrintToString(head + c.byte + tail));
                std::string out;
                TxtXHtmlMaker::appendXmlText(head + c.byte + tail, &out);
                ASSERT_EQ(out, head + c.expected + tail);
            }
        }
    }
}

TEST_F(TxtXHtmlMakerTest, CompleteFileIsKeptAndAnIncompleteOneMadeAgain)
{
    const std::string made = kTemplate + "<h4>new</h4>\n<p></p>\n" + kTail;
    struct Case
    {
        const char* name;
        std::string existing;
        std::string expected;
    };
    const Case cases[] = {
        {"complete", "<p>old</p>" + kTail, "<p>old</p>" + kTail},
        {"cut before its tail", kTemplate + "<h4>new</h4>\n<p>ne", made},
        {"shorter than the tail", "</body>", made},
        {"empty", "", made},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.writeFile("c.html", c.existing);
        EXPECT_EQ(make("new\n"), c.expected);
    }
}

TEST_F(TxtXHtmlMakerTest, NothingIsWrittenWithoutTemplateOrWhereWritingFails)
{
    const std::vector<char> text = {'a', '\n'};
    TxtXHtmlMaker withoutTemplate(m_book, text.data(), 2, "", kTail);
    EXPECT_FALSE(withoutTemplate.loadContentToXHtmlFile(0, 2, m_folder.filePath("c.html")));
    EXPECT_FALSE(fs::exists(m_folder.filePath("c.html")));

    // A chapter is written beside its layout, short or long: a file that cannot be written is reported by the
    // wait, once, and the next one is written.
    struct Case
    {
        const char* name;
        std::size_t lineBytes;
    };
    const Case cases[] = {{"short", 1}, {"long", 300 * 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> chapter = {'a', '\n'};
        chapter.insert(chapter.end(), c.lineBytes, 'b');
        chapter.push_back('\n');
        const auto size = static_cast<int32_t>(chapter.size());
        TxtXHtmlMaker maker(m_book, chapter.data(), size, kTemplate, kTail);
        EXPECT_TRUE(maker.loadContentToXHtmlFile(0, size, m_folder.filePath("missing/d.html")));
        EXPECT_FALSE(maker.waitChapterFile());
        EXPECT_TRUE(maker.waitChapterFile());
        EXPECT_FALSE(fs::exists(m_folder.filePath("missing/d.html")));
        EXPECT_TRUE(maker.loadContentToXHtmlFile(0, size, m_folder.filePath("d.html")));
        EXPECT_TRUE(maker.waitChapterFile());
        EXPECT_EQ(readWholeFile(m_folder.filePath("d.html")),
                  kTemplate + "<h4>a</h4>\n<p></p>\n<p>" + std::string(c.lineBytes, 'b') + "</p>\n" + kTail);
        fs::remove(m_folder.filePath("d.html"));
    }
}

// A chapter of a template that is not plain XML (it has a document type) is not handed over: the parse reads it
// from its file, so the file is complete once the make returns, and one that cannot be written fails the make.
TEST_F(TxtXHtmlMakerTest, ChapterReadFromItsFileIsThereWhenTheMakeReturns)
{
    const std::string withDocumentType
        = "<?xml version=\"1.0\" encoding=\"utf-8\"?><!DOCTYPE html>" + kTemplate.substr(kTemplate.find("<html"));
    std::string text;
    for (int line = 0; line < 20000; ++line) {
        text += "line " + std::to_string(line) + "\n";
    }
    const auto size = static_cast<int32_t>(text.size());
    TxtXHtmlMaker plain(m_book, text.data(), size, kTemplate, kTail);
    const std::shared_ptr<const std::string> plainText = plain.takeChapterText(0, size);
    ASSERT_NE(plainText, nullptr);

    TxtXHtmlMaker maker(m_book, text.data(), size, withDocumentType, kTail);
    const std::string path = m_folder.filePath("c.html");
    ASSERT_TRUE(maker.loadContentToXHtmlFile(0, size, path));
    // Compared whole, not printed: the chapter is long.
    EXPECT_TRUE(readWholeFile(path) == withDocumentType + plainText->substr(kTemplate.size()))
        << "the chapter file is not complete when the make returns";
    EXPECT_EQ(maker.takeChapterText(0, size), nullptr);
    EXPECT_TRUE(maker.waitChapterFile());

    EXPECT_FALSE(maker.loadContentToXHtmlFile(0, size, m_folder.filePath("missing/c.html")));
    EXPECT_TRUE(maker.waitChapterFile());
}

// The parse reads a chapter from the text the maker hands over, not through expat from the file: for any book
// text (every kind of byte, at every offset around the 2048-byte ends of expat's buffer) the maker's chapter text
// is plain XML and gives exactly the events expat gives for the file.
TEST_F(TxtXHtmlMakerTest, ChapterTextGivesExpatsEventsForAnyText)
{
    const std::vector<std::string> units = {"a",
                                            "word",
                                            " ",
                                            "  ",
                                            "\t",
                                            " \t ",
                                            "\n",
                                            "\r\n",
                                            "\r",
                                            "\n\n",
                                            "\xE3\x80\x80",
                                            "\xE4\xB8\xAD",
                                            "\xEF\xBC\x81",
                                            "\xC3\xA9",
                                            "e\xCC\x81",
                                            "\xF0\x9F\x98\x80",
                                            "\xF0\x90\x80\x80",
                                            "\xF4\x8F\xBF\xBF",
                                            "&",
                                            "<",
                                            ">",
                                            "]]>",
                                            "]",
                                            "]]",
                                            "\"'",
                                            std::string(1, '\0'),
                                            "\x01",
                                            "\x0B",
                                            "\x0C",
                                            "\x1F",
                                            "\x7F",
                                            "\xEF\xBF\xBE",
                                            "\xEF\xBF\xBF",
                                            "\xED\xA0\x80",
                                            "\xED\xBF\xBF",
                                            "\xC0\xAF",
                                            "\xE0\x80\xAF",
                                            "\xFF",
                                            "\xFE",
                                            "\xE4\xB8",
                                            "\xF0\x9F\x98",
                                            "\x80",
                                            "\xF5\x80\x80\x80",
                                            "\xEF\xBB\xBF",
                                            "\xC2\x85",
                                            "\xE2\x80\xA8"};
    std::mt19937 random(20261214);
    const auto pick = [&random](std::size_t count) { return static_cast<std::size_t>(random() % count); };
    for (int round = 0; round < 60; ++round) {
        std::string text;
        const std::size_t size = 1 + pick(9000);
        while (text.size() < size) {
            const std::size_t kind = pick(10);
            if (kind == 0) {
                // A long run of one unit, so that its edges fall anywhere.
                const std::string& unit = units[pick(units.size())];
                for (std::size_t n = pick(700); n > 0; --n) {
                    text += unit;
                }
            } else if (kind == 1) {
                text += std::string(pick(40), ' ');
            } else {
                text += units[pick(units.size())];
            }
        }
        if (round % 4 == 0 && text.back() != '\n') {
            text.pop_back();
        }
        m_text.assign(text.begin(), text.end());
        const auto textSize = static_cast<int32_t>(m_text.size());
        TxtXHtmlMaker maker(m_book, m_text.data(), textSize, kTemplate, kTail);
        // The whole text, an empty range, and ranges starting anywhere (inside a character too).
        const int32_t from = round % 3 == 0 ? 0 : static_cast<int32_t>(pick(m_text.size()));
        const int32_t to = round % 5 == 0 ? from : from + static_cast<int32_t>(pick(m_text.size() - from + 1));
        SCOPED_TRACE("round " + std::to_string(round) + " [" + std::to_string(from) + ", " + std::to_string(to) + ")");
        const std::string name = "c" + std::to_string(round) + ".html";
        ASSERT_TRUE(maker.loadContentToXHtmlFile(from, to, m_folder.filePath(name)));
        // Handed over while its file is written.
        const std::shared_ptr<const std::string> taken = maker.takeChapterText(from, to);
        ASSERT_NE(taken, nullptr);
        const std::string& chapter = *taken;
        ASSERT_TRUE(maker.waitChapterFile());
        ASSERT_EQ(chapter, readWholeFile(m_folder.filePath(name)));

        PieceRecorder expat;
        const bool expatRead = expat.readDocument(File(m_folder.filePath(name)));
        m_log->clear();
        PieceRecorder replayed;
        bool read = !expatRead;
        ASSERT_TRUE(replayed.readPlainDocument(chapter, name, &read, true));
        EXPECT_TRUE(m_log->linesWithTag("XMLReaderInternal").empty()) << "the chapter text is not plain XML";
        EXPECT_EQ(read, expatRead);
        ASSERT_EQ(replayed.events, expat.events);
    }
}

// The maker reads each line in place, trimmed by its bounds: over the real books (whole, and cut into ranges that
// start and end anywhere, inside a line end or a character too) and over texts made of the bytes that decide where
// a line ends, what it keeps and what it drops, it makes the chapter text a copy of every line made.
TEST_F(TxtXHtmlMakerTest, ChapterTextIsTheOneMadeFromCopiedLines)
{
    std::mt19937 random(20261215);
    const auto pick = [&random](std::size_t count) { return static_cast<std::size_t>(random() % count); };
    const auto check = [this](const std::vector<char>& text, int32_t start, int32_t end) {
        SCOPED_TRACE("[" + std::to_string(start) + ", " + std::to_string(end) + ") of " + std::to_string(text.size()));
        TxtXHtmlMaker maker(m_book, text.data(), static_cast<int32_t>(text.size()), kTemplate, kTail);
        const std::shared_ptr<const std::string> chapter = maker.takeChapterText(start, end);
        ASSERT_NE(chapter, nullptr);
        ASSERT_EQ(*chapter, chapterLineByLine(text, start, end, m_book.bookTitle));
    };

    for (const char* name : {"moby-dick.txt", "sanguo-full-utf8.txt", "sanguo-utf8-bom.txt", "sanguo-gb18030.txt",
                             "sanguo-utf16le-bom.txt"}) {
        SCOPED_TRACE(name);
        const std::string bytes = readWholeFile(testDataPath(std::string("txt/") + name));
        ASSERT_FALSE(bytes.empty());
        const std::vector<char> text(bytes.begin(), bytes.end());
        const auto size = static_cast<int32_t>(text.size());
        check(text, 0, size);
        for (int range = 0; range < 12; ++range) {
            const auto start = static_cast<int32_t>(pick(text.size()));
            check(text, start,
                  start + static_cast<int32_t>(pick(std::min<std::size_t>(text.size() - start, 200000) + 1)));
        }
    }

    const std::vector<std::string> units = {"a",
                                            "word",
                                            " ",
                                            "  ",
                                            "\t",
                                            "\v",
                                            "\f",
                                            " \t ",
                                            "\n",
                                            "\r\n",
                                            "\r",
                                            "\r\r",
                                            "\n\r",
                                            "\n\n",
                                            "\r\r\n",
                                            "\xE3\x80\x80",
                                            "\xE3\x80\x80\xE3\x80\x80",
                                            "\xE3\x80",
                                            "\xE4\xB8\xAD",
                                            "&",
                                            "<",
                                            ">",
                                            std::string(1, '\0'),
                                            "\x01",
                                            "\xFF",
                                            "\xEF\xBF\xBE",
                                            "\xC3\xA9"};
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        const std::size_t size = 1 + pick(round % 10 == 0 ? 40000 : 300);
        while (bytes.size() < size) {
            const std::string& unit = units[pick(units.size())];
            for (std::size_t n = pick(6) == 0 ? 1 + pick(40) : 1; n > 0; --n) {
                bytes += unit;
            }
        }
        const std::vector<char> text(bytes.begin(), bytes.end());
        const auto whole = static_cast<int32_t>(text.size());
        SCOPED_TRACE("round " + std::to_string(round));
        check(text, 0, whole);
        const auto start = static_cast<int32_t>(pick(text.size()));
        check(text, start, start + static_cast<int32_t>(pick(text.size() - start + 1)));
    }
}

} // namespace
