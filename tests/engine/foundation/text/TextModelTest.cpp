#include "engine/foundation/text/TextModel.h"

#include <csignal>
#include <string>
#include <vector>
#include <zlib.h>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/TextStyle.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextRecordDecoder.h"

namespace {

using Record = TextRecordDecoder::Record;

std::string bytesOf(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int value : values) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        if (!text.empty()) {
            text += ' ';
        }
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    return text;
}

class TextModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_log = &installEngineTestPlatform();
        m_log->clear();
        BookInfo book;
        book.bookId = "text-model-test";
        m_model = std::make_shared<BookModel>(book);
        m_model->initBlockEntries(8);
        m_textModel = std::make_unique<TextModel>(m_model.get());
        m_textModel->init();
        m_log->clear();
    }

    std::string blockPath(int block) const { return m_folder.filePath(std::to_string(block) + ".cache"); }

    // Runs `write` as the whole content of block `block` and returns the block file's bytes. The file is emptied
    // first, as the book reader does before a block starts.
    template<typename Write>
    std::string recordBlock(int block, Write write)
    {
        m_folder.writeFile(std::to_string(block) + ".cache", std::string());
        EXPECT_TRUE(m_textModel->startBlock(block, blockPath(block)));
        write(*m_textModel);
        EXPECT_TRUE(m_textModel->flush());
        EXPECT_TRUE(m_textModel->close());
        return readWholeFile(blockPath(block));
    }

    CapturingLogger* m_log = nullptr;
    TempFolder m_folder;
    std::shared_ptr<BookModel> m_model;
    std::unique_ptr<TextModel> m_textModel;
};

TEST_F(TextModelTest, RecordsHaveTheirExactBytes)
{
    TextStyle justify;
    justify.setTextAlign(4);
    TextStyle center;
    center.setTextAlign(3);
    TextStyle arial;
    arial.setFontFamily("Arial");
    TextStyle highFamily;
    highFamily.setFontFamily("\xE5");
    TextStyle fontSize;
    fontSize.setLength(TextStyle::kLengthFontSize, {1.5, TextStyle::kUnitEm});
    TextStyle listNumber;
    listNumber.setListItemNumber(300);
    TextStyle smallListNumber;
    smallListNumber.setListItemNumber(44);

    struct Case
    {
        const char* name;
        void (*write)(TextModel&, const std::vector<const TextStyle*>&);
        std::string bytes;
    };
    const std::vector<const TextStyle*> styles
        = {&justify, &center, &arial, &highFamily, &fontSize, &listNumber, &smallListNumber};
    const Case cases[] = {
        {"two text pieces",
         [](TextModel& m, const auto&) {
             m.addText({"ab", "c"});
         },
         bytesOf({0x01, 0x00, 0x06, 0x00, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00})},
        {"empty text list", [](TextModel& m, const auto&) { m.addText({}); }, std::string()},
        {"justify-only style", [](TextModel& m, const auto& s) { m.addTextStyle(*s[0]); },
         bytesOf({0x3C, 0x00, 0x00, 0x00})},
        {"center alignment", [](TextModel& m, const auto& s) { m.addTextStyle(*s[1]); },
         bytesOf({0x3C, 0x00, 0x08, 0x00, 0x00, 0x00, 0x3A, 0x00, 0x03, 0x00, 0x3B, 0x00})},
        {"font family", [](TextModel& m, const auto& s) { m.addTextStyle(*s[2]); },
         bytesOf({0x3C, 0x00, 0x10, 0x00, 0x32, 0x00, 0x3A, 0x00, 0x41, 0x00,
                  0x72, 0x00, 0x69, 0x00, 0x61, 0x00, 0x6C, 0x00, 0x3B, 0x00})},
        {"family byte above 0x7F", [](TextModel& m, const auto& s) { m.addTextStyle(*s[3]); },
         bytesOf({0x3C, 0x00, 0x08, 0x00, 0x32, 0x00, 0x3A, 0x00, 0xE5, 0xFF, 0x3B, 0x00})},
        {"font size 1.5em", [](TextModel& m, const auto& s) { m.addTextStyle(*s[4]); },
         bytesOf({0x3C, 0x00, 0x10, 0x00, 0x6E, 0x00, 0x3A, 0x00, 0x31, 0x00,
                  0x2E, 0x00, 0x35, 0x00, 0x30, 0x00, 0x02, 0x00, 0x3B, 0x00})},
        // A number past a signed byte is written in six units of 6 bits each (0x40 added: never a separator);
        // one within it keeps its single unit.
        {"list item number 300", [](TextModel& m, const auto& s) { m.addTextStyle(*s[5]); },
         bytesOf({0x3C, 0x00, 0x12, 0x00, 0x06, 0x00, 0x3A, 0x00, 0x40, 0x00, 0x40,
                  0x00, 0x40, 0x00, 0x40, 0x00, 0x44, 0x00, 0x6C, 0x00, 0x3B, 0x00})},
        {"list item number 44", [](TextModel& m, const auto& s) { m.addTextStyle(*s[6]); },
         bytesOf({0x3C, 0x00, 0x08, 0x00, 0x06, 0x00, 0x3A, 0x00, 0x2C, 0x00, 0x3B, 0x00})},
        {"external hyperlink run",
         [](TextModel& m, const auto&) {
             m.beginTextType(53);
             m.addIsExistAttribute(true);
             m.addAttribute(1, 4);
             m.addIsExistAttribute(true);
             m.addAttribute(2, 2);
             m.addIsExistAttribute(true);
             m.addAttribute(3, 37);
             m.addIsExistAttribute(false);
             m.addText({"x"});
             m.endTextType(53);
         },
         bytesOf({0x1E, 0x00, 0x35, 0x00, 0x01, 0x00, 0x01, 0x00, 0x04, 0x00, 0x01, 0x00,
                  0x02, 0x00, 0x02, 0x00, 0x01, 0x00, 0x03, 0x00, 0x25, 0x00, 0x00, 0x00,
                  0x01, 0x00, 0x02, 0x00, 0x78, 0x00, 0x1F, 0x00, 0x35, 0x00})},
        {"image", [](TextModel& m, const auto&) { m.addImage(2, "a?i.png"); },
         bytesOf({0x0F, 0x00, 0x02, 0x00, 0x0E, 0x00, 0x61, 0x00, 0x3F, 0x00,
                  0x69, 0x00, 0x2E, 0x00, 0x70, 0x00, 0x6E, 0x00, 0x67, 0x00})},
    };
    int block = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = recordBlock(block++ % 8, [&](TextModel& m) { c.write(m, styles); });
        EXPECT_EQ(hex(bytes), hex(c.bytes));
    }
}

TEST_F(TextModelTest, LengthNumbersKeepOneTrailingZero)
{
    struct Case
    {
        double value;
        const char* text;
    };
    const Case cases[] = {{12.5, "12.50"}, {3, "3.0"}, {0.05, "0.050"}, {-100, "-100.0"}, {1.333333, "1.333333"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextStyle style;
        style.setLength(TextStyle::kLengthMarginLeft, {c.value, TextStyle::kUnitPx});
        const std::string bytes = recordBlock(0, [&](TextModel& m) { m.addTextStyle(style); });
        std::vector<Record> records;
        ASSERT_TRUE(TextRecordDecoder::decode(bytes, &records));
        ASSERT_EQ(records.size(), 1u);
        ASSERT_EQ(records[0].styleEntries.size(), 1u);
        EXPECT_EQ(records[0].styleEntries[0].key, TextStyle::kLengthMarginLeft);
        EXPECT_EQ(TextRecordDecoder::lengthNumber(records[0].styleEntries[0]), c.text);
        EXPECT_EQ(TextRecordDecoder::lengthUnit(records[0].styleEntries[0]), TextStyle::kUnitPx);
    }
}

TEST_F(TextModelTest, StyleEntriesFollowTheirFixedOrder)
{
    TextStyle style;
    style.setLength(TextStyle::kLengthLineHeight, {1.5, TextStyle::kUnitEm});
    style.setLength(TextStyle::kLengthMarginTop, {10, TextStyle::kUnitPx});
    style.setBorderStyle(TextStyle::BorderSide::Bottom, 4);
    style.setBorderColour(TextStyle::BorderSide::Top, "#fff");
    style.setColour("red");
    style.setFontWeight(1);
    style.setTextAlign(2);
    style.setVerticalAlign(3);
    style.setColumnSpan(2);
    const std::string bytes = recordBlock(0, [&](TextModel& m) { m.addTextStyle(style); });
    std::vector<Record> records;
    ASSERT_TRUE(TextRecordDecoder::decode(bytes, &records));
    ASSERT_EQ(records.size(), 1u);
    std::vector<int> keys;
    for (const auto& entry : records[0].styleEntries) {
        keys.push_back(entry.key);
    }
    EXPECT_EQ(keys, (std::vector<int> {0, 4, 1, 12, 51, 55, 10, 107, 112}));
    EXPECT_EQ(TextRecordDecoder::textValue(records[0].styleEntries[4]), "red");
}

TEST_F(TextModelTest, LongTextIsSplitIntoDecodableRecords)
{
    // 40,000 characters of one paragraph: 80,000 bytes, more than one 16-bit length can hold.
    std::string text;
    for (int i = 0; i < 40000; ++i) {
        text += i % 2 == 0 ? "\xE4\xB8\xAD" : "a"; // U+4E2D, 'a'
    }
    ASSERT_TRUE(m_textModel->startBlock(0, blockPath(0)));
    m_textModel->addParagraphAddress(0);
    m_textModel->beginTextType(51);
    m_textModel->addText({text});
    m_textModel->addParagraphAddress(1);
    m_textModel->beginTextType(51);
    ASSERT_TRUE(m_textModel->flush());
    ASSERT_TRUE(m_textModel->close());

    const std::string bytes = readWholeFile(blockPath(0));
    std::vector<Record> records;
    std::string error;
    ASSERT_TRUE(TextRecordDecoder::decode(bytes, &records, &error)) << error;
    std::u16string decoded;
    int textRecords = 0;
    for (const Record& record : records) {
        if (record.kind == Record::Kind::Text) {
            ++textRecords;
            EXPECT_LE(record.text.size(), 32767u);
            decoded += record.text;
        }
    }
    EXPECT_EQ(textRecords, 2);
    EXPECT_EQ(decoded.size(), 40000u);
    EXPECT_EQ(TextRecordDecoder::toUtf8(decoded), text);
    // The second paragraph starts right after the first one's records.
    EXPECT_EQ(m_model->getParagraphAddress(0, 1), static_cast<int64_t>(bytes.size() - 4));
    EXPECT_EQ(records.back().offset, bytes.size() - 4);
    // The block's size and sum are those of every byte of its file, a record larger than the buffer's threshold
    // among them.
    const BlockFileState state = m_model->getBlockFileState(0);
    EXPECT_EQ(state.writtenSize, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(state.writtenCheckSum, TextModel::blockCheckSum(0, bytes.data(), bytes.size()));
}

// The records of a long paragraph are, byte for byte, each record's head and its units little-endian, behind what the
// buffer held before them and before what follows, with the block's size and sum those of the file: records just
// below, at and past the buffer's threshold of 32 KiB, at the 16-bit limit, a surrogate pair where a record would end,
// and a paragraph of many records.
TEST_F(TextModelTest, LongParagraphRecordsAreTheirUnitsBehindTheirHeads)
{
    const auto head = [](uint16_t kind, std::size_t value) {
        return bytesOf({kind & 0xFF, kind >> 8, static_cast<int>(value & 0xFF), static_cast<int>(value >> 8)});
    };
    // The record of `units`, and the records the model splits a paragraph of them into (32,767 units each, one
    // fewer where a high surrogate would end one).
    const auto textRecord = [&head](const std::u16string& units) {
        std::string bytes = head(1, 2 * units.size());
        for (const char16_t unit : units) {
            bytes += bytesOf({unit & 0xFF, unit >> 8});
        }
        return bytes;
    };
    const auto paragraphRecords = [&textRecord](const std::u16string& units) {
        std::string bytes;
        std::size_t at = 0;
        while (units.size() - at > 32767) {
            const std::size_t count = units[at + 32766] >= 0xD800 && units[at + 32766] <= 0xDBFF ? 32766 : 32767;
            bytes += textRecord(units.substr(at, count));
            at += count;
        }
        return bytes + textRecord(units.substr(at));
    };
    struct Case
    {
        const char* name;
        std::string text;
        std::u16string units;
        std::size_t records;
    };
    const auto ascii = [](std::size_t count) {
        std::string text;
        std::u16string units;
        for (std::size_t i = 0; i < count; ++i) {
            text += static_cast<char>('a' + i % 26);
            units += static_cast<char16_t>('a' + i % 26);
        }
        return std::make_pair(text, units);
    };
    std::vector<Case> cases;
    for (const std::size_t last : {16383u, 16384u, 16385u, 32767u}) { // the second record's units
        const auto [text, units] = ascii(32767 + last);
        cases.push_back({"a record of a few units about 32 KiB", text, units, 2});
    }
    {
        auto [text, units] = ascii(32766);
        text += "\xF0\x9F\x98\x80" + ascii(20000).first;
        units += u"\U0001F600" + ascii(20000).second;
        cases.push_back({"a pair where the first record would end", text, units, 2});
    }
    {
        std::string text;
        std::u16string units;
        for (int i = 0; i < 100000; ++i) {
            text += i % 3 == 0 ? "\xE4\xB8\xAD" : i % 3 == 1 ? "\xF0\x9F\x98\x80" : "z";
            units += i % 3 == 0 ? u"\u4E2D" : i % 3 == 1 ? u"\U0001F600" : u"z";
        }
        cases.push_back({"a paragraph of many records", text, units, 5});
    }
    int next = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.units.size()) + " units");
        const int block = next++ % 8;
        const std::u16string before(3000, u'b'); // the buffer holds a record when the paragraph comes
        const std::string bytes = recordBlock(block, [&](TextModel& m) {
            m.addParagraphAddress(0);
            m.addText({std::string(before.begin(), before.end())});
            m.addParagraphAddress(1);
            m.addText({c.text});
            m.addParagraphAddress(2);
            m.beginTextType(51);
        });
        const std::string records = paragraphRecords(c.units);
        const std::string expected = textRecord(before) + records + head(30, 51);
        ASSERT_EQ(bytes.size(), expected.size());
        EXPECT_TRUE(bytes == expected);
        std::vector<Record> decoded;
        std::string error;
        ASSERT_TRUE(TextRecordDecoder::decode(bytes, &decoded, &error)) << error;
        EXPECT_EQ(decoded.size(), c.records + 2);
        EXPECT_EQ(m_model->getParagraphAddress(block, 2), static_cast<int64_t>(expected.size() - 4));
        const BlockFileState state = m_model->getBlockFileState(block);
        EXPECT_EQ(state.writtenSize, static_cast<int64_t>(expected.size()));
        EXPECT_EQ(state.writtenCheckSum,
                  crc32(0, reinterpret_cast<const Bytef*>(expected.data()), static_cast<uInt>(expected.size())));
    }
}

// A paragraph's text of up to 32,767 bytes, however many pieces it comes in, is one record; a longer one may take two.
// The record after it starts where the text ends.
TEST_F(TextModelTest, TextUpToTheRecordLimitIsOneRecord)
{
    std::string wide;
    for (int i = 0; i < 10922; ++i) {
        wide += "\xE4\xB8\xAD"; // U+4E2D
    }
    struct Case
    {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<std::size_t> units; // of the text records, the one of "z" written after the text last
    };
    const Case cases[] = {
        {"the limit in two pieces", {std::string(20000, 'a'), std::string(12767, 'b')}, {32767, 1}},
        {"a byte past it", {std::string(20000, 'a'), std::string(12768, 'b')}, {32767, 1, 1}},
        {"the limit in three-byte characters", {wide, "a"}, {10923, 1}},
        {"past it in bytes, within it in characters", {wide, "\xE4\xB8\xAD"}, {10923, 1}},
    };
    int block = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = recordBlock(block++ % 8, [&](TextModel& m) {
            m.addText(c.pieces);
            m.addText({"z"});
        });
        std::vector<Record> records;
        std::string error;
        ASSERT_TRUE(TextRecordDecoder::decode(bytes, &records, &error)) << error;
        std::vector<std::size_t> units;
        std::u16string text;
        for (const Record& record : records) {
            ASSERT_EQ(record.kind, Record::Kind::Text);
            units.push_back(record.text.size());
            text += record.text;
        }
        EXPECT_EQ(units, c.units);
        std::string joined;
        for (const std::string& piece : c.pieces) {
            joined += piece;
        }
        EXPECT_EQ(TextRecordDecoder::toUtf8(text), joined + "z");
    }
}

TEST_F(TextModelTest, LongTextOfSurrogatePairsIsNeverSplitInsideAPair)
{
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += "\xF0\x9F\x98\x80"; // U+1F600: a pair whose halves would meet at unit 32767
    }
    ASSERT_TRUE(m_textModel->startBlock(0, blockPath(0)));
    m_textModel->addParagraphAddress(0);
    m_textModel->beginTextType(51);
    m_textModel->addText({text});
    ASSERT_TRUE(m_textModel->flush());
    ASSERT_TRUE(m_textModel->close());

    std::vector<Record> records;
    std::string error;
    ASSERT_TRUE(TextRecordDecoder::decode(readWholeFile(blockPath(0)), &records, &error)) << error;
    std::u16string decoded;
    int textRecords = 0;
    for (const Record& record : records) {
        if (record.kind == Record::Kind::Text) {
            ++textRecords;
            ASSERT_FALSE(record.text.empty());
            EXPECT_EQ(record.text.size() % 2, 0u) << "record " << textRecords << " holds half a pair";
            decoded += record.text;
        }
    }
    EXPECT_EQ(textRecords, 2);
    ASSERT_EQ(decoded.size(), 40000u);
    for (std::size_t i = 0; i < decoded.size(); i += 2) {
        ASSERT_EQ(decoded.substr(i, 2), u"\U0001F600") << i;
    }
}

// A paragraph handed in many pieces is recorded byte for byte as the same text in one piece: the records split
// where they would (never inside a surrogate pair), whatever the pieces' borders.
TEST_F(TextModelTest, TextInPiecesIsRecordedAsTheJoinedText)
{
    std::vector<std::string> pieces;
    std::string joined;
    for (int i = 0; i < 30; ++i) {
        std::string piece;
        for (int j = 0; j < 1000 + 97 * i; ++j) {
            piece += j % 7 == 0 ? "\xF0\x9F\x98\x80" : j % 3 == 0 ? "\xE4\xB8\xAD" : "ab";
        }
        joined += piece;
        pieces.push_back(std::move(piece));
    }
    pieces.emplace_back(); // an empty piece changes nothing
    const auto paragraph = [](const std::vector<std::string>& text) {
        return [&text](TextModel& model) {
            model.addParagraphAddress(0);
            model.beginTextType(51);
            model.addText(text);
        };
    };
    const std::vector<std::string> whole {joined};
    const std::string expected = recordBlock(0, paragraph(whole));
    std::vector<Record> records;
    std::string error;
    ASSERT_TRUE(TextRecordDecoder::decode(expected, &records, &error)) << error;
    ASSERT_GT(records.size(), 4u) << "the text takes several records";
    EXPECT_EQ(recordBlock(1, paragraph(pieces)), expected);
}

TEST_F(TextModelTest, OverLongImagePathsAndStylesAreRefused)
{
    const std::string longText(40000, 'p');
    TextStyle style;
    style.setFontFamily(longText);
    style.setTextAlign(3);
    const std::string bytes = recordBlock(0, [&](TextModel& m) {
        m.addImage(0, longText);
        m.addTextStyle(style);
        m.addImage(1, "b?c");
    });
    // No image record for the long path; a style record without entries; the next image intact.
    std::vector<Record> records;
    ASSERT_TRUE(TextRecordDecoder::decode(bytes, &records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, Record::Kind::Style);
    EXPECT_TRUE(records[0].styleEntries.empty());
    EXPECT_EQ(records[1].kind, Record::Kind::Image);
    EXPECT_EQ(records[1].imageNumber, 1);
    EXPECT_EQ(m_log->linesWithTag("TextModel").size(), 2u);
}

TEST_F(TextModelTest, ParagraphAddressesCountFlushedAndBufferedBytes)
{
    // Text records of 65,538 bytes; past the flush threshold the buffer is appended to the file while the paragraph
    // goes on.
    const std::string chunk(32767, 'y');
    ASSERT_TRUE(m_textModel->startBlock(0, blockPath(0)));
    m_textModel->addParagraphAddress(0);
    int64_t written = 0;
    while (written < 9000000) {
        m_textModel->addText({chunk});
        written += 4 + 2 * 32767;
    }
    EXPECT_GT(m_textModel->flushedSize(), 0);
    m_textModel->addParagraphAddress(1);
    m_textModel->addParagraphAddress(0); // a second address for paragraph 0 is ignored
    m_textModel->beginTextType(51);
    ASSERT_TRUE(m_textModel->flush());
    ASSERT_TRUE(m_textModel->close());
    EXPECT_EQ(m_model->getParagraphAddress(0, 0), 0);
    EXPECT_EQ(m_model->getParagraphAddress(0, 1), written);
    EXPECT_EQ(static_cast<int64_t>(readWholeFile(blockPath(0)).size()), written + 4);
}

// A style given with a number writes what the style itself writes, whether its record is made or taken again: a
// new number (the same style object changed, or another style) makes its record anew, and so does a call without a
// number in between; the record taken again lands whole on either side of a flush.
TEST_F(TextModelTest, AKeptStyleWritesTheRecordOfItsFields)
{
    TextStyle first;
    first.setLength(TextStyle::kLengthFontSize, {1.5, TextStyle::kUnitEm});
    first.setLength(TextStyle::kLengthTextIndent, {2.0, TextStyle::kUnitCell});
    TextStyle second;
    second.setFontFamily("Arial");
    second.setTextAlign(3);
    struct Step
    {
        TextStyle* style;
        uint64_t number; // 0: given without a number
        double fontSize = 0; // set before the step when not 0
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        int64_t textBefore; // four-byte records before each step, to bring the buffer near the flush threshold
    };
    const Case cases[] = {
        {"one number", {{&first, 7}, {&first, 7}, {&first, 7}}, 0},
        {"two numbers in turn", {{&first, 7}, {&second, 8}, {&first, 7}, {&second, 8}}, 0},
        {"the same style changed under a new number", {{&first, 7}, {&first, 9, 2.5}, {&first, 9}}, 0},
        {"a call without a number between", {{&first, 7}, {&second, 0}, {&first, 7}}, 0},
        {"taken again past the flush threshold",
         {{&first, 7}, {&first, 7}, {&first, 7}},
         TextModel::kFlushThreshold / 4 - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        first.setLength(TextStyle::kLengthFontSize, {1.5, TextStyle::kUnitEm});
        const auto write = [&c](TextModel& m, bool numbered) {
            for (const Step& step : c.steps) {
                for (int64_t i = 0; i < c.textBefore; ++i) {
                    m.beginTextType(51);
                }
                if (step.fontSize != 0) {
                    step.style->setLength(TextStyle::kLengthFontSize, {step.fontSize, TextStyle::kUnitEm});
                }
                if (numbered) {
                    m.addTextStyle(*step.style, step.number);
                } else {
                    m.addTextStyle(*step.style);
                }
            }
        };
        const std::string expected = recordBlock(0, [&](TextModel& m) { write(m, false); });
        first.setLength(TextStyle::kLengthFontSize, {1.5, TextStyle::kUnitEm});
        // A fresh model: what an earlier case kept must not decide this one.
        m_textModel = std::make_unique<TextModel>(m_model.get());
        m_textModel->init();
        const std::string bytes = recordBlock(1, [&](TextModel& m) { write(m, true); });
        EXPECT_EQ(bytes.size(), expected.size());
        EXPECT_TRUE(bytes == expected);
    }
}

TEST_F(TextModelTest, BufferIsAppendedOncePastTheFlushThreshold)
{
    ASSERT_TRUE(m_textModel->startBlock(0, blockPath(0)));
    // Four-byte records up to the first count above the threshold.
    constexpr int64_t kRecords = TextModel::kFlushThreshold / 4 + 1;
    for (int64_t i = 0; i < kRecords; ++i) {
        m_textModel->beginTextType(51);
        if (i == kRecords - 2) {
            EXPECT_EQ(m_textModel->flushedSize(), 0);
            EXPECT_EQ(m_textModel->bufferedSize(), TextModel::kFlushThreshold);
        }
    }
    EXPECT_EQ(m_textModel->bufferedSize(), 0);
    EXPECT_EQ(m_textModel->flushedSize(), kRecords * 4);
    EXPECT_EQ(static_cast<int64_t>(readWholeFile(blockPath(0)).size()), kRecords * 4);
    // Flushing an empty buffer appends nothing and changes no counter.
    ASSERT_TRUE(m_textModel->flush());
    EXPECT_EQ(m_textModel->flushedSize(), kRecords * 4);
    ASSERT_TRUE(m_textModel->close());
    EXPECT_EQ(static_cast<int64_t>(readWholeFile(blockPath(0)).size()), kRecords * 4);
}

// While a block is written, readers may take nothing of its file, except the part publishPart() hands out: the
// complete paragraphs before the one that began last, written to the file, with their addresses. The block's
// close publishes every address and lets the file be read whole; a failed block publishes nothing.
TEST_F(TextModelTest, APartOfTheBlockIsPublishedAsFarAsItsParagraphsAreComplete)
{
    ASSERT_TRUE(m_textModel->startBlock(0, blockPath(0)));
    BlockFileState state = m_model->getBlockFileState(0);
    EXPECT_TRUE(state.writing);
    EXPECT_EQ(state.readable, 0);
    const uint64_t generation = state.generation;
    EXPECT_FALSE(m_textModel->publishPart()); // no paragraph began yet

    m_textModel->addParagraphAddress(0);
    m_textModel->addText({"ab"}); // 8 bytes
    m_textModel->addParagraphAddress(1);
    m_textModel->addText({"cde"}); // 10 bytes, paragraph 1 may still grow
    ASSERT_TRUE(m_textModel->publishPart());
    state = m_model->getBlockFileState(0);
    EXPECT_TRUE(state.writing);
    EXPECT_EQ(state.readable, 8);
    EXPECT_EQ(m_model->getParagraphCount(0), 1);
    EXPECT_EQ(m_model->getParagraphAddress(0, 1), -1);
    EXPECT_EQ(readWholeFile(blockPath(0)).size(), 18u); // the buffer went to the file

    m_textModel->addText({"f"});
    m_textModel->addParagraphAddress(2);
    ASSERT_TRUE(m_textModel->publishPart());
    EXPECT_EQ(m_model->getBlockFileState(0).readable, 24);
    EXPECT_EQ(m_model->getParagraphAddress(0, 1), 8);

    m_textModel->addText({"g"});
    ASSERT_TRUE(m_textModel->flush());
    ASSERT_TRUE(m_textModel->close());
    state = m_model->getBlockFileState(0);
    EXPECT_FALSE(state.writing);
    EXPECT_EQ(state.generation, generation);
    EXPECT_EQ(m_model->getParagraphCount(0), 3);
    EXPECT_EQ(m_model->getParagraphAddress(0, 2), 24);

    // Writing the block anew is a new generation; a failed block publishes nothing and clears its addresses.
    m_textModel->startFailedBlock(0);
    EXPECT_GT(m_model->getBlockFileState(0).generation, generation);
    m_textModel->addParagraphAddress(0);
    m_textModel->addParagraphAddress(1);
    EXPECT_FALSE(m_textModel->publishPart());
    EXPECT_EQ(m_model->getBlockFileState(0).readable, 0);
    EXPECT_FALSE(m_textModel->close());
    EXPECT_FALSE(m_model->getBlockFileState(0).writing);
    EXPECT_EQ(m_model->getParagraphCount(0), 0);
}

// The paragraph cache records what each block file holds, so that a later opening can refuse a file a crash cut
// short or filled with zeros: a block written completely leaves its size and check sum (CRC-32 of every byte,
// over every append) in its state; a block that failed, was not flushed, or is being written again leaves none.
TEST_F(TextModelTest, ABlockWrittenCompletelyLeavesItsSizeAndCheckSum)
{
    const std::string chunk(32767, 'q');
    const std::string bytes = recordBlock(0, [&chunk](TextModel& m) {
        m.addParagraphAddress(0);
        for (int i = 0; i < 20; ++i) { // past the flush threshold: several appends
            m.addText({chunk});
        }
        m.beginTextType(51);
    });
    ASSERT_GT(bytes.size(), static_cast<std::size_t>(TextModel::kFlushThreshold));
    BlockFileState state = m_model->getBlockFileState(0);
    EXPECT_EQ(state.writtenSize, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(state.writtenCheckSum, TextModel::blockCheckSum(0, bytes.data(), bytes.size()));
    // Pieces in any cut give the sum of the whole; "123456789" has the CRC-32 check value.
    EXPECT_EQ(TextModel::blockCheckSum(TextModel::blockCheckSum(0, bytes.data(), 1000), bytes.data() + 1000,
                                       bytes.size() - 1000),
              state.writtenCheckSum);
    EXPECT_EQ(TextModel::blockCheckSum(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(TextModel::blockCheckSum(0, "", 0), 0u);

    // An empty block holds 0 bytes of sum 0.
    recordBlock(1, [](TextModel&) {});
    EXPECT_EQ(m_model->getBlockFileState(1).writtenSize, 0);

    ASSERT_TRUE(m_textModel->startBlock(0, blockPath(0)));
    EXPECT_EQ(m_model->getBlockFileState(0).writtenSize, -1); // being written again
    m_textModel->addText({"not flushed"});
    EXPECT_TRUE(m_textModel->close());
    EXPECT_EQ(m_model->getBlockFileState(0).writtenSize, -1);

    m_textModel->startFailedBlock(1);
    m_textModel->addText({"lost"});
    EXPECT_FALSE(m_textModel->flush());
    EXPECT_FALSE(m_textModel->close());
    state = m_model->getBlockFileState(1);
    EXPECT_EQ(state.writtenSize, -1);
    EXPECT_EQ(state.writtenCheckSum, 0u);
}

// Sums kept in the paragraph caches of earlier versions were zlib's CRC-32: the sum is that value for every length
// (short ones, and long ones taken 64 and 16 bytes at a time with a rest), every alignment of the bytes, a sum
// carried in from earlier bytes, and any cut of the bytes into appends.
TEST_F(TextModelTest, TheCheckSumIsZlibsCrc32ForEveryLengthAlignmentAndCut)
{
    std::vector<unsigned char> bytes(70000);
    uint32_t seed = 12345;
    for (unsigned char& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(seed >> 16);
    }
    const auto zlibSum = [](uint32_t sum, const unsigned char* data, std::size_t size) {
        return static_cast<uint32_t>(crc32(sum, data, static_cast<uInt>(size)));
    };
    int wrong = 0;
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::size_t size = 0; size <= 300; ++size) {
            for (const uint32_t before : {0u, 0xCBF43926u, 0xFFFFFFFFu}) {
                if (TextModel::blockCheckSum(before, bytes.data() + offset, size)
                    != zlibSum(before, bytes.data() + offset, size)) {
                    ++wrong;
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    const uint32_t whole = zlibSum(0, bytes.data(), bytes.size());
    EXPECT_EQ(TextModel::blockCheckSum(0, bytes.data(), bytes.size()), whole);
    for (const std::size_t cut : {1u, 15u, 63u, 64u, 65u, 4096u, 32767u, 69999u}) {
        EXPECT_EQ(TextModel::blockCheckSum(TextModel::blockCheckSum(0, bytes.data(), cut), bytes.data() + cut,
                                           bytes.size() - cut),
                  whole)
            << cut;
    }
}

TEST_F(TextModelTest, RecordingABlockAgainReplacesItsAddresses)
{
    recordBlock(3, [](TextModel& m) {
        for (int p = 0; p < 3; ++p) {
            m.addParagraphAddress(p);
            m.beginTextType(51);
            m.addText({"first parse"});
        }
    });
    const std::string second = recordBlock(3, [](TextModel& m) {
        m.addParagraphAddress(0);
        m.beginTextType(51);
        m.addText({"2nd"});
    });
    EXPECT_EQ(second.size(), 4u + 4u + 6u);
    EXPECT_EQ(m_model->getParagraphCount(3), 1);
    EXPECT_EQ(m_model->getParagraphAddress(3, 1), -1);
}

TEST_F(TextModelTest, BlockWithoutAddressMapRecordsNoAddresses)
{
    recordBlock(9, [](TextModel& m) {
        m.addParagraphAddress(0);
        m.beginTextType(51);
    });
    EXPECT_FALSE(m_model->hasParagraphAddressMap(9));
    EXPECT_EQ(m_model->getParagraphAddress(9, 0), -1);
}

TEST_F(TextModelTest, BlockFailsWhenItsFileCannotBeOpened)
{
    // A folder in place of the block file: the block must not be written at all.
    m_folder.writeFile("5.cache/keep", "old");
    EXPECT_FALSE(m_textModel->startBlock(5, blockPath(5)));
    m_textModel->addParagraphAddress(0);
    m_textModel->beginTextType(51);
    EXPECT_FALSE(m_textModel->flush());
    EXPECT_FALSE(m_textModel->close());
    EXPECT_EQ(m_model->getParagraphCount(5), 0);
    EXPECT_EQ(m_log->linesWithTag("CachedMemory").size(), 1u);
}

TEST_F(TextModelTest, FailedBlockWritesNothingAndTheNextBlockWorks)
{
    const std::string old = m_folder.writeFile("3.cache", "old records");
    m_textModel->startFailedBlock(3);
    m_textModel->addParagraphAddress(0);
    m_textModel->addText({"lost"});
    EXPECT_TRUE(m_textModel->hasFailed());
    EXPECT_FALSE(m_textModel->flush());
    EXPECT_FALSE(m_textModel->close());
    EXPECT_EQ(readWholeFile(old), "old records");
    EXPECT_EQ(m_model->getParagraphCount(3), 0);

    const std::string bytes = recordBlock(1, [](TextModel& m) { m.addText({"ok"}); });
    EXPECT_EQ(bytes.size(), 8u);
}

TEST_F(TextModelTest, BlockFailsWhenAWriteFails)
{
    // Limit the size of files this process may write, so that an append past the limit fails with EFBIG.
    struct rlimit old
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit limited = old;
    limited.rlim_cur = 1 << 17; // below the first append
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    // Paragraphs that wait in the buffer, and one long paragraph whose records go out past it: the second record
    // fails half-way.
    const std::vector<std::string> shortParagraphs(140, std::string(32767, 'z'));
    const std::vector<std::string> longParagraph {std::string(300000, 'z')};
    int failures = 0;
    for (const std::vector<std::string>* paragraphs : {&shortParagraphs, &longParagraph}) {
        ASSERT_TRUE(m_textModel->startBlock(2, blockPath(2)));
        m_textModel->addParagraphAddress(0);
        for (const std::string& paragraph : *paragraphs) {
            m_textModel->addText({paragraph});
        }
        EXPECT_TRUE(m_textModel->hasFailed());
        EXPECT_FALSE(m_textModel->flush());
        EXPECT_FALSE(m_textModel->close());
        EXPECT_EQ(m_model->getParagraphCount(2), 0);
        EXPECT_EQ(m_model->getBlockFileState(2).writtenSize, -1);
        EXPECT_EQ(m_log->linesWithTag("CachedMemory").size(), static_cast<std::size_t>(++failures));
        m_folder.writeFile("2.cache", std::string());
    }

    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, oldHandler);

    // The next block works again.
    const std::string bytes = recordBlock(1, [](TextModel& m) { m.addText({"ok"}); });
    EXPECT_EQ(bytes.size(), 8u);
}

TEST_F(TextModelTest, UnflushedBlockPublishesNoAddresses)
{
    ASSERT_TRUE(m_textModel->startBlock(4, blockPath(4)));
    m_textModel->addParagraphAddress(0);
    m_textModel->beginTextType(51);
    // A block whose parse failed is only closed: its buffered records are not written, and no address of it
    // may point into the file.
    EXPECT_TRUE(m_textModel->close());
    EXPECT_EQ(readWholeFile(blockPath(4)), "");
    EXPECT_EQ(m_model->getParagraphCount(4), 0);
}

TEST_F(TextModelTest, ArchiveMemberPathHasNoStream)
{
    EXPECT_FALSE(m_textModel->startBlock(0, m_folder.filePath("book.epub") + "?0.cache"));
    const auto lines = m_log->linesWithTag("CachedMemory");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message.rfind(" CachedMemory::open outputStream is null , fileName : ", 0), 0u);
}

} // namespace
