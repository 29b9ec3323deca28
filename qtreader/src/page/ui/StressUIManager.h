#ifndef READCORE_QTREADER_SRC_PAGE_UI_STRESSUIMANAGER_H
#define READCORE_QTREADER_SRC_PAGE_UI_STRESSUIMANAGER_H

#include <QObject>
#include <QPointer>
#include <QString>

#include "qtreader/src/service/text/Stress.h"

class ReaderHandler;

// The reading area's road for marks edited in a popup (the translation popup, the note editor): saving a new mark
// puts it into memory, pushes it to the note service and adds its row to the note or new-word panel; updating
// pushes the change and refreshes the row; deleting removes the row, marks the mark deleted, pushes that and drops
// the mark from memory. The pushes report back to this manager, which tells the user when one failed (the mark
// then stays recorded locally and goes out with a later push).
//
// Thread-safety: interface thread only.
// Ownership: the reading area owns it; callers borrow it. The handler is borrowed and outlives the manager; a
// subclass that replaces all three roads may pass none.
class StressUIManager : public QObject
{
    Q_OBJECT
public:
    explicit StressUIManager(ReaderHandler* handler = nullptr, QObject* parent = nullptr);
    ~StressUIManager() override;

    virtual void saveStress(const QPointer<Stress>& stress);
    virtual void updateStress(const QPointer<Stress>& stress);
    virtual void deleteStress(const QPointer<Stress>& stress);

public slots:
    void updateFinish(Stress* stress, bool ok, const QString& error);
    void saveFinish(Stress* stress, bool ok, const QString& error);
    void deleteFinish(Stress* stress, bool ok, const QString& error);

private:
    ReaderHandler* const m_handler;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_STRESSUIMANAGER_H
