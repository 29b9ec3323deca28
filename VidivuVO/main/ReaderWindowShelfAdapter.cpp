/*
 * Connects the bookshelf to reader windows. install() registers four factories: one that makes an
 * adapter for each shelf reader window, a web opener for the selection menu, a maker for mind-map
 * reading areas and the shelf's type-face source. Each adapter creates one ReaderWindow and
 * re-emits four of its signals as its own. It forwards the shelf's calls only while that window
 * still exists, because the QPointer becomes null once the window deletes itself. The reader
 * window's questions about the user, settings, style and read positions are answered by the
 * controller.
 */
#include "VidivuVO/main/ReaderWindowShelfAdapter.h"

#include <QDialog>
#include <QVBoxLayout>

#include "VidivuVO/main/ShelfTypeFaceSource.h"
#include "VidivuVO/ui/MainWindowHandler.h"
#include "VidivuVO/ui/MindNodeFileBridge.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/ui/WebEngineView.h"
#include "qtreader/common/src/ui/WebUIService.h"
#include "qtreader/src/page/ReaderWidget.h"
#include "qtreader/src/page/ReaderWidgetService.h"
#include "qtreader/src/page/ReaderWindow.h"
#include "qtreader/src/page/ui/SelectMenuUIService.h"
#include "qtreader/src/page/service/MindReaderArea.h"

ReaderWindowShelfAdapter::ReaderWindowShelfAdapter(MainWindowHandler* controller, AppConfigService* appConfig,
                                                   PageStyle* style)
    : m_controller(controller)
    , m_appConfig(appConfig)
{
    m_window = new ReaderWindow(this, appConfig, style);
    // Signal-to-signal connections: each reader window signal is re-emitted as the adapter's
    // signal of the same name.
    connect(m_window, &ReaderWindow::close, this, &ShelfReaderWindow::close);
    connect(m_window, &ReaderWindow::bookShelf, this, &ShelfReaderWindow::bookShelf);
    connect(m_window, &ReaderWindow::updateRecentReader, this, &ShelfReaderWindow::updateRecentReader);
    connect(m_window, &ReaderWindow::updateBookName, this, &ShelfReaderWindow::updateBookName);
}

ReaderWindowShelfAdapter::~ReaderWindowShelfAdapter()
{
    // Null when the window has already deleted itself on close, so it is not deleted twice.
    if (m_window != nullptr) {
        // Disconnecting first keeps signals emitted during the window's deletion from reaching
        // this half-destroyed adapter.
        m_window->disconnect(this);
        delete m_window;
    }
}

void ReaderWindowShelfAdapter::install()
{
    // Each call makes a new adapter and hands it to the caller.
    ShelfReaderWindow::setFactory([](MainWindowHandler* controller, AppConfigService* appConfig, PageStyle* style) {
        return new ReaderWindowShelfAdapter(controller, appConfig, style);
    });
    // The selection menu's web look-ups open in the web dialog over the reading area, in its theme.
    SelectMenuUIService::setDefaultWebOpener([](const QUrl& url, QWidget* parent, const QSize& size) {
        // Null when the parent is not a ReaderWidget, and then no page style is passed and the
        // dialog keeps its default look.
        auto* area = qobject_cast<ReaderWidget*>(parent);
        WebUIService web(url.toString(QUrl::FullyEncoded), parent, size.width(), size.height());
        web.showWebDialog(area != nullptr ? area->pageStyle() : nullptr);
    });
    // A shelf mind map (type 4) opens in the mind-map editor over its file in the storage folder; the window hears
    // of its saves and renames.
    ReaderWidgetService::setAreaMaker(4, [](const ReaderWidgetService::Request& request) -> ReaderArea* {
        MindNodeFileBridge* bridge = nullptr;
        // On success `bridge` is filled in through the out parameter and links the editor to the
        // file.
        MindReaderArea* area
            = MindNodeFileBridge::createReaderArea(request.file, request.user, AppConfigService::storageLocation(),
                                                   request.mainWindow, request.config, request.container, &bridge);
        // On failure the container is left without a layout and the caller gets null.
        if (area == nullptr) {
            return nullptr;
        }
        // The view fills its tab, without margins.
        auto* layout = new QVBoxLayout(request.container);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(area);
        // Each connection is optional: it needs a bridge, a receiver and that slot's name. These
        // are string-based connections, so a slot name that does not match fails at run time with
        // a Qt warning and nothing is connected.
        if (bridge != nullptr && request.receiver != nullptr) {
            if (request.saveFinishSlot != nullptr) {
                QObject::connect(bridge, SIGNAL(saveFinish(FileEntity*, FileEntity*)), request.receiver,
                                 ReaderWidgetService::slotSignature(request.saveFinishSlot).constData());
            }
            if (request.fileNameSlot != nullptr) {
                QObject::connect(bridge, SIGNAL(updateFileName(QString, FileEntity*)), request.receiver,
                                 ReaderWidgetService::slotSignature(request.fileNameSlot).constData());
            }
        }
        return area;
    });

    // Registered last, so word settings list the shelf's type faces.
    ShelfTypeFaceSource::install();
}

void ReaderWindowShelfAdapter::initTabWidget()
{
    // This method and the forwarding ones after it do nothing once the window is gone.
    if (m_window != nullptr) {
        m_window->initTabWidget();
    }
}

void ReaderWindowShelfAdapter::showReaderWindow()
{
    if (m_window != nullptr) {
        m_window->showReaderWindow();
    }
}

void ReaderWindowShelfAdapter::openBook(FileEntity* item)
{
    if (m_window != nullptr) {
        m_window->openBook(item);
    }
}

void ReaderWindowShelfAdapter::closeBooks(const QList<FileEntity*>& items)
{
    if (m_window != nullptr) {
        m_window->closeBooks(items);
    }
}

void ReaderWindowShelfAdapter::followMainBookShelfTheme(PageStyle* style)
{
    if (m_window != nullptr) {
        m_window->followMainBookShelfTheme(style);
    }
}

User* ReaderWindowShelfAdapter::currentUser() const
{
    // The controller is used without a null check, so it must be set for every adapter.
    return m_controller->currentUser();
}

AppConfigService* ReaderWindowShelfAdapter::appConfig() const
{
    // The adapter's own settings are preferred. When it was built with null, it falls back to the
    // controller's settings.
    return m_appConfig != nullptr ? m_appConfig : m_controller->appConfig();
}

PageStyle* ReaderWindowShelfAdapter::currentPageStyle() const
{
    return m_controller->currentPageStyle();
}

qint64 ReaderWindowShelfAdapter::readPosition(qint64 bookId) const
{
    return m_controller->readPosition(bookId);
}

qint64 ReaderWindowShelfAdapter::localReadPosition(qint64 bookId) const
{
    return m_controller->localReadPosition(bookId);
}

void ReaderWindowShelfAdapter::saveReadPosition(qint64 bookId, qint64 position)
{
    m_controller->saveReadPosition(bookId, position);
}

void ReaderWindowShelfAdapter::saveLocalReadPosition(qint64 bookId, qint64 position)
{
    m_controller->saveLocalReadPosition(bookId, position);
}

QList<FileEntity*>* ReaderWindowShelfAdapter::recentReadList()
{
    // This is the controller's own list, so changes to it are seen by the shelf.
    return m_controller->recentReadList();
}
