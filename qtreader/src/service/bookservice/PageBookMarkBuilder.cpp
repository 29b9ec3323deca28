/*
 * Builds a bookmark record for a laid-out page. locateFirstLine must run first: it finds the
 * page's first live area, falling back to the earliest table cell line when no ordinary line has
 * one. It records the first and last areas, the kind of line and its text. buildStress turns that
 * state into a new bookmark, and convertOldContent rewrites the content of records not in the
 * current format.
 */
#include "qtreader/src/service/bookservice/PageBookMarkBuilder.h"

#include <QStringList>

#include "engine/foundation/text/BookInfo.h"
#include "qtreader/src/service/text/AbstractReadService.h"
#include "qtreader/src/service/text/ReaderAccountInfo.h"
#include "qtreader/src/service/text/TextImageElement.h"
#include "qtreader/src/service/text/TextPage.h"
#include "qtreader/src/service/text/TextTable.h"
#include "qtreader/src/service/text/TextTableCell.h"
#include "qtreader/src/service/text/TextWordElement.h"

namespace {

constexpr int32_t kBookMark = 1;
constexpr int32_t kCurrentFormat = 1;

// The first line of the page with an area that still exists, and that area; null when there is none.
const TextLine* firstLineWithElements(const TextPage& page, ElementArea** first)
{
    // Lines and areas are QPointers and may already be deleted; null ones are skipped, so the line
    // found need not be the first entry of page.lines.
    for (const QPointer<TextLine>& line : page.lines) {
        if (line.isNull()) {
            continue;
        }
        for (const QPointer<ElementArea>& area : line->textElementAreaList) {
            if (!area.isNull()) {
                *first = area.data();
                return line.data();
            }
        }
    }
    return nullptr;
}

// The areas of the table cell line of the page that starts first in reading order (a page showing only table
// rows, such as a part of a row cut over pages); null when no cell line has an area.
const std::vector<QPointer<ElementArea>>* firstCellLine(const TextPage& page)
{
    const std::vector<QPointer<ElementArea>>* found = nullptr;
    const ElementArea* foundFirst = nullptr;
    page.forEachCellLine([&](const std::vector<QPointer<ElementArea>>& cellLine) {
        for (const QPointer<ElementArea>& area : cellLine) {
            if (area.isNull()) {
                continue;
            }
            // Only each cell line's first live area is compared (see the break below), and a line
            // replaces the one found only when that area sorts before the current best.
            if (foundFirst == nullptr || *area < *foundFirst) {
                found = &cellLine;
                foundFirst = area.data();
            }
            break;
        }
        return true;
    });
    return found;
}

} // namespace

PageBookMarkBuilder::PageBookMarkBuilder(const BookInfo* bookInfo, AbstractReadService* readService)
    : m_bookInfo(bookInfo)
    , m_readService(readService)
{ }

PageBookMarkBuilder::~PageBookMarkBuilder() = default;

int64_t PageBookMarkBuilder::locateFirstLine(const TextPage& page)
{
    ElementArea* first = nullptr;
    const TextLine* line = firstLineWithElements(page, &first);
    if (line == nullptr) {
        return locateFirstCellLine(page);
    }
    m_firstArea = first;
    const TextElement* element = first->element.data();
    // An image line marks only the image: the text is its entry name and the last area is the
    // first one.
    if (element != nullptr && element->getKind() == TextElement::kImage) {
        m_kind = kImageLine;
        m_text = static_cast<const TextImageElement*>(element)->entryName;
        m_lastArea = first;
        return first->getCurrentNumber();
    }
    m_kind = kTextLine;
    m_text = line->getText().toStdString();
    m_lastArea = line->lastArea();
    return first->getCurrentNumber();
}

int64_t PageBookMarkBuilder::locateFirstCellLine(const TextPage& page)
{
    const std::vector<QPointer<ElementArea>>* cellLine = firstCellLine(page);
    if (cellLine == nullptr) {
        // -1 means the page has neither a line area nor a cell area.
        return -1;
    }
    // Reset so that the loop picks this cell line's first live area; the text is rebuilt from word
    // elements only, and images add nothing.
    m_firstArea = nullptr;
    m_text.clear();
    for (const QPointer<ElementArea>& area : *cellLine) {
        if (area.isNull()) {
            continue;
        }
        if (m_firstArea.isNull()) {
            m_firstArea = area;
        }
        m_lastArea = area;
        if (!area->element.isNull() && area->element->getKind() == TextElement::kWord) {
            m_text += static_cast<const TextWordElement*>(area->element.data())->text;
        }
    }
    m_kind = kTextLine;
    // Cannot be null here: firstCellLine only returns a line with at least one live area.
    return m_firstArea->getCurrentNumber();
}

QPointer<Stress> PageBookMarkBuilder::buildStress() const
{
    // If locateFirstLine has found no area, or the areas have since been deleted, there is nothing
    // to build and a null pointer is returned.
    if (m_firstArea.isNull() || m_lastArea.isNull()) {
        return QPointer<Stress>();
    }
    auto* stress = new Stress();
    stress->startPosition.setPosition(*m_firstArea);
    stress->endPosition.setPosition(*m_lastArea);
    stress->content = m_text;
    if (m_bookInfo != nullptr) {
        stress->bookId = m_bookInfo->bookId;
    }
    const ReaderAccountInfo* account = m_readService != nullptr ? m_readService->getReaderAccountInfo() : nullptr;
    if (account != nullptr) {
        stress->userId = account->userId.toStdString();
    }
    stress->stressType = kBookMark;
    // The kind of line is stored in the note text as its decimal number.
    stress->commentcontent = std::to_string(m_kind);
    return QPointer<Stress>(stress);
}

bool PageBookMarkBuilder::convertOldContent(const QPointer<Stress>& stress)
{
    if (stress.isNull() || stress->dataType == kCurrentFormat) {
        return false;
    }
    const QStringList parts = QString::fromStdString(stress->content).split(QLatin1Char(';'));
    // Example: content "abc;def" becomes "def". Content with no ';', or with more than one, is
    // left unchanged and false is returned.
    if (parts.size() != 2) {
        return false;
    }
    stress->content = parts.at(1).toStdString();
    return true;
}
