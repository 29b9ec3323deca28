/*
 * Builds the top-level window, then routes its events to the interface controller. The constructor
 * makes the form and the tray icon and runs the start-up task before it creates the controller.
 * After that, the window's event handlers and the event filter it installs on itself pass change,
 * resize, close, drop, state-change and activation events to the controller. Each forwarding step
 * checks that the controller exists first.
 */
#include "VidivuVO/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QMimeData>
#include <QResizeEvent>
#include <QStringList>
#include <QUrl>

#include "VidivuVO/main/AppInitService.h"
#include "VidivuVO/ui/LumivelMainUIService.h"
#include "ui_mainwindow.h"

// Q_INIT_RESOURCE must be used at global scope: the window's icons live in a static library.
static void initMainWindowResources()
{
    Q_INIT_RESOURCE(lumivel_ui);
}

MainWindow::MainWindow(QApplication* application, QWidget* parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui_MainWindow>())
{
    // Registered before the tray icon below loads its image from a resource path.
    initMainWindowResources();
    m_ui->setupUi(this);
    setAnimated(true);
    statusBar()->hide();
    menuBar()->hide();

    // Parented to the window, so it is deleted with it. It stays hidden until hideToSystemTray()
    // shows it.
    m_trayIcon = new QSystemTrayIcon(this);
    m_trayIcon->setIcon(QIcon(QStringLiteral(":/icon/icon/systemIcon.png")));
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &MainWindow::activatedSysTrayIcon);

    // Run here, synchronously: settings, folders and tables must be ready before the controller exists.
    AppInitService initService(&m_appConfig);
    initService.run();

    m_controller
        = std::make_unique<LumivelMainUIService>(&m_appConfig, this, this, m_trayIcon, centralWidget(), application);
    m_controller->initLanguage();
    m_controller->initUserData();

    // Set only after initLanguage() and initUserData(), so resizes raised while the controller
    // sets itself up do not reach it.
    constructed = true;
    // Installed last, so the filter never sees events from construction.
    installEventFilter(this);
}

MainWindow::~MainWindow()
{
    // Removed before the controller goes, so events raised during its teardown skip eventFilter().
    removeEventFilter(this);
    // The controller goes before the widgets it lays out and the settings it borrows.
    m_controller.reset();
}

void MainWindow::retranslate()
{
    m_ui->retranslateUi(this);
}

void MainWindow::hideToSystemTray()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        qDebug() << "MainWindow::hideToSystemTray no system tray, minimising";
        showMinimized();
        return;
    }
    // The visible icon is the only way back, through activatedSysTrayIcon().
    m_trayIcon->setVisible(true);
    hide();
}

void MainWindow::showWindow()
{
    if (isMinimized()) {
        // Only the minimised bit is cleared, so Maximized|Minimized becomes Maximized and the
        // window comes back at its former size.
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    show();
    raise();
    m_trayIcon->hide();
}

void MainWindow::closeWindow()
{
    close();
}

void MainWindow::activatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason)
{
    // Context menu and middle-click activations are ignored.
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) {
        showWindow();
    }
}

void MainWindow::changeEvent(QEvent* event)
{
    // The controller decides; the base handler is not called.
    if (m_controller) {
        m_controller->mainWindowChanged(event);
    }
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first, so the controller sees the window at its new size.
    QMainWindow::resizeEvent(event);
    if (constructed && m_controller) {
        m_controller->mainWindowResized(event);
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_controller) {
        m_controller->saveWindowPosAndSize();
    }
    // Accepted even without a controller: nothing here can refuse the close.
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Only URI lists are accepted. Plain text or images are refused at the drag stage.
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void MainWindow::dropEvent(QDropEvent* event)
{
    qDebug() << "dropEvent";
    const QList<QUrl> urls = event->mimeData()->urls();
    QStringList paths;
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        // One address that is not a local file spoils the whole drop.
        if (path.isEmpty()) {
            // The drop is left unaccepted. For example, two local files plus one web address add
            // nothing.
            return;
        }
        paths.append(path);
        qDebug().noquote() << "dropEvent : " + path;
    }
    // Empty when the mime data holds no URLs at all.
    if (paths.isEmpty() || !m_controller) {
        return;
    }
    qDebug() << "dropEvent : "
             << "addFilesCommon start...";
    m_controller->addDroppedFiles(paths);
    event->acceptProposedAction();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && m_controller) {
        if (event->type() == QEvent::WindowStateChange) {
            m_controller->windowStateChanged();
            // Returning false lets the state change go on to changeEvent(), which also hands it to
            // the controller.
            return false;
        }
        if (event->type() == QEvent::WindowActivate) {
            m_controller->windowActivated();
            // Returning true consumes the activation, so QMainWindow's own handlers never get it.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
