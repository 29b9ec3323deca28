#ifndef READCORE_VIDIVUVO_UI_VERSIONSERVICE_H
#define READCORE_VIDIVUVO_UI_VERSIONSERVICE_H

#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>

#include "VidivuVO/service/UpGrade.h"

class QDialog;
class QWidget;
class WindowCommonService;
struct PageStyle;

// The upgrade check of the shelf window: asks the web service once whether a newer version exists and, when one
// does, shows a small modal dialog that offers the download page in the browser ("Go to the website to
// download", the dialog stays open) or going on with this version ("Continue to use" or the close icon close it).
// A failed check shows nothing.
//
// Thread-safety: interface thread only; the reply arrives queued.
// Ownership: the theme and the main window are borrowed; the last record received is owned; the dialog exists
// only while it runs.
class VersionService : public QObject
{
    Q_OBJECT
public:
    // How the built dialog is run: exec() by default. Tests install a runner that drives the open dialog.
    using DialogRunner = std::function<void(QDialog* dialog)>;

    VersionService(PageStyle* style, const QString& fontFamily, QWidget* mainWindow, QObject* parent = nullptr);
    ~VersionService() override;
    Q_DISABLE_COPY(VersionService)

    // Sends the check; loadUpGradeInfoFinish() follows when the reply arrives.
    void checkVersion();

    // The record received last; null before.
    const UpGrade* upGrade() const { return m_upGrade.get(); }
    // The dialog while it runs; null otherwise.
    QDialog* dialog() const { return m_dialog; }
    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }

public slots:
    // Opens the web site's "/downloads.html" through the desktop's URL opener.
    void downloadNewVersionFromWeb();
    // Keeps the record (taking ownership) and, when it reports a newer version, builds and runs the dialog.
    void loadUpGradeInfoFinish(UpGrade* upGrade);

private:
    PageStyle* const m_style;
    const QString m_fontFamily;
    QWidget* const m_mainWindow;
    WindowCommonService* m_windowService = nullptr;
    std::unique_ptr<UpGrade> m_upGrade;
    QPointer<QDialog> m_dialog;
    DialogRunner m_runDialog;
};

#endif // READCORE_VIDIVUVO_UI_VERSIONSERVICE_H
