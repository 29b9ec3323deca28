#include "tests/support/FakeReaderMainWindow.h"

#include "qtreader/common/src/service/ThemeService.h"

FakeReaderMainWindow::FakeReaderMainWindow(const QString& storage, const QString& styleKey)
    : m_storage(storage)
{
    useStyle(styleKey);
}

void FakeReaderMainWindow::useStyle(const QString& styleKey)
{
    ThemeService themes;
    themes.initPageStyles();
    m_pageStyle = themes.pageStyle(styleKey);
}

void FakeReaderMainWindow::setPageStyle(PageStyle* style)
{
    m_pageStyle = style;
    changeReaderStyle();
    updateWindowStyle();
}

void FakeReaderMainWindow::saveReadPosition(qint64 bookId, qint64 position)
{
    localPositions.insert(bookId, position);
    cloudPositions.insert(bookId, position);
}
