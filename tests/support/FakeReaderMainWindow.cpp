/*
 * Implements the test window's style choice, position saving and loading-animation record.
 * setPageStyle restyles through the counting overrides. startLoading can block in a nested event
 * loop that stopLoading or a timer ends.
 */
#include "tests/support/FakeReaderMainWindow.h"

#include <QTimer>

#include "qtreader/common/src/service/ThemeService.h"

FakeReaderMainWindow::FakeReaderMainWindow(const QString& storage, const QString& styleKey)
    : m_storage(storage)
{
    useStyle(styleKey);
}

void FakeReaderMainWindow::useStyle(const QString& styleKey)
{
    // Each call fills a new ThemeService's page-style table. The pointer kept refers to the
    // process-wide table, so it stays valid after `themes` goes.
    ThemeService themes;
    themes.initPageStyles();
    m_pageStyle = themes.pageStyle(styleKey);
}

void FakeReaderMainWindow::setPageStyle(PageStyle* style)
{
    m_pageStyle = style;
    // Restyles after the pointer changes, so each call raises readerStyleChanges and then
    // windowStyleUpdates by one.
    changeReaderStyle();
    updateWindowStyle();
}

void FakeReaderMainWindow::saveReadPosition(qint64 bookId, qint64 position)
{
    // One save sets both maps, so readPosition and localReadPosition then agree for that book.
    localPositions.insert(bookId, position);
    cloudPositions.insert(bookId, position);
}

void FakeReaderMainWindow::startLoading()
{
    ++loadingStarts;
    // Every call is counted, but only modalLoading blocks. A start while a loop already runs
    // returns at once instead of nesting a second loop.
    if (!modalLoading || m_loadingLoop != nullptr) {
        return;
    }
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [this, &loop]() {
        loadingGaveUp = true;
        loop.quit();
    });
    limit.start(modalLoadingLimitMs);
    // Set only while exec() runs, so stopLoading can reach the loop. It is cleared before the
    // stack loop and timer are destroyed.
    m_loadingLoop = &loop;
    // User input is held back, but queued calls and timers still run, so the code under test can
    // reach stopLoading from inside the loop.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_loadingLoop = nullptr;
}

void FakeReaderMainWindow::stopLoading()
{
    ++loadingStops;
    // A stop with no loop running is only counted; a later startLoading still blocks.
    if (m_loadingLoop != nullptr) {
        m_loadingLoop->quit();
    }
}
