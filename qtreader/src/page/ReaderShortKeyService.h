#ifndef READCORE_QTREADER_SRC_PAGE_READERSHORTKEYSERVICE_H
#define READCORE_QTREADER_SRC_PAGE_READERSHORTKEYSERVICE_H

#include <functional>
#include <memory>

#include <QList>
#include <QObject>
#include <QPointer>

class AbstractReadPaintService;
class QKeyEvent;
class QMutex;
class QShortcut;
class QWidget;
class ReaderHandler;

// The keyboard of the EPUB/TXT reading area: PgDown and PgUp turn pages (held down, they repeat), Home and ctrl+1
// jump to the first page (once per press), and handleKey turns pages for Space, Right and Down (next) and Left and
// Up (previous). The reading area offers every key press to handleKey first and consumes it when true comes back.
//
// Pages turn through the reading core's own page turns. The jump to the first page prepares page (0, 0) under the
// page lock the reading area hands in (when it does) and asks the area to repaint.
// Thread-safety: interface thread only.
// Ownership: the reading core, the handler, the widget and the lock are borrowed and outlive the service; the
// shortcuts are children of the widget.
class ReaderShortKeyService : public QObject
{
    Q_OBJECT
public:
    explicit ReaderShortKeyService(QObject* parent = nullptr);
    ~ReaderShortKeyService() override;

    // Called once while the reading area is built. `pageLock` guards the reading core's pages (may be null).
    void initShortKeys(AbstractReadPaintService* readService, ReaderHandler* handler, QWidget* widget,
                       QMutex* pageLock = nullptr);
    // Replaces the page turns (by default the reading core's own nextPage and previousPage).
    void setPageTurner(std::function<void()> next, std::function<void()> previous);
    // True when the key turned a page.
    bool handleKey(QKeyEvent* event);

    const QList<QShortcut*>& shortcuts() const { return m_shortcuts; }

public slots:
    void toFirstPage();
    // There is no key for the last page.
    void toEndPage();
    void entryNextPage();
    void entryPreviousPage();

private:
    QPointer<QWidget> m_widget;
    AbstractReadPaintService* m_readService = nullptr;
    ReaderHandler* m_handler = nullptr;
    QMutex* m_pageLock = nullptr;
    std::function<void()> m_next;
    std::function<void()> m_previous;
    QList<QShortcut*> m_shortcuts;
};

#endif // READCORE_QTREADER_SRC_PAGE_READERSHORTKEYSERVICE_H
