#ifndef READCORE_QTREADER_SRC_PAGE_UI_STRESSUIMANAGER_H
#define READCORE_QTREADER_SRC_PAGE_UI_STRESSUIMANAGER_H

#include <QPointer>

#include "qtreader/src/service/text/Stress.h"

// The reading area's road for marks edited in a popup (the translation popup, the note editor): saving a new mark
// puts it into memory, pushes it to the note service and adds its row to the note or new-word panel; updating
// pushes the change and refreshes the row; deleting removes the row, marks the mark deleted, pushes that and drops
// the mark from memory. The pushes report back to the reading area, not to the caller.
//
// Thread-safety: interface thread only.
// Ownership: the reading area owns the implementation; callers borrow it.
class StressUIManager
{
public:
    virtual ~StressUIManager() = default;

    virtual void saveStress(const QPointer<Stress>& stress) = 0;
    virtual void updateStress(const QPointer<Stress>& stress) = 0;
    virtual void deleteStress(const QPointer<Stress>& stress) = 0;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_STRESSUIMANAGER_H
