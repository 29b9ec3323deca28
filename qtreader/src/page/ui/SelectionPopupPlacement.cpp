#include "qtreader/src/page/ui/SelectionPopupPlacement.h"

#include <algorithm>

#include "qtreader/src/service/text/ReaderHandler.h"
#include "qtreader/src/service/text/TextPagePair.h"

namespace {

// Gaps between a popup and its text line.
constexpr int32_t kBesideGap = 5;
constexpr int32_t kAboveGap = 20;

} // namespace

SelectionPopupPlacement::SelectionPopupPlacement(ReaderHandler* handler, QWidget* area)
    : m_handler(handler)
    , m_area(area)
{ }

QPoint SelectionPopupPlacement::placeForStress(int32_t width, int32_t height, const QPointer<Stress>& stress) const
{
    QPointer<ElementArea> start;
    QPointer<ElementArea> end;
    TextPagePair* pages = m_handler->currentPages();
    if (stress != nullptr && pages != nullptr) {
        end = pages->findArea(stress->endPosition);
        start = pages->findArea(stress->startPosition);
    }
    return placeForRange(width, height, start, end);
}

QPoint SelectionPopupPlacement::placeForRange(int32_t width, int32_t height, const QPointer<ElementArea>& start,
                                              const QPointer<ElementArea>& end) const
{
    Q_UNUSED(m_area)
    return place(m_handler->pageGeometry(), m_handler->pageMode(), width, height, start.data(), end.data());
}

QPoint SelectionPopupPlacement::place(const ReadAreaConfig& geometry, int32_t pageMode, int32_t width, int32_t height,
                                      const ElementArea* start, const ElementArea* end)
{
    const int32_t pageHeight = geometry.screenHeight;
    // A two-page spread offers its whole width.
    const int32_t spreadWidth = pageMode == 2 ? geometry.screenWidth * 2 : geometry.screenWidth;
    const auto clampX
        = [&](int32_t x) { return x + width + kBesideGap > spreadWidth ? spreadWidth - width - kBesideGap : x; };
    // Text read right to left goes on to the left: a range ends at its end's left edge and starts at its start's
    // right edge, and the popup stands mirrored, leftwards from there (kept inside the spread's left edge).
    const auto afterEnd = [&](const ElementArea& area) {
        return area.rightToLeft ? std::max(kBesideGap, clampX(area.left - width)) : clampX(area.right);
    };
    const auto fromStart = [&](const ElementArea& area) {
        return area.rightToLeft ? std::max(kBesideGap, clampX(area.right - width)) : clampX(area.left);
    };

    if (end != nullptr) {
        int32_t x = afterEnd(*end);
        if (end->bottom + height + kBesideGap <= pageHeight) {
            return QPoint(x, end->bottom + kBesideGap);
        }
        if (start == nullptr) {
            return QPoint(x, end->top - height - kAboveGap);
        }
        const int32_t above = start->top - height - kAboveGap;
        if (above > 0) {
            return QPoint(fromStart(*start), above);
        }
        const int32_t beside = end->bottom - height - kBesideGap;
        if (start->left < geometry.screenWidth && end->left < geometry.screenWidth) {
            // The range lies on the left page: over the right page, just past the left page's text column. On a
            // single page that x would put the popup past the page's edge, so it is kept inside like any other.
            return QPoint(clampX(geometry.readWidth + kBesideGap + geometry.leftRightSpace), beside);
        }
        x = geometry.leftRightSpace + geometry.screenWidth - width;
        return QPoint(x, beside);
    }
    if (start != nullptr) {
        int32_t x = start->left;
        if (start->rightToLeft) {
            x = fromStart(*start);
        } else if (start->left - width - kBesideGap < kBesideGap) {
            x = kBesideGap;
        } else if (start->right + width + kBesideGap > spreadWidth) {
            x = spreadWidth - width - kBesideGap;
        }
        const int32_t y = start->bottom + height + kBesideGap <= pageHeight ? start->bottom + kBesideGap
                                                                            : start->top - height - kAboveGap;
        return QPoint(x, y);
    }
    return QPoint((spreadWidth - width) / 2, (pageHeight - height) / 2);
}
