#include "qtreader/src/service/text/AbstractTextStressBase.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "qtreader/src/service/text/QTTextStyle.h"
#include "qtreader/src/service/text/TextPage.h"
#include "qtreader/src/service/text/TextTable.h"
#include "qtreader/src/service/text/TextTableCell.h"

namespace {

constexpr int32_t kBackgroundHighlight = 3;
constexpr int32_t kNote = 5;
// Rectangles reach this far above the font size, so that accents and the underline gap are covered.
constexpr int32_t kRectangleExtra = 5;

// A row of areas as the page shows it, in reading order: an ordinary line, or one line of a table cell. `bottom` is
// the bottom of its text band (a rectangle stands on it). The areas stand left to right unless `reordered` (a line
// holding text read right to left, see TextLine::reordered, or a cell's line whose areas orderCells moved out of the
// order of their x).
struct Run
{
    std::vector<ElementArea*> areas;
    int32_t bottom = 0;
    bool reordered = false;
};

// The rows of areas of `lines` that hold an area still existing, in reading order: each ordinary line, and for a
// table-row line the lines of its cells, cell by cell (a row's cells hold its elements one cell after the other).
std::vector<Run> runsOf(const std::vector<QPointer<TextLine>>& lines)
{
    std::vector<Run> runs;
    for (const QPointer<TextLine>& line : lines) {
        if (line.isNull()) {
            continue;
        }
        if (line->table == nullptr) {
            Run run;
            run.bottom = line->baseline;
            run.reordered = line->reordered;
            run.areas.reserve(line->textElementAreaList.size());
            for (const QPointer<ElementArea>& area : line->textElementAreaList) {
                if (!area.isNull()) {
                    run.areas.push_back(area.data());
                }
            }
            if (!run.areas.empty()) {
                runs.push_back(std::move(run));
            }
            continue;
        }
        for (const std::unique_ptr<TextTableCell>& cell : line->table->cells) {
            if (cell == nullptr) {
                continue;
            }
            for (const std::vector<QPointer<ElementArea>>& cellLine : cell->lines) {
                Run run;
                for (const QPointer<ElementArea>& area : cellLine) {
                    if (!area.isNull()) {
                        // A cell's line has no mark of its own: it is reordered where an area stands left of the
                        // one before it (orderCells moved them for text read right to left).
                        run.reordered = run.reordered || (!run.areas.empty() && area->left < run.areas.back()->left);
                        run.areas.push_back(area.data());
                        run.bottom = std::max(run.bottom, area->bottom);
                    }
                }
                if (!run.areas.empty()) {
                    runs.push_back(std::move(run));
                }
            }
        }
    }
    return runs;
}

int32_t fontHeightOf(const ElementArea& area)
{
    const QPointer<QTTextStyle> style = area.getTextStyle();
    if (style.isNull()) {
        return lengthToPixel(0.0f, -1, 0); // a zero length reads as the reader's text size
    }
    return fontSizeToPixel(style->fontSize);
}

QRect rectangleOf(const Run& run, const ElementArea& first, const ElementArea& last)
{
    const int32_t height = fontHeightOf(first) + kRectangleExtra;
    return QRect(first.left, run.bottom - height, last.right - first.left, height);
}

// The rectangles of the areas `first` to `last` (indices, in reading order) of a reordered run: one for each stretch
// of them that stands side by side on the line, left to right.
void appendReorderedRectangles(const Run& run, std::size_t first, std::size_t last, QVector<QRect>* rectangles)
{
    std::vector<std::size_t> shown(run.areas.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        shown[i] = i;
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [&run](std::size_t a, std::size_t b) { return run.areas[a]->left < run.areas[b]->left; });
    for (std::size_t i = 0; i < shown.size();) {
        if (shown[i] < first || shown[i] > last) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end + 1 < shown.size() && shown[end + 1] >= first && shown[end + 1] <= last) {
            ++end;
        }
        rectangles->append(rectangleOf(run, *run.areas[shown[i]], *run.areas[shown[end]]));
        i = end + 1;
    }
}

} // namespace

AbstractTextStressBase::AbstractTextStressBase(QObject* parent)
    : QObject(parent)
{ }

AbstractTextStressBase::~AbstractTextStressBase() = default;

bool AbstractTextStressBase::isIntersect(const Position& pageStart, const Position& pageEnd) const
{
    const Position* start = getStartPosition();
    const Position* end = getEndPosition();
    if (isEmpty() || start == nullptr || end == nullptr) {
        return false;
    }
    // Any overlap counts, including a range that starts before the page and ends exactly at its last
    // position: such a range covers the page's first elements and must be attached to it.
    return *start < pageEnd && *end >= pageStart;
}

bool AbstractTextStressBase::meets(const TextPage& page) const
{
    if (isIntersect(page.startPosition, page.endPosition)) {
        return true;
    }
    const Position* start = getStartPosition();
    const Position* end = getEndPosition();
    return !isEmpty() && start != nullptr && end != nullptr && page.showsPastEnd(*start, *end);
}

bool AbstractTextStressBase::contains(const Position* position) const
{
    const Position* start = getStartPosition();
    const Position* end = getEndPosition();
    if (isEmpty() || position == nullptr || start == nullptr || end == nullptr) {
        return false;
    }
    return *start <= *position && *position <= *end;
}

void AbstractTextStressBase::markAreas(const std::vector<QPointer<TextLine>>& lines, uint8_t mark) const
{
    const Position* start = getStartPosition();
    const Position* end = getEndPosition();
    const QPointer<Stress> stress = getStress();
    if (start == nullptr || end == nullptr || stress.isNull()) {
        return;
    }
    if (stress->stressType != kBackgroundHighlight && stress->stressType != kNote) {
        return;
    }
    const Position first = *start;
    const Position last = *end;
    bool marking = false;
    for (const Run& run : runsOf(lines)) {
        for (ElementArea* area : run.areas) {
            if (!marking && *area == first) {
                marking = true;
            }
            if (!marking) {
                continue;
            }
            area->stressMark = mark;
            if (*area == last) {
                return;
            }
        }
    }
}

std::optional<QVector<QRect>> AbstractTextStressBase::makeRectangles(const std::vector<QPointer<TextLine>>& lines)
{
    const Position* start = getStartPosition();
    const Position* end = getEndPosition();
    if (start == nullptr || end == nullptr) {
        return std::nullopt;
    }
    const bool fillAreas = areas.empty();
    const Position first = *start;
    const Position last = *end;
    QVector<QRect> rectangles;

    // The first row of areas that reaches the start, and in it the first area at or after the start (the range
    // may begin on an earlier page).
    const std::vector<Run> runs = runsOf(lines);
    std::size_t runIndex = 0;
    std::size_t firstIndex = 0;
    while (runIndex < runs.size() && *runs[runIndex].areas.back() < first) {
        ++runIndex;
    }
    if (runIndex == runs.size()) {
        return rectangles;
    }
    const std::vector<ElementArea*>& opening = runs[runIndex].areas;
    while (firstIndex < opening.size() && *opening[firstIndex] < first) {
        ++firstIndex;
    }

    for (; runIndex < runs.size(); ++runIndex, firstIndex = 0) {
        const Run& run = runs[runIndex];
        const std::vector<ElementArea*>& live = run.areas;
        std::size_t lastIndex = live.size() - 1;
        const bool endsHere = *live.back() >= last;
        if (endsHere) {
            std::size_t endIndex = firstIndex;
            while (endIndex < live.size() && *live[endIndex] != last) {
                ++endIndex;
            }
            if (endIndex == live.size()) {
                continue; // no area at the end on this row: the next one is tried the same way
            }
            lastIndex = endIndex;
        }
        if (run.reordered) {
            appendReorderedRectangles(run, firstIndex, lastIndex, &rectangles);
        } else {
            rectangles.append(rectangleOf(run, *live[firstIndex], *live[lastIndex]));
        }
        if (fillAreas) {
            for (std::size_t i = firstIndex; i <= lastIndex; ++i) {
                areas.emplace_back(live[i]);
            }
        }
        if (endsHere) {
            break;
        }
    }
    return rectangles;
}
