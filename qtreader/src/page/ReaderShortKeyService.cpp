/*
 * Handles the reading area's keyboard page turns. initShortKeys stores the read service, handler,
 * widget and page lock, then creates widget shortcuts for PgDown, PgUp, ctrl+1 and Home. handleKey
 * covers the arrow and space keys that the area passes on. Page turns go through the functions set
 * by setPageTurner when they are present, and otherwise straight to the read service.
 */
#include "qtreader/src/page/ReaderShortKeyService.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMutexLocker>
#include <QShortcut>
#include <QWidget>

#include "engine/formats/client/ParseFinishData.h"
#include "engine/foundation/text/PageAddress.h"
#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/ReaderHandler.h"

namespace {

// One shortcut: the key text marked for translation, the slot to run and whether holding the key
// repeats it.
struct KeyBinding
{
    const char* text;
    void (ReaderShortKeyService::*slot)();
    bool autoRepeat;
};

} // namespace

ReaderShortKeyService::ReaderShortKeyService(QObject* parent)
    : QObject(parent)
{ }

ReaderShortKeyService::~ReaderShortKeyService() = default;

void ReaderShortKeyService::initShortKeys(AbstractReadPaintService* readService, ReaderHandler* handler,
                                          QWidget* widget, QMutex* pageLock)
{
    m_readService = readService;
    m_handler = handler;
    m_widget = widget;
    m_pageLock = pageLock;
    // The services are stored even without a widget, so handleKey and the slots still work, but no
    // shortcuts are created.
    if (widget == nullptr) {
        return;
    }
    const KeyBinding bindings[] = {
        {QT_TR_NOOP("PgDown"), &ReaderShortKeyService::entryNextPage, true},
        {QT_TR_NOOP("PgUp"), &ReaderShortKeyService::entryPreviousPage, true},
        {QT_TR_NOOP("ctrl+1"), &ReaderShortKeyService::toFirstPage, false},
        {QT_TR_NOOP("Home"), &ReaderShortKeyService::toFirstPage, false},
    };
    for (const KeyBinding& binding : bindings) {
        auto* shortcut = new QShortcut(widget);
        // The key text is translated when the shortcut is built and read in the platform's native
        // notation.
        shortcut->setKey(QKeySequence(tr(binding.text), QKeySequence::NativeText));
        shortcut->setAutoRepeat(binding.autoRepeat);
        connect(shortcut, &QShortcut::activated, this, binding.slot);
        m_shortcuts.append(shortcut);
    }
}

// Returns true only for keys it acted on, so the caller can pass every other key on.
bool ReaderShortKeyService::handleKey(QKeyEvent* event)
{
    if (event == nullptr) {
        return false;
    }
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Right:
    case Qt::Key_Down:
        entryNextPage();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        entryPreviousPage();
        return true;
    default:
        return false;
    }
}

void ReaderShortKeyService::setPageTurner(std::function<void()> next, std::function<void()> previous)
{
    m_next = std::move(next);
    m_previous = std::move(previous);
}

void ReaderShortKeyService::entryNextPage()
{
    // A turner set by setPageTurner takes precedence over the read service.
    if (m_next) {
        m_next();
    } else if (m_readService != nullptr) {
        m_readService->nextPage();
    }
}

void ReaderShortKeyService::entryPreviousPage()
{
    if (m_previous) {
        m_previous();
    } else if (m_readService != nullptr) {
        m_readService->previousPage();
    }
}

void ReaderShortKeyService::toFirstPage()
{
    if (m_readService == nullptr) {
        return;
    }
    {
        std::unique_ptr<QMutexLocker> lock;
        if (m_pageLock != nullptr) {
            // The lock is optional and covers the address lookup and the page preparation. It is
            // released before the repaint.
            lock = std::make_unique<QMutexLocker>(m_pageLock);
        }
        // The book's page 1, which need not be block 0's (a TXT book whose text opens with a chapter title has an
        // opening block without pages). Before the pages are numbered: block 0's first page when it has one, else
        // the page that shows the book's first place.
        PageAddress first(0, 0);
        ParseFinishData* results = m_readService->getParseFinishData();
        if (results != nullptr && results->getTotalPageCount() > 0) {
            // Once pages are numbered, page index 1 is the book's first page.
            results->getPageAddressByPageIndex(1, &first);
        } else if (results != nullptr) {
            Position start = kInvalidPosition;
            results->getPageStartPosition(first, &start);
            PageAddress shown;
            // The fallback looks up the page that shows position (0,0,0) only when block 0's first
            // page has no valid start position.
            if (start.isInvalid()) {
                results->getPageAddressByNumber(Position(0, 0, 0).getCurrentNumber(), &shown);
            }
            // The address found replaces block 0 page 0 only when both of its indices are
            // non-negative.
            if (shown.blockIndex >= 0 && shown.pageIndex >= 0) {
                first = shown;
            }
        }
        // The move counts as not chosen from the catalogue.
        m_readService->setUserSelectedCatalog(false);
        m_readService->setPageIndex(first);
        m_readService->preparePageByPageIndex();
    }
    if (m_handler != nullptr) {
        // The repaint happens after the lock is released.
        m_handler->repaintReader();
    }
}

void ReaderShortKeyService::toEndPage() { }
