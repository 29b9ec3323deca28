/*
 * Hosts one read-only mind-map view in a margin-free grid. initMindUI must run first to make the
 * host, since showMind does nothing while the grid is null. Each showMind deletes the previous
 * view and builds a new one over the given bridge; the view's exit signal reaches listeners as
 * exitMind.
 */
#include "qtreader/src/page/ui/ReaderMindUIService.h"

#include <QGridLayout>
#include <QWidget>

#include "mind/src/page/MindView.h"
#include "qtreader/src/page/service/MindReaderArea.h"
#include "qtreader/src/service/text/ReaderHandler.h"

ReaderMindUIService::ReaderMindUIService(ReaderHandler* handler, ReaderMainWindow* mainWindow, QObject* parent)
    : QObject(parent)
    , m_mainWindow(mainWindow)
    , m_handler(handler)
{ }

ReaderMindUIService::~ReaderMindUIService() = default;

QWidget* ReaderMindUIService::initMindUI()
{
    auto* host = new QWidget();
    host->setObjectName(QStringLiteral("readerMindHost"));
    m_grid = new QGridLayout(host);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);
    return host;
}

void ReaderMindUIService::showMind(MindBridge* bridge)
{
    if (m_grid == nullptr || bridge == nullptr) {
        return;
    }
    // The QPointer turns null if the view was already deleted elsewhere, so it is never deleted
    // twice.
    if (!m_view.isNull()) {
        m_grid->removeWidget(m_view);
        delete m_view.data();
    }
    m_view = new MindReaderArea(bridge, m_mainWindow, m_handler->configCoreService(), MindView::ViewerMode, nullptr);
    connect(m_view.data(), &MindView::exitMind, this, &ReaderMindUIService::exit);
    m_grid->addWidget(m_view, 1, 0);
}

QWidget* ReaderMindUIService::currentView() const
{
    return m_view.data();
}

void ReaderMindUIService::exit()
{
    emit exitMind();
}
