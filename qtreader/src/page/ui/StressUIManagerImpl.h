#ifndef READCORE_QTREADER_SRC_PAGE_UI_STRESSUIMANAGERIMPL_H
#define READCORE_QTREADER_SRC_PAGE_UI_STRESSUIMANAGERIMPL_H

#include <QObject>
#include <QPointer>
#include <QString>

#include "qtreader/src/page/ui/StressUIManager.h"

class ReaderHandler;

// The reading area's mark road for the note editor and the translation popup (see StressUIManager): each action
// goes through the area's ReaderHandler, and the push results come back to the slots below, which refresh the
// panel row or tell the user that the mark stayed on this computer.
//
// Thread-safety: interface thread only.
// Ownership: the handler is borrowed and outlives the manager.
class StressUIManagerImpl : public QObject, public StressUIManager
{
    Q_OBJECT
public:
    explicit StressUIManagerImpl(ReaderHandler* handler, QObject* parent = nullptr);

    void saveStress(const QPointer<Stress>& stress) override;
    void updateStress(const QPointer<Stress>& stress) override;
    void deleteStress(const QPointer<Stress>& stress) override;

public slots:
    void updateFinish(Stress* stress, bool ok, QString error);
    void saveFinish(Stress* stress, bool ok, QString error);
    void deleteFinish(Stress* stress, bool ok, QString error);

private:
    const QString m_tag;
    ReaderHandler* const m_handler; // borrowed
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_STRESSUIMANAGERIMPL_H
