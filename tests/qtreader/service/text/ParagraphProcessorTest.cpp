/*
 * Checks ParagraphProcessor, which decodes bytes [start, end) of a block into a paragraph's
 * elements: a control for each begin record, style elements, one word element per character
 * carrying its text kind, style and link, and images looked up in the book model. The fixture
 * registers image 7 of block 0, and the tests build blocks either with TextBlockWriter or by hand
 * from raw records. Every decoding goes through decode(), which also rebuilds the paragraph in
 * steps with start and decodeUntil and requires the same elements. describe() reduces a paragraph
 * to one line for comparison. Damaged ranges must be logged and must stop the decoding inside the
 * block.
 */
#include "qtreader/src/service/text/ParagraphProcessor.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <gtest/gtest.h>

#include "engine/formats/pagination/CharBlockCachedStorage.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/TextStyle.h"
#include "engine/qt/TextHyperlink.h"
#include "qtreader/src/service/text/QTBookParseFinishData.h"
#include "qtreader/src/service/text/QTTextStyle.h"
#include "qtreader/src/service/text/TextControlElement.h"
#include "qtreader/src/service/text/TextImageElement.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "qtreader/src/service/text/TextStyleElement.h"
#include "qtreader/src/service/text/TextWordElement.h"
#include "tests/qtreader/common/service/MessageCapture.h"
#include "tests/qtreader/service/text/TextBlockWriter.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr int32_t kP = 51;
constexpr int32_t kSpan = 25;
constexpr int32_t kLink = 53;
// SetUp registers this for image 7; a decoded image splits it at '?' into an archive path and an
// entry name, as ElementsCarryTheirStyleLinkAndImageFields expects.
const char kImagePath[] = "/books/a.epub?OEBPS/images/fig 1.png";

// The elements of a paragraph in one line: "[51]" a control element, "{s1}" the first style element, "a/51/s1"
// a word with its text kind and style ("-" for none), "/L1" the first link it carries, "<7:OEBPS/x.png>" an
// image with its number and member.
std::string describe(const TextParagraphService& paragraph)
{
    // Style elements are numbered in the order they appear; a word's style is then looked up here
    // by its object.
    std::map<const QObject*, int> styles;
    std::map<const QObject*, int> links;
    const auto styleName = [&styles](const QTTextStyle* style) {
        if (style == nullptr) {
            return std::string("-");
        }
        const auto found = styles.find(style);
        // A word whose style object no earlier style element brought in prints "s?".
        return found == styles.end() ? std::string("s?") : "s" + std::to_string(found->second);
    };
    const auto linkName = [&links](const TextHyperlink* link) {
        if (link == nullptr) {
            return std::string();
        }
        // emplace keeps a number already given, so links are numbered by first sight and a link
        // seen again prints the same "/L" number.
        const auto inserted = links.emplace(link, static_cast<int>(links.size()) + 1);
        return "/L" + std::to_string(inserted.first->second);
    };
    std::string text;
    for (int32_t i = 0; i < paragraph.getParagraphElementCount(); ++i) {
        const QPointer<TextElement> element = paragraph.getParagraphElement(i);
        if (!text.empty()) {
            text += ' ';
        }
        switch (element->getKind()) {
        case TextElement::kControl:
            text += "[" + std::to_string(static_cast<const TextControlElement*>(element.data())->code) + "]";
            break;
        case TextElement::kStyle: {
            const int number = static_cast<int>(styles.size()) + 1;
            styles[element->getTextStyle().data()] = number;
            text += "{s" + std::to_string(number) + "}";
            break;
        }
        case TextElement::kWord: {
            const auto* word = static_cast<const TextWordElement*>(element.data());
            text += word->text + "/" + std::to_string(word->textKind) + "/" + styleName(word->style.data())
                + linkName(word->link.data());
            break;
        }
        case TextElement::kImage: {
            const auto* image = static_cast<const TextImageElement*>(element.data());
            text += "<" + std::to_string(image->imageIndex) + ":" + image->entryName + ">"
                + linkName(image->link.data());
            break;
        }
        default:
            // An element of any other kind prints "?".
            text += "?";
        }
    }
    return text;
}

// Raw records for what the engine never writes.
std::string u16(int value)
{
    // Two bytes, low byte first: u16(300) gives 0x2C then 0x01.
    return std::string {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}
std::string beginRecord(int code)
{
    // A 16-bit type word, then the region code in the low byte of the second word, so only codes
    // up to 255 fit.
    return std::string {30, 0, static_cast<char>(code), 0};
}
std::string endRecord(int code)
{
    return std::string {31, 0, static_cast<char>(code), 0};
}
std::string textRecord(const std::string& ascii)
{
    // Type word 1, the byte length (twice the character count), then each char as one UTF-16 unit;
    // "ab" makes an 8-byte record, and only ASCII maps one char to one unit.
    std::string record = u16(1) + u16(static_cast<int>(ascii.size() * 2));
    for (const char c : ascii) {
        record += u16(c);
    }
    return record;
}
std::string emptyStyleRecord()
{
    // Four bytes with a zero second word; after a begin record it decodes to a style element,
    // printed {s1}.
    return u16(60) + u16(0);
}

class ParagraphProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installEngineTestPlatform();
        static int counter = 0;
        // Each test gets a book id of its own, so getBookModel hands it a separate model.
        m_book.bookId = "paragraph-processor-test-" + std::to_string(++counter);
        const std::shared_ptr<BookModel> model = getBookModel(m_book);
        model->getHtmlFileNames() = {"ch0.xhtml"};
        model->initBlockEntries(1);
        // Only image 7 of block 0 is known; an image record with any other number is unknown to
        // the decoder.
        ASSERT_TRUE(model->setImagePath(0, 7, kImagePath));
        m_results = std::make_unique<QTBookParseFinishData>(m_book);
    }

    void TearDown() override
    {
        m_results.reset();
        clearBookModel(m_book);
    }

    // A block written by the engine's own text model; `write` adds its records.
    std::string block(const std::function<void(TextBlockWriter&)>& write)
    {
        // No model is passed, so the addresses stay in the writer.
        TextBlockWriter writer(nullptr, m_folder.filePath("0.cache"), 0);
        write(writer);
        m_addresses = writer.addresses();
        return writer.finish();
    }

    // Decodes bytes [start, end) of `blockBytes`, held in a heap buffer of exactly the block's size so that
    // AddressSanitizer reports any read outside the block. Every paragraph is also made in steps of one and of
    // three elements, the block's bytes overwritten once the decoding started: the elements are the same.
    std::unique_ptr<TextParagraphService> decode(const std::string& blockBytes, int32_t start, int32_t end,
                                                 int32_t paragraphIndex = 0)
    {
        m_buffer = std::make_unique<char[]>(blockBytes.size());
        std::memcpy(m_buffer.get(), blockBytes.data(), blockBytes.size());
        ParagraphData data;
        data.blockIndex = 0;
        data.paragraphIndex = paragraphIndex;
        data.data = m_buffer.get();
        data.start = start;
        data.end = end;
        data.blockSize = static_cast<int32_t>(blockBytes.size());
        data.fileName = m_folder.filePath("0.cache");
        auto paragraph = std::make_unique<TextParagraphService>();
        // The processor appends to paragraph->elements; its hasText and hasImage flags are then
        // passed to init.
        ParagraphProcessor processor(m_results.get(), &data, &paragraph->elements);
        processor.readParagraphDataBuildTextElement();
        paragraph->init(0, paragraphIndex, processor.hasText, processor.hasImage, nullptr, m_results.get());
        const std::size_t count = paragraph->elements.size();
        for (const std::size_t step : {std::size_t {1}, std::size_t {3}}) {
            SCOPED_TRACE("made in steps of " + std::to_string(step));
            // Each round starts from the real bytes, since the previous round filled the buffer
            // with filler.
            std::memcpy(m_buffer.get(), blockBytes.data(), blockBytes.size());
            TextParagraphService stepped;
            ParagraphProcessor inSteps(m_results.get(), &data, &stepped.elements);
            inSteps.start();
            std::memset(m_buffer.get(), 0x3C, blockBytes.size());
            // The element count and both flags must already be known right after start, from bytes
            // since overwritten.
            EXPECT_EQ(inSteps.elementCount(), count);
            EXPECT_EQ(inSteps.hasText, processor.hasText);
            EXPECT_EQ(inSteps.hasImage, processor.hasImage);
            // Counting starts from one element, or zero when the paragraph is empty, and grows by
            // the step up to count.
            for (std::size_t made = std::min<std::size_t>(count, 1); made < count;) {
                made = std::min(made + step, count);
                inSteps.decodeUntil(made);
                EXPECT_EQ(stepped.elements.size(), made);
                EXPECT_EQ(inSteps.madeCount(), made);
            }
            // A request past the count must stop at the count, so the stepped paragraph ends up
            // equal to the whole decoding.
            inSteps.decodeUntil(count + 1);
            EXPECT_EQ(describe(stepped), describe(*paragraph));
        }
        // Puts the real bytes back after the stepped rounds overwrote them.
        std::memcpy(m_buffer.get(), blockBytes.data(), blockBytes.size());
        return paragraph;
    }

    // The whole block as one paragraph.
    std::unique_ptr<TextParagraphService> decodeAll(const std::string& blockBytes)
    {
        return decode(blockBytes, 0, static_cast<int32_t>(blockBytes.size()));
    }

    TempFolder m_folder;
    BookInfo m_book;
    std::unique_ptr<QTBookParseFinishData> m_results;
    std::vector<int64_t> m_addresses;
    std::unique_ptr<char[]> m_buffer;
};

TEST_F(ParagraphProcessorTest, DecodesWhatTheEngineWrites)
{
    TextStyle bold;
    bold.setFontWeight(1);
    struct Case
    {
        const char* name;
        std::function<void(TextBlockWriter&)> write;
        std::string elements;
        bool hasText;
        bool hasImage;
    };
    // In every expectation the paragraph's begin record gives its control "[51]" and its style
    // record gives "{s1}" before any text.
    const Case cases[] = {
        {"three characters from a six-byte text record", [](TextBlockWriter& w) { w.paragraph(kP, "abc"); },
         "[51] {s1} a/51/s1 b/51/s1 c/51/s1", true, false},
        {"an empty text record makes nothing",
         [](TextBlockWriter& w) {
             w.beginParagraph(kP);
             // A zero-length text record adds no element, so the paragraph has no text.
             w.text("");
             w.endParagraph(kP);
         },
         "[51] {s1}", false, false},
        {"one element per UTF-16 unit, CJK included", [](TextBlockWriter& w) { w.paragraph(31, "第1章\xC2\xA0"); },
         "[31] {s1} 第/31/s1 1/31/s1 章/31/s1  /31/s1", true, false},
        {"a character beyond U+FFFF is one element, as the engine counts it",
         [](TextBlockWriter& w) { w.paragraph(kP, "a\xF0\x9F\x98\x80\xF0\xA0\xAE\x9F\xF0\x9D\x91\xA5z"); },
         "[51] {s1} a/51/s1 \xF0\x9F\x98\x80/51/s1 \xF0\xA0\xAE\x9F/51/s1 \xF0\x9D\x91\xA5/51/s1 z/51/s1", true, false},
        {"a span without a style record of its own has no style",
         [](TextBlockWriter& w) {
             w.beginParagraph(kP);
             w.text("a");
             // The span's control appears, but with no style record inside it the word prints "-"
             // as its style.
             w.beginRegion(kSpan);
             w.text("b");
             w.endRegion(kSpan);
             w.text("c");
             w.endParagraph(kP);
         },
         "[51] {s1} a/51/s1 [25] b/25/- c/51/s1", true, false},
        {"a region's style ends with the region",
         [&bold](TextBlockWriter& w) {
             w.beginParagraph(kP);
             w.beginRegion(kSpan);
             w.style(bold);
             w.text("b");
             w.endRegion(kSpan);
             w.text("c");
             w.endParagraph(kP);
         },
         "[51] {s1} [25] {s2} b/25/s2 c/51/s1", true, false},
        {"the innermost region names the text kind",
         [](TextBlockWriter& w) {
             w.beginParagraph(kP);
             // Nested regions with no style records: each word takes the kind of the innermost
             // open region and has no style.
             w.beginRegion(17);
             w.beginRegion(18);
             w.text("x");
             w.endRegion(18);
             w.text("y");
             w.endRegion(17);
             w.endParagraph(kP);
         },
         "[51] {s1} [17] [18] x/18/- y/17/-", true, false},
        {"a link's characters share one link",
         [](TextBlockWriter& w) {
             w.beginParagraph(kP);
             // All three characters of one link point at a single link object, printed /L1.
             w.beginLink(3, 4, 15);
             w.text("abc");
             w.endRegion(kLink);
             w.text("d");
             w.endParagraph(kP);
         },
         "[51] {s1} [53] a/53/-/L1 b/53/-/L1 c/53/-/L1 d/51/s1", true, false},
        {"a note number in a sup element inside a link keeps the link",
         [](TextBlockWriter& w) {
             w.beginParagraph(kP);
             w.beginLink(3, 4, 15);
             w.beginRegion(19);
             w.text("12");
             w.endRegion(19);
             w.endRegion(kLink);
             w.endParagraph(kP);
         },
         "[51] {s1} [53] [19] 1/19/-/L1 2/19/-/L1", true, false},
        {"two links, two link objects",
         [](TextBlockWriter& w) {
             w.beginParagraph(kP);
             w.beginLink(0, 1, 15);
             w.text("a");
             w.endRegion(kLink);
             w.beginLink(0, 2, 37);
             w.text("b");
             w.endRegion(kLink);
             w.endParagraph(kP);
         },
         "[51] {s1} [53] a/53/-/L1 [53] b/53/-/L2", true, false},
        {"pre and blockquote regions are decoded like the others",
         [](TextBlockWriter& w) {
             w.beginParagraph(kP);
             w.beginRegion(9);
             w.text("a");
             w.endRegion(9);
             w.beginRegion(54);
             w.text("b");
             w.endRegion(54);
             w.endParagraph(kP);
         },
         "[51] {s1} [9] a/9/- [54] b/54/-", true, false},
        {"images are found by block and number; an unknown one is skipped whole",
         [](TextBlockWriter& w) {
             w.beginParagraph(kP);
             // The known image takes its entry name from the model's path, not from the id written
             // here; the unknown image 8 adds no element at all.
             w.image(7, "OEBPS/images/ignored-id.png");
             w.image(8, "OEBPS/images/unknown.png");
             w.text("z");
             w.endParagraph(kP);
         },
         "[51] {s1} <7:OEBPS/images/fig 1.png> z/51/s1", true, true},
        {"an image alone",
         [](TextBlockWriter& w) {
             w.beginParagraph(kP);
             w.beginLink(0, 5, 15);
             w.image(7, "x");
             w.endRegion(kLink);
             w.endParagraph(kP);
         },
         "[51] {s1} [53] <7:OEBPS/images/fig 1.png>/L1", false, true},
        // <p>A <span>B<div>C</div> D</span> E</p>: the span's end lands in the div's paragraph.
        {"the end of an inline element begun in an earlier paragraph does not end this one",
         [](TextBlockWriter& w) {
             // No end record for the paragraph: the stray span end is passed over and decoding
             // runs to the range's end.
             w.beginParagraph(kP);
             w.text("D");
             w.endRegion(kSpan);
             w.text("E");
         },
         "[51] {s1} D/51/s1 E/51/s1", true, false},
        {"decoding ends at the paragraph's own end record",
         [](TextBlockWriter& w) {
             w.paragraph(kP, "a");
             // Text after the paragraph's end record, still inside the range, is not decoded.
             w.text("b");
         },
         "[51] {s1} a/51/s1", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TextParagraphService> paragraph = decodeAll(block(c.write));
        EXPECT_EQ(describe(*paragraph), c.elements);
        EXPECT_EQ(paragraph->hasText, c.hasText);
        EXPECT_EQ(paragraph->hasImage, c.hasImage);
    }
}

TEST_F(ParagraphProcessorTest, ElementsCarryTheirStyleLinkAndImageFields)
{
    TextStyle centred;
    centred.setTextAlign(3);
    const std::string bytes = block([&centred](TextBlockWriter& w) {
        // The paragraph's own style carries text align 3, seen on element 1.
        w.beginParagraph(kP, &centred);
        w.beginLink(2, 9, 37);
        w.text("x");
        w.image(7, "id");
        w.endRegion(kLink);
        w.endParagraph(kP);
    });
    std::unique_ptr<TextParagraphService> paragraph = decodeAll(bytes);
    // The paragraph control, its style, the link control, the word and the image.
    ASSERT_EQ(paragraph->getParagraphElementCount(), 5);
    EXPECT_EQ(paragraph->getParagraphElement(1)->getTextStyle()->textAlign, 3);
    const auto* word = static_cast<const TextWordElement*>(paragraph->getParagraphElement(3).data());
    ASSERT_FALSE(word->link.isNull());
    EXPECT_EQ(word->link->blockIndex, 2);
    EXPECT_EQ(word->link->linkNumber, 9);
    EXPECT_EQ(word->link->linkType, 37);
    EXPECT_EQ(word->charClass, 4);
    const auto* image = static_cast<const TextImageElement*>(paragraph->getParagraphElement(4).data());
    EXPECT_EQ(image->archivePath, "/books/a.epub");
    EXPECT_EQ(image->entryName, "OEBPS/images/fig 1.png");
    EXPECT_EQ(image->blockIndex, 0);
    EXPECT_EQ(image->imageIndex, 7);
    // The word and the image inside the same link share one link object.
    EXPECT_EQ(image->link, word->link);

    // Each decoding makes its own link; the paragraph frees it once (AddressSanitizer checks that the second
    // element does not free it again), and leaves the shared control element alone.
    const QPointer<TextHyperlink> link = word->link;
    const QPointer<TextElement> control = paragraph->getParagraphElement(0);
    decodeAll(bytes).reset();
    EXPECT_FALSE(link.isNull());
    paragraph.reset();
    EXPECT_TRUE(link.isNull());
    EXPECT_FALSE(control.isNull());
}

// The layout draws a run bold exactly where the engine measures it bold (TextStyle::isBoldWeight): a weight from
// 600 on, "bold" and "bolder"; a run of a regular weight in a bold paragraph is drawn regular.
TEST_F(ParagraphProcessorTest, ARunIsDrawnBoldWhereItsWeightIsBold)
{
    const struct
    {
        const char* weight;
        bool bold;
    } cases[] = {
        {"bold", true}, {"bolder", true}, {"600", true},  {"700", true},      {"900", true},      {"normal", false},
        {"400", false}, {"500", false},   {"100", false}, {"lighter", false}, {"inherit", false}, {"initial", false},
    };
    TextStyle bold;
    bold.setFontWeight(TextStyle::fontWeightCode("bold"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight);
        TextStyle run;
        run.setFontWeight(TextStyle::fontWeightCode(c.weight));
        const std::string bytes = block([&](TextBlockWriter& w) {
            // The paragraph's weight is the opposite of the expected result, so a pass shows the
            // run's own weight decides.
            w.beginParagraph(kP, c.bold ? nullptr : &bold);
            w.beginRegion(kSpan);
            w.style(run);
            w.text("x");
            w.endRegion(kSpan);
            w.endParagraph(kP);
        });
        std::unique_ptr<TextParagraphService> paragraph = decodeAll(bytes);
        // The paragraph control, its style, the span control, the span's style, then the word.
        ASSERT_EQ(paragraph->getParagraphElementCount(), 5);
        const auto* word = static_cast<const TextWordElement*>(paragraph->getParagraphElement(4).data());
        ASSERT_FALSE(word->style.isNull());
        EXPECT_EQ(word->style->bold, c.bold);
        EXPECT_EQ(TextStyle::isBoldWeight(run.fontWeight()), c.bold);
    }
}

TEST_F(ParagraphProcessorTest, ALinkWithoutCharactersIsFreed)
{
    // Nothing holds the link; LeakSanitizer reports it if the decoder forgets it.
    const std::string bytes = block([](TextBlockWriter& w) {
        w.beginParagraph(kP);
        w.beginLink(0, 1, 15);
        w.endRegion(kLink);
        w.endParagraph(kP);
    });
    // The link control stays although no word or image carries the link.
    EXPECT_EQ(describe(*decodeAll(bytes)), "[51] {s1} [53]");
}

TEST_F(ParagraphProcessorTest, SecondParagraphOfABlock)
{
    const std::string bytes = block([](TextBlockWriter& w) {
        w.paragraph(kP, "one");
        w.paragraph(31, "two");
        w.paragraph(kP, "three");
    });
    ASSERT_EQ(m_addresses.size(), 3u);
    const auto second = decode(bytes, static_cast<int32_t>(m_addresses[1]), static_cast<int32_t>(m_addresses[2]), 1);
    // Decoding from the second address yields only that paragraph, with its own control code 31.
    EXPECT_EQ(describe(*second), "[31] {s1} t/31/s1 w/31/s1 o/31/s1");
    const auto last = decode(bytes, static_cast<int32_t>(m_addresses[2]), static_cast<int32_t>(bytes.size()), 2);
    EXPECT_EQ(last->getText(), "three");
}

// CR LF is one line end, as HTML reads it: the CR keeps its element (stored positions count it) as a control that
// takes no room and ends no line; a lone CR stays a line end. Right after the start of preformatted text the LF
// (of LF or CR LF) is such a control too. The text may go on in the next text record.
TEST_F(ParagraphProcessorTest, ACarriageReturnBeforeALineFeedIsAControl)
{
    // In the expected lines the CR or leading LF turned control prints as [9], the same text as
    // the preformatted begin control.
    constexpr int kPre = 9;
    const struct
    {
        const char* name;
        std::string bytes;
        std::string elements;
    } cases[] = {
        {"CR LF", beginRecord(kP) + emptyStyleRecord() + textRecord("a\r\nb") + endRecord(kP),
         "[51] {s1} a/51/s1 [9] \n/51/s1 b/51/s1"},
        {"a lone CR", beginRecord(kP) + emptyStyleRecord() + textRecord("a\rb") + endRecord(kP),
         "[51] {s1} a/51/s1 \r/51/s1 b/51/s1"},
        {"LF CR", beginRecord(kP) + emptyStyleRecord() + textRecord("a\n\rb") + endRecord(kP),
         "[51] {s1} a/51/s1 \n/51/s1 \r/51/s1 b/51/s1"},
        {"CR LF over two text records",
         beginRecord(kP) + emptyStyleRecord() + textRecord("a\r") + textRecord("\nb") + endRecord(kP),
         "[51] {s1} a/51/s1 [9] \n/51/s1 b/51/s1"},
        {"a CR ending a record before a style record",
         beginRecord(kP) + emptyStyleRecord() + textRecord("a\r") + emptyStyleRecord() + textRecord("\nb")
             + endRecord(kP),
         "[51] {s1} a/51/s1 \r/51/s1 {s2} \n/51/s2 b/51/s2"},
        {"a CR ending the paragraph", beginRecord(kP) + emptyStyleRecord() + textRecord("a\r") + endRecord(kP),
         "[51] {s1} a/51/s1 \r/51/s1"},
        {"LF after the start of preformatted text",
         beginRecord(kPre) + emptyStyleRecord() + textRecord("\nab\r\nc") + endRecord(kPre),
         "[9] {s1} [9] a/9/s1 b/9/s1 [9] \n/9/s1 c/9/s1"},
        {"CR LF after the start of preformatted text",
         beginRecord(kPre) + emptyStyleRecord() + textRecord("\r\nab") + endRecord(kPre),
         "[9] {s1} [9] [9] a/9/s1 b/9/s1"},
        {"CR LF after the start of preformatted text over two records",
         beginRecord(kPre) + emptyStyleRecord() + textRecord("\r") + textRecord("\nab") + endRecord(kPre),
         "[9] {s1} [9] [9] a/9/s1 b/9/s1"},
        {"a lone CR after the start of preformatted text",
         beginRecord(kPre) + emptyStyleRecord() + textRecord("\rab") + endRecord(kPre), "[9] {s1} [9] a/9/s1 b/9/s1"},
        {"a lone CR after the start of preformatted text, then CR LF",
         beginRecord(kPre) + emptyStyleRecord() + textRecord("\r\r\nab") + endRecord(kPre),
         "[9] {s1} [9] [9] \n/9/s1 a/9/s1 b/9/s1"},
        {"a lone CR after the start of preformatted text, then a lone CR",
         beginRecord(kPre) + emptyStyleRecord() + textRecord("\r\rab") + endRecord(kPre),
         "[9] {s1} [9] \r/9/s1 a/9/s1 b/9/s1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(*decodeAll(c.bytes)), c.elements);
    }
}

TEST_F(ParagraphProcessorTest, MissingStyleRecordIsLoggedAndDecoded)
{
    MessageCapture log;
    const std::string bytes = beginRecord(kP) + textRecord("ab") + endRecord(kP);
    const std::unique_ptr<TextParagraphService> paragraph = decodeAll(bytes);
    // The style record is missing, so no style element appears and the words carry no style.
    EXPECT_EQ(describe(*paragraph), "[51] a/51/- b/51/-");
    // endFileIndex 16 is the range's end: a 4-byte begin record, 8 bytes of text record for "ab"
    // and a 4-byte end record.
    EXPECT_TRUE(MessageCapture::messages().contains(
        "illegal paragraph readParagraphDataBuildTextElement : Entry::STYLE_CSS != dataTypeblockIndex 0 "
        "paragraphIndex : 0 startFileIndex : 0 endFileIndex : 16"));
}

TEST_F(ParagraphProcessorTest, UnknownRecordTypesAreSkippedTwoBytesAtATime)
{
    // Three 16-bit words of record types the decoder does not know, set between the style record
    // and the text.
    const std::string bytes = beginRecord(kP) + emptyStyleRecord() + std::string("\x07\x00\x80\x00\xFF\x01", 6)
        + textRecord("a") + endRecord(kP);
    EXPECT_EQ(describe(*decodeAll(bytes)), "[51] {s1} a/51/s1");
}

TEST_F(ParagraphProcessorTest, AnOddTextLengthDropsTheLastByte)
{
    // The length word says 3 bytes: that holds one whole UTF-16 unit, 'a', and the odd third byte
    // is dropped.
    const std::string bytes
        = beginRecord(kP) + emptyStyleRecord() + u16(1) + u16(3) + std::string("a\0b", 3) + endRecord(kP);
    EXPECT_EQ(describe(*decodeAll(bytes)), "[51] {s1} a/51/s1");
}

TEST_F(ParagraphProcessorTest, DeeplyNestedRegionsDoNotExhaustTheStack)
{
    // A nesting this deep would overflow the call stack of a decoder that recursed once per
    // region.
    constexpr int kDepth = 100000;
    std::string bytes = beginRecord(kP) + emptyStyleRecord();
    for (int i = 0; i < kDepth; ++i) {
        bytes += beginRecord(kSpan);
    }
    bytes += textRecord("a");
    for (int i = 0; i < kDepth; ++i) {
        bytes += endRecord(kSpan);
    }
    bytes += textRecord("b") + endRecord(kP);
    const std::unique_ptr<TextParagraphService> paragraph = decodeAll(bytes);
    // The paragraph control, its style, one control per span, then the two words.
    ASSERT_EQ(paragraph->getParagraphElementCount(), kDepth + 4);
    EXPECT_EQ(paragraph->getText(), "ab");
    const auto* last = static_cast<const TextWordElement*>(paragraph->getParagraphElement(kDepth + 3).data());
    // The last word, "b", comes after every span ended, so its text kind is the paragraph's again.
    EXPECT_EQ(last->textKind, kP);
}

TEST_F(ParagraphProcessorTest, MissingBlockGivesNoElements)
{
    MessageCapture log;
    // A default ParagraphData carries no block bytes.
    ParagraphData data;
    TextParagraphService paragraph;
    ParagraphProcessor processor(m_results.get(), &data, &paragraph.elements);
    processor.readParagraphDataBuildTextElement();
    EXPECT_EQ(paragraph.getParagraphElementCount(), 0);
    EXPECT_FALSE(processor.hasText);
    EXPECT_TRUE(MessageCapture::messages().contains("ParagraphProcessor blockData == nullptr"));
}

// Block files and paragraph addresses are outside input: damaged ones must stop the decoding inside the block.
TEST_F(ParagraphProcessorTest, CorruptOffsetsStopInsideTheBlock)
{
    const std::string bytes = block([](TextBlockWriter& w) {
        w.paragraph(kP, "abc");
        w.beginParagraph(kP);
        w.image(7, "OEBPS/images/fig 1.png");
        w.beginLink(1, 2, 15);
        w.text("d");
        w.endRegion(kLink);
        w.endParagraph(kP);
    });
    ASSERT_EQ(m_addresses.size(), 2u);
    const int32_t first = static_cast<int32_t>(m_addresses[0]);
    const int32_t second = static_cast<int32_t>(m_addresses[1]);
    const int32_t size = static_cast<int32_t>(bytes.size());
    // firstText is the offset of paragraph 0's "abc" text record.
    const int32_t firstText = first + 4 + 4; // after the begin record and the empty style record
    // image is the offset of paragraph 1's image record, past its own begin and style records.
    const int32_t image = second + 4 + 4;
    // The image record is a 6-byte header followed by its 22-character id as UTF-16 units, so the
    // link's begin record starts 50 bytes after image.
    const int32_t link = image + 6 + 2 * 22;
    struct Case
    {
        const char* name;
        int32_t start;
        int32_t end; // the block is cut here too, so that a read past it is a read past the buffer
        std::string elements;
        QString log;
    };
    const Case cases[] = {
        {"start below 0", -1, size, "", "start below 0"},
        {"start far below 0", -100, 8, "", "start below 0"},
        {"start after the end", second, first, "", "end before the start"},
        {"a text length cut by the end", first, firstText + 5, "[51] {s1}", "text crosses the paragraph end"},
        {"a text header cut by the end", first, firstText + 2, "[51] {s1}", "text header crosses the paragraph end"},
        {"a style record cut by the end", first, first + 6, "[51]", "style header crosses the paragraph end"},
        {"an image id cut by the end", second, image + 10, "[51] {s1}", "image id crosses the paragraph end"},
        {"an image header cut by the end", second, image + 4, "[51] {s1}", "image header crosses the paragraph end"},
        {"link attributes cut by the end", second, link + 8, "[51] {s1} <7:OEBPS/images/fig 1.png> [53]",
         "link attribute crosses the paragraph end"},
        {"a begin record cut by the end", second, link + 2, "[51] {s1} <7:OEBPS/images/fig 1.png>",
         "begin record crosses the paragraph end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageCapture log;
        // max keeps a negative end from turning into a huge size_t.
        const std::string cut = bytes.substr(0, static_cast<std::size_t>(std::max(c.end, 0)));
        const std::unique_ptr<TextParagraphService> paragraph = decode(cut, c.start, c.end);
        EXPECT_EQ(describe(*paragraph), c.elements);
        bool logged = false;
        for (const QString& line : MessageCapture::messages()) {
            // The corrupt-data prefix and this case's reason must appear in one message together.
            logged = logged || (line.startsWith("ParagraphProcessor corrupt paragraph data") && line.contains(c.log));
        }
        EXPECT_TRUE(logged) << MessageCapture::messages().join('\n').toStdString();
    }

    // An end past the block's size, with the block whole.
    MessageCapture log;
    ParagraphData data;
    m_buffer = std::make_unique<char[]>(bytes.size());
    std::memcpy(m_buffer.get(), bytes.data(), bytes.size());
    data.data = m_buffer.get();
    data.start = second;
    // The end lies 4 bytes past the block's size while the buffer holds the whole block: no
    // element is made and the reason is logged exactly once.
    data.end = size + 4;
    data.blockSize = size;
    TextParagraphService paragraph;
    ParagraphProcessor processor(m_results.get(), &data, &paragraph.elements);
    processor.readParagraphDataBuildTextElement();
    EXPECT_EQ(paragraph.getParagraphElementCount(), 0);
    EXPECT_TRUE(MessageCapture::messages().filter("end past the block size").size() == 1);
}

} // namespace
