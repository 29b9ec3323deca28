#ifndef READCORE_QTREADER_COMMON_SRC_UI_APPCOMMONUISERVICE_H
#define READCORE_QTREADER_COMMON_SRC_UI_APPCOMMONUISERVICE_H

#include <QObject>
#include <QPointer>
#include <QString>

struct PageStyle;
class GIFAnimation;
class QWidget;

// Shared pieces of interface for the shelf and reader windows: a modal loading animation, a frameless dialog
// around any content widget and the common message dialog (icon, title, message, one close button) in the
// colours of the page style.
//
// Without a page style the dialogs use the reader's default theme ("2").
// Thread-safety: interface thread only. showLoading() and both dialogs run nested event loops: other events,
// timers and queued signals are processed while they wait.
// Ownership: the page style is borrowed (it lives for the process); the loading animation belongs to the
// service; the dialogs are created without a parent and deleted when they close.
class AppCommonUIService : public QObject
{
    Q_OBJECT
public:
    explicit AppCommonUIService(QWidget* parent);
    ~AppCommonUIService() override;
    Q_DISABLE_COPY(AppCommonUIService)

    void setPageStyle(PageStyle* style);
    void setFontFamily(const QString& family);

    // Creates the loading animation from ":/newbookshelf/newbookshelf/loading.gif", fixed to the size of the
    // GIF's first frame, with content margins 0. Once created it is reused.
    void initLoading();
    // Starts the animation and runs it modally; returns once hideLoading() has been called. Nothing happens
    // before initLoading().
    void showLoading();
    // Stops the animation and ends its modal run; nothing happens without an animation.
    void hideLoading();

    // Shows `content` centred in a frameless dialog and returns when the dialog closes. The widget stays the
    // caller's: it goes back to its previous parent (hidden) before the dialog is deleted.
    void showContentDialog(QWidget* content);
    // Shows the common message dialog and returns when it closes.
    void showMessageDialog(const QString& message, const QString& title);

    GIFAnimation* getLoading() const { return loading; }

private:
    PageStyle* styleInUse() const;

    QPointer<GIFAnimation> loading;
    QString fontFamily;
    PageStyle* pageStyle = nullptr;
    QPointer<QWidget> parentWidget;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_APPCOMMONUISERVICE_H
