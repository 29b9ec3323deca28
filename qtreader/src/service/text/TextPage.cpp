/*
 * Owns a page's lines and finds where its shown text ends. Lines sit in guarded pointers yet are
 * owned: deleteLines(), dropLines() and the destructor delete them by hand, and an entry deleted
 * elsewhere reads as null and is skipped. shownEnd() and showsPastEnd() look beyond endPosition
 * through forEachCellLine(), since a table row cut over pages can show cells whose words lie past
 * where the next page starts.
 */
#include "qtreader/src/service/text/TextPage.h"

#include <utility>

#include "qtreader/src/service/text/AbstractTextStressBase.h"
#include "qtreader/src/service/text/TextTable.h"
#include "qtreader/src/service/text/TextTableCell.h"

namespace {

void deleteLines(std::vector<QPointer<TextLine>>* lines)
{
    for (const QPointer<TextLine>& line : *lines) {
        delete line.data();
    }
    lines->clear();
}

} // namespace

TextPage::TextPage() = default;

TextPage::~TextPage()
{
    deleteLines(&lines);
}

void TextPage::clear()
{
    tableRowCount = 0;
    deleteLines(&lines);
    stresses.clear();
    startPosition.setInvalid();
    startPosition.paragraph = nullptr;
    endPosition.setInvalid();
    endPosition.paragraph = nullptr;
}

void TextPage::swapWith(TextPage& other)
{
    std::swap(tableRowCount, other.tableRowCount);
    lines.swap(other.lines);
    stresses.swap(other.stresses);
    std::swap(startPosition, other.startPosition);
    std::swap(endPosition, other.endPosition);
    // usedHeight travels with the lines it was counted from.
    std::swap(usedHeight, other.usedHeight);
}

void TextPage::appendLine(std::unique_ptr<TextLine> line)
{
    if (line != nullptr) {
        lines.emplace_back(line.release());
    }
}

void TextPage::dropLines(const std::function<bool(const TextLine&)>& drop)
{
    std::vector<QPointer<TextLine>> kept;
    for (const QPointer<TextLine>& line : lines) {
        // A null entry is kept in place; drop only ever sees live lines.
        if (!line.isNull() && drop(*line)) {
            delete line.data();
        } else {
            kept.push_back(line);
        }
    }
    lines = std::move(kept);
}

void TextPage::forEachCellLine(const std::function<bool(const std::vector<QPointer<ElementArea>>&)>& visit) const
{
    for (const QPointer<TextLine>& line : lines) {
        if (line.isNull() || line->table == nullptr) {
            continue;
        }
        for (const std::unique_ptr<TextTableCell>& cell : line->table->cells) {
            if (cell == nullptr) {
                continue;
            }
            for (const std::vector<QPointer<ElementArea>>& cellLine : cell->lines) {
                // A false return ends the walk over every remaining cell and row, not just this
                // cell.
                if (!visit(cellLine)) {
                    return;
                }
            }
        }
    }
}

Position TextPage::shownEnd() const
{
    Position end = endPosition;
    if (end.isInvalid()) {
        return end;
    }
    forEachCellLine([&end](const std::vector<QPointer<ElementArea>>& cellLine) {
        for (const QPointer<ElementArea>& area : cellLine) {
            if (!area.isNull() && *area >= end) {
                // Each area at or past the current end pushes it one past its element: with end at
                // element 10 of a paragraph and an area at element 12 of it, end becomes element
                // 13.
                end = Position(area->getBlockIndex(), area->getParagraphIndex(), area->getElementIndex() + 1);
            }
        }
        return true;
    });
    return end;
}

bool TextPage::showsPastEnd(const Position& first, const Position& last) const
{
    // An empty range (last before first) or one ending before endPosition cannot hold such an
    // element.
    if (endPosition.isInvalid() || last < endPosition || last < first) {
        return false;
    }
    bool shows = false;
    forEachCellLine([&](const std::vector<QPointer<ElementArea>>& cellLine) {
        for (const QPointer<ElementArea>& area : cellLine) {
            if (!area.isNull() && *area >= endPosition && *area >= first && *area <= last) {
                shows = true;
                return false;
            }
        }
        return true;
    });
    return shows;
}
