/*
 * Tests RowHoldingBookReader placed in front of a RecordingBookReader sink. After hold(), calls
 * are kept back from the sink. The first call that writes something (text, a type-8 text type, an
 * existing-link attribute) passes on the held calls in order, followed by itself. release() writes
 * the held calls, while drop() and dropAfter() discard them. While calls are held,
 * getParagraphCounter also counts the held paragraphs on top of the sink's.
 */
#include "engine/foundation/xhtml/RowHoldingBookReader.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/foundation/text/TextStyle.h"
#include "tests/engine/foundation/xhtml/RecordingBookReader.h"
#include "tests/support/EngineTestPlatform.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class RowHoldingBookReaderTest : public ::testing::Test
{
protected:
    void SetUp() override { installEngineTestPlatform(); }

    // A fresh sink and reader.
    void start()
    {
        sinkPointer = std::make_unique<RecordingBookReader>();
        readerPointer = std::make_unique<RowHoldingBookReader>(sinkPointer.get());
    }

    // Holds, then makes a row's frame: a row with an ended cell and an open one.
    void holdARow()
    {
        start();
        RowHoldingBookReader& reader = *readerPointer;
        reader.hold();
        reader.passDataToParser();
        reader.endParagraph();
        reader.beginParagraph(82);
        reader.startTextType(82);
        reader.addParagraphStyle(TextStyle());
        reader.startTextType(83);
        reader.addStyle(TextStyle(), true);
        reader.flushData();
        reader.endTextType(83);
        reader.startTextType(81);
        reader.addStyle(TextStyle(), true);
    }

    const std::vector<std::string> frame {"passDataToParser", "endParagraph",      "beginParagraph 82",
                                          "startTextType 82", "addParagraphStyle", "startTextType 83",
                                          "addStyle true",    "flushData",         "endTextType 83",
                                          "startTextType 81", "addStyle true"};

    std::unique_ptr<RecordingBookReader> sinkPointer;
    std::unique_ptr<RowHoldingBookReader> readerPointer;
};

TEST_F(RowHoldingBookReaderTest, TheFirstCallThatWritesSomethingGivesTheHeldFrameFirst)
{
    const struct
    {
        const char* name;
        void (*write)(RowHoldingBookReader&);
        const char* call;
    } cases[] = {
        {"text", [](RowHoldingBookReader& r) { r.addData("a"); }, "addData a"},
        {"a line break", [](RowHoldingBookReader& r) { r.startTextType(8); }, "startTextType 8"},
        {"a link", [](RowHoldingBookReader& r) { r.addIsExistAttribute(true); }, "addIsExistAttribute true"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        holdARow();
        RowHoldingBookReader& reader = *readerPointer;
        const RecordingBookReader& sink = *sinkPointer;
        // An empty addData writes nothing: it does not release the held calls, and it never
        // reaches the sink's log, as the expected list shows.
        reader.addData(""); // nothing
        EXPECT_TRUE(reader.holding());
        EXPECT_THAT(sink.calls(), IsEmpty());
        // The held beginParagraph 82 puts the reader's counter one above the sink's, which is
        // still -1.
        EXPECT_EQ(reader.getParagraphCounter(), sink.getParagraphCounter() + 1) << "the held paragraph counts";
        test.write(reader);
        EXPECT_FALSE(reader.holding());
        std::vector<std::string> expected = frame;
        expected.push_back(test.call);
        EXPECT_EQ(sink.calls(), expected);
        EXPECT_EQ(reader.getParagraphCounter(), sink.getParagraphCounter());
    }
}

TEST_F(RowHoldingBookReaderTest, ARowReleasedOrDroppedWhole)
{
    holdARow();
    // release writes the frame even though nothing in it shows, and later calls then go straight
    // to the sink.
    readerPointer->release();
    EXPECT_EQ(sinkPointer->calls(), frame);
    readerPointer->endParagraph(); // passed on at once
    EXPECT_EQ(sinkPointer->calls().back(), "endParagraph");

    holdARow();
    RowHoldingBookReader& reader = *readerPointer;
    const RecordingBookReader& sink = *sinkPointer;
    reader.drop();
    EXPECT_FALSE(reader.holding());
    EXPECT_THAT(sink.calls(), IsEmpty());
    // The sink never received a paragraph, so after the drop the counter is back at its starting
    // value of -1.
    EXPECT_EQ(reader.getParagraphCounter(), -1);
    reader.beginParagraph(80);
    EXPECT_THAT(sink.calls(), ElementsAre("beginParagraph 80"));
}

TEST_F(RowHoldingBookReaderTest, APartsStartIsHeldOnWhileItsFirstRowIsDropped)
{
    start();
    RowHoldingBookReader& reader = *readerPointer;
    const RecordingBookReader& sink = *sinkPointer;
    // A table's start, then a row showing nothing.
    reader.hold();
    reader.beginParagraph(80);
    reader.startTextType(80);
    reader.addParagraphStyle(TextStyle());
    reader.endParagraph();
    // The four held calls mark the table's start. dropAfter(start) discards only the calls after
    // this mark, and the start stays held.
    const std::size_t start = reader.heldCalls();
    EXPECT_EQ(start, 4u);
    reader.beginParagraph(82);
    reader.startTextType(83);
    reader.endTextType(83);
    reader.endParagraph();
    // Paragraphs 80 and 82 are both held, so the reader's counter is two ahead of the sink's.
    // After the drop, only 80 still counts.
    EXPECT_EQ(reader.getParagraphCounter(), sink.getParagraphCounter() + 2);
    reader.dropAfter(start);
    EXPECT_TRUE(reader.holding());
    EXPECT_EQ(reader.getParagraphCounter(), sink.getParagraphCounter() + 1);
    // The next row holds on to the start, and shows something: both are written.
    reader.hold();
    reader.beginParagraph(82);
    EXPECT_THAT(sink.calls(), IsEmpty());
    reader.addData("a");
    EXPECT_THAT(sink.calls(),
                ElementsAre("beginParagraph 80", "startTextType 80", "addParagraphStyle", "endParagraph",
                            "beginParagraph 82", "addData a"));
}

} // namespace
