#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTSELECTION_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTSELECTION_H

#include <optional>

#include <QPointer>
#include <QString>

#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/text/AbstractTextStressBase.h"
#include "qtreader/src/service/text/Stress.h"

// The current text selection of a reading area, as an overlay: an anchor (where the drag started), a start and an
// end, each the position of an element area of the spread, or none. Its own record has kind -1 while the
// selection exists, so the pages paint it as a fill in the palette colour of the record's `background`.
//
// The positions are copies taken when they are set, so a selection never points into areas that a new layout of
// the spread has deleted; the pointer handling still clears or restarts it whenever the spread is laid out anew.
// Ownership: owns its record and deletes it with itself when it still exists. Thread-safety: none; used under
// the reading core's lock.
class TextSelection : public AbstractTextStressBase
{
    Q_OBJECT
public:
    // A new record, then clear().
    TextSelection();
    ~TextSelection() override;

    QPointer<Stress> getStress() const override { return stress; }
    // True while there is no start.
    bool isEmpty() const override { return !startPosition.has_value(); }
    const Position* getStartPosition() const override { return startPosition ? &*startPosition : nullptr; }
    const Position* getEndPosition() const override { return endPosition ? &*endPosition : nullptr; }

    // Not active, no start and no end (the anchor stays); the record's note becomes empty and its kind -1.
    void clear();
    // clear(), then anchor, start and end all `position` (none for null) and active. Always true.
    bool start(const Position* position);
    void setAnchor(const Position* position);
    // Only on a selection that is not empty, and only to a given position.
    void setStartPosition(const Position* position);
    void setEndPosition(const Position* position);
    // The record's colour: a palette index as decimal text.
    void setBackground(const QString& colour);
    bool isActive() const { return active; }
    const Position* getAnchorPosition() const { return anchorPosition ? &*anchorPosition : nullptr; }

    QPointer<Stress> stress;
    bool active = false;
    std::optional<Position> anchorPosition;
    std::optional<Position> startPosition;
    std::optional<Position> endPosition;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTSELECTION_H
