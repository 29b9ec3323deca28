#ifndef READCORE_VIDIVUVO_MAINWINDOW_H
#define READCORE_VIDIVUVO_MAINWINDOW_H

#include <memory>

#include <QMainWindow>
#include <QSystemTrayIcon>

#include "VidivuVO/UIInterface.h"
#include "qtreader/common/src/service/AppConfigService.h"

class LumivelMainUIService;
class QApplication;
class Ui_MainWindow;

// The one top-level window of the bookshelf. It owns the application settings ("AppConfig.ini") and the tray
// icon, runs the start-up task (settings, log rotation, tables) in its constructor and hands every decision to
// the main interface controller LumivelMainUIService, which it creates once that task has run.
//
// The window forwards to the controller: every change event, resize events once construction has finished,
// window-state changes (which go on to the default handling) and activations (which it consumes), the close
// (position and size are stored, then the close is accepted) and drops of local files.
// Thread-safety: interface thread only.
// Ownership: the window owns the controller, the form and the tray icon; the settings object lives as long as
// the window and is lent to everything that reads or writes "AppConfig.ini".
class MainWindow : public QMainWindow, public UIInterface
{
    Q_OBJECT
public:
    // `application` is lent to the controller and must outlive the window.
    explicit MainWindow(QApplication* application, QWidget* parent = nullptr);
    ~MainWindow() override;
    Q_DISABLE_COPY(MainWindow)

    // The window title: tr "MainWindow" in the context "MainWindow".
    void retranslate() override;
    // The tray icon is shown and the window hidden. Without a system tray (no tray on the desktop, or no
    // desktop at all) the window is minimised instead, so that it can always be brought back.
    void hideToSystemTray() override;
    // The window is shown (restored when minimised) and raised, then the tray icon is hidden.
    void showWindow() override;
    void closeWindow() override;

    // The controller; null only while the constructor has not yet created it.
    LumivelMainUIService* controller() const { return m_controller.get(); }
    AppConfigService* appConfig() { return &m_appConfig; }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }

public slots:
    // The tray icon's activation: a click (Trigger) or a double click shows the window; other reasons do nothing.
    void activatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Installed on the window itself at the end of construction.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Constructed before the form: it opens "AppConfig.ini".
    AppConfigService m_appConfig;
    const std::unique_ptr<Ui_MainWindow> m_ui;
    // False until the constructor has finished; resize events are forwarded only afterwards.
    bool constructed = false;
    // A child of the window.
    QSystemTrayIcon* m_trayIcon = nullptr;
    // Declared last so that it goes first: it borrows the settings and the window.
    std::unique_ptr<LumivelMainUIService> m_controller;
};

#endif // READCORE_VIDIVUVO_MAINWINDOW_H
