#include "qtreader/src/service/text/AbstractTextStressBase.h"

#include "qtreader/src/service/text/QTTextStyle.h"

namespace {

constexpr int32_t kBackgroundHighlight = 3;
constexpr int32_t kNote = 5;
// Rectangles reach this far above the font size, so that accents and the underline gap are covered.
constexpr int32_t kRectangleExtra = 5;

// The areas of a line that still exist, left to right.
std::vector<ElementArea*> liveAreas(const TextLine& line)
{
    std::vector<ElementArea*> live;
    live.reserve(line.textElementAreaList.size());
    for (const QPointer<ElementArea>& area : line.textElementAreaList) {
        if (!area.isNull()) {
            live.push_back(area.data());
        }
    }
    return live;
}

int32_t fontHeightOf(const ElementArea& area)
{
    const QPointer<QTTextStyle> style = area.getTextStyle();
    if (style.isNull()) {
        return lengthToPixel(0.0f, -1, 0); // a zero length reads as the reader's text size
    }
    return fontSizeToPixel(style->fontSize);
}

QRect rectangleOf(const TextLine& line, const ElementArea& first, const ElementArea& last)
{
    const int32_t height = fontHeightOf(first) + kRectangleExtra;
    return QRect(first.left, line.baseline - height, last.right - first.left, height);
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
    for (const QPointer<TextLine>& line : lines) {
        if (line.isNull()) {
            continue;
        }
        for (ElementArea* area : liveAreas(*line)) {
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

    // The first line that reaches the start, and in it the first area at or after the start (the range may
    // begin on an earlier page).
    std::size_t lineIndex = 0;
    std::size_t firstIndex = 0;
    bool found = false;
    for (; lineIndex < lines.size() && !found; ++lineIndex) {
        if (lines[lineIndex].isNull()) {
            continue;
        }
        const std::vector<ElementArea*> live = liveAreas(*lines[lineIndex]);
        if (live.empty() || *live.back() < first) {
            continue;
        }
        for (firstIndex = 0; firstIndex < live.size(); ++firstIndex) {
            if (*live[firstIndex] >= first) {
                break;
            }
        }
        found = true;
        break;
    }
    if (!found) {
        return rectangles;
    }

    for (; lineIndex < lines.size(); ++lineIndex, firstIndex = 0) {
        if (lines[lineIndex].isNull()) {
            continue;
        }
        const TextLine& line = *lines[lineIndex];
        const std::vector<ElementArea*> live = liveAreas(line);
        if (live.empty()) {
            continue;
        }
        std::size_t lastIndex = live.size() - 1;
        const bool endsHere = *live.back() >= last;
        if (endsHere) {
            std::size_t endIndex = firstIndex;
            while (endIndex < live.size() && *live[endIndex] != last) {
                ++endIndex;
            }
            if (endIndex == live.size()) {
                continue; // no area at the end on this line: the next line is tried the same way
            }
            lastIndex = endIndex;
        }
        rectangles.append(rectangleOf(line, *live[firstIndex], *live[lastIndex]));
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
