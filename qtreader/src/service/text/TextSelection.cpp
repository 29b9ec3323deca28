/*
 * Tracks a selection as optional copies of positions, plus a record the class creates itself whose
 * kind is held at -1 by clear().
 */
#include "qtreader/src/service/text/TextSelection.h"

namespace {

constexpr int32_t kSelectionKind = -1;

std::optional<Position> copyOf(const Position* position)
{
    if (position == nullptr) {
        return std::nullopt;
    }
    // Builds a fresh Position from the indices, so the selection holds no pointer into layout
    // areas.
    return Position(position->getBlockIndex(), position->getParagraphIndex(), position->getElementIndex());
}

} // namespace

TextSelection::TextSelection()
    : stress(new Stress)
{
    // Sets the record's kind to -1 and empties its note from the start.
    clear();
}

TextSelection::~TextSelection()
{
    delete stress.data();
}

void TextSelection::clear()
{
    active = false;
    // The anchor is deliberately left as it was.
    startPosition.reset();
    endPosition.reset();
    if (!stress.isNull()) {
        stress->commentcontent.clear();
        stress->stressType = kSelectionKind;
    }
}

bool TextSelection::start(const Position* position)
{
    clear();
    anchorPosition = copyOf(position);
    startPosition = copyOf(position);
    endPosition = copyOf(position);
    active = true;
    return true;
}

void TextSelection::setAnchor(const Position* position)
{
    anchorPosition = copyOf(position);
}

void TextSelection::setStartPosition(const Position* position)
{
    // Ignored until start() has given a start.
    if (!isEmpty() && position != nullptr) {
        startPosition = copyOf(position);
    }
}

void TextSelection::setEndPosition(const Position* position)
{
    if (!isEmpty() && position != nullptr) {
        endPosition = copyOf(position);
    }
}

void TextSelection::setBackground(const QString& colour)
{
    if (!stress.isNull()) {
        stress->background = colour.toStdString();
    }
}
