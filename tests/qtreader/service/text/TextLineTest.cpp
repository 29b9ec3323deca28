/*
 * Tests a text line's ownership of its element areas and its table row. The fixture owns the word
 * elements and counts each area's destruction through its destroyed signal, while the line owns
 * the areas. The tests check that clear is repeatable and resets the line's fields, that an area
 * deleted from outside is not deleted again, that clearing deletes the table with its cells and
 * their areas, and that getText joins only word text.
 */
#include "qtreader/src/service/text/TextLine.h"

#include <memory>

#include <QObject>
#include <gtest/gtest.h>

#include "qtreader/src/service/text/TextImageElement.h"
#include "qtreader/src/service/text/TextWordElement.h"

namespace {

class TextLineTest : public ::testing::Test
{
protected:
    // A word element with `text`, owned by the test.
    TextWordElement* word(const std::string& text)
    {
        auto element = std::make_unique<TextWordElement>();
        element->text = text;
        m_elements.push_back(std::move(element));
        return static_cast<TextWordElement*>(m_elements.back().get());
    }

    // Appends an area of `element` to `line` and counts its destruction.
    ElementArea* addArea(TextLine* line, TextElement* element)
    {
        auto* area = new ElementArea;
        // The element index is the list's current size, so areas are numbered 0, 1, 2 in the order
        // they are added.
        area->init(Position(0, 0, static_cast<int32_t>(line->textElementAreaList.size())), element);
        // m_context is the receiver, so the counting slot is tied to a fixture object.
        QObject::connect(area, &QObject::destroyed, &m_context, [this]() { ++m_destroyed; });
        line->textElementAreaList.emplace_back(area);
        return area;
    }

    QObject m_context;
    int m_destroyed = 0;
    std::vector<std::unique_ptr<TextElement>> m_elements;
};

TEST_F(TextLineTest, ClearingTwiceDeletesTheAreasOnce)
{
    TextLine line;
    line.listType = 2;
    line.nextElement = 7;
    for (const char* text : {"a", "b", "c"}) {
        addArea(&line, word(text));
    }
    line.clear();
    EXPECT_EQ(m_destroyed, 3);
    EXPECT_TRUE(line.textElementAreaList.empty());
    EXPECT_EQ(line.nextElement, -1);
    EXPECT_EQ(line.listType, 0);
    EXPECT_TRUE(line.paragraph.isNull());
    // A second clear finds an empty list and deletes nothing, so the count stays 3.
    line.clear();
    EXPECT_EQ(m_destroyed, 3);
}

TEST_F(TextLineTest, AnAreaDeletedElsewhereIsNotDeletedAgain)
{
    auto line = std::make_unique<TextLine>();
    ElementArea* gone = addArea(line.get(), word("a"));
    addArea(line.get(), word("b"));
    delete gone;
    EXPECT_EQ(m_destroyed, 1);
    // The remaining area, "b", is still reached as the last one, with its index 1.
    EXPECT_EQ(line->lastArea()->getElementIndex(), 1);
    // Destroying the line deletes only the area that is left, bringing the count to 2.
    line.reset();
    EXPECT_EQ(m_destroyed, 2);
}

TEST_F(TextLineTest, TheLineOwnsItsTableRowWithCellsAndTheirAreas)
{
    auto line = std::make_unique<TextLine>();
    line->table = std::make_unique<TextTable>(0);
    TextTableCell* cell = line->table->addCell();
    auto* area = new ElementArea;
    // This area is not counted by the fixture; only the QPointer shows whether it was deleted
    // along with the cell.
    cell->lines.push_back({area});
    const QPointer<TextTable> table = line->table.get();
    const QPointer<TextTableCell> guardedCell = cell;
    const QPointer<ElementArea> guardedArea = area;

    line->clear();
    EXPECT_TRUE(table.isNull());
    EXPECT_TRUE(guardedCell.isNull());
    EXPECT_TRUE(guardedArea.isNull());
    EXPECT_EQ(line->table, nullptr);
}

TEST_F(TextLineTest, TextJoinsTheWordsOnly)
{
    TextLine line;
    addArea(&line, word("a"));
    // The image has no link and no style, and it lives on the stack because addArea never takes
    // ownership of elements.
    TextImageElement image("book.epub", "a.png", nullptr, nullptr);
    addArea(&line, &image);
    addArea(&line, word("\xE4\xB8\xAD"));
    addArea(&line, word("-"));
    // The image adds no text, and the words are joined with no separator.
    EXPECT_EQ(line.getText(), QString::fromUtf8("a\xE4\xB8\xAD-"));
}

} // namespace
