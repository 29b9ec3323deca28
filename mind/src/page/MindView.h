#ifndef READCORE_MIND_SRC_PAGE_MINDVIEW_H
#define READCORE_MIND_SRC_PAGE_MINDVIEW_H

#include <functional>
#include <memory>

#include <QColor>
#include <QFont>
#include <QGraphicsView>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPointF>
#include <QPointer>
#include <QString>

#include "mind/src/page/MindUIInterface.h"

class FontDialog;
class IconTextButton;
class MindBridge;
class MindNodeUIService;
class MindScence;
class MindViewHost;
class QDialog;
class QWidget;
class SvgWidget;

// Shows one mind map: a graphics view over a MindScence of at least 10000 x 10000 pixels (growing with its items)
// whose root starts in the middle of that square.
// In editor mode (a shelf mind-map file) a tool panel on the left saves, colours branches, sets font flags, zooms
// and centres, and its Save button shows whether changes wait. In viewer mode (a book's contents or notes) a small
// panel at the bottom left zooms, centres, shows the zoom level and closes the map (exitMind()).
//
// Zoom runs in seven steps, 0 (1.3^3) to 6 (1.3^-3), starting at 3 (1:1). Colours follow the host's reading
// theme: the page background splitterColor (or the host's custom background), the tool panels selectedColor,
// the scroll handles scrollBarHandleColor; the node colours are the node editor's.
// Thread-safety: interface thread only; the zoom steps are taken under the view's mutex.
// Ownership: the view owns its host, its scene (with the node editor and items) and its font dialog. `bridge` is
// borrowed and must outlive the view.
class MindView : public QGraphicsView, public MindUIInterface
{
    Q_OBJECT
public:
    enum Mode { ViewerMode = 0, EditorMode = 1 };
    // The scene starts as kSceneSize square and grows to hold every item with kSceneMargin around it.
    static constexpr int kSceneSize = 10000;
    static constexpr int kSceneMargin = 500;
    static constexpr int kStartZoomLevel = 3;
    static constexpr double kZoomStep = 1.3;

    // Shows a dialog of the view: the colour dialog (modal) and the font dialog (not modal). The default runs a
    // modal dialog with exec() and shows the other; tests answer in their place.
    using DialogRunner = std::function<void(QDialog* dialog)>;

    // `mode`: EditorMode or ViewerMode. The map's items exist when the constructor returns, or, while the bridge
    // is still opening the map, once it has; the root is centred once the event loop runs after that.
    MindView(MindBridge* bridge, std::unique_ptr<MindViewHost> host, int mode, QWidget* parent = nullptr);
    ~MindView() override;
    Q_DISABLE_COPY(MindView)

    // MindUIInterface.
    PageStyle* pageStyle() override;
    void showMessage(const QString& text) override;

    // Re-applies the host's reading theme (or custom background) to the view, its panels and the node texts.
    void changeStyle();
    // Whether the bridge has changes that are not saved yet.
    bool hasUnsavedData();
    // Saves through the bridge; the Save button follows the result, and a failure is shown.
    void saveData();
    // Whether the view may close: true unless the last save failed and changes wait, in which case the user is
    // asked (Yes closes and drops the changes, No keeps the view).
    bool confirmClose();
    // Why the last save failed; empty when it succeeded or runs.
    QString saveError() const;

    void setDialogRunner(DialogRunner runner);

    MindBridge* bridge() const { return m_bridge; }
    int mode() const { return m_mode; }
    int zoomLevel() const;
    MindScence* mindScene() const { return m_scene; }
    // Null when the scene made no editor.
    MindNodeUIService* nodeEditor() const;
    // The picture the Save button shows (editor mode), and the zoom indicator's picture (viewer mode).
    QString saveImage() const;
    QString zoomImage() const;

signals:
    void exitMind();

public slots:
    void exit();
    void runSave();
    void setNeedSave() override;
    void saveFinish();
    void saveFail(const QString& message);
    void toLarge();
    void toSmall();
    void center() override;
    void showFontDialog();
    void showColorDialog();
    void currentFontChanged(const QFont& font);
    void currentColorChanged(const QColor& color);

private:
    // The scene with the map's items; made once the bridge's map is open.
    void buildScene();
    // Widens the scene to hold every item with a margin around it; never narrows it.
    void growScene();
    void buildEditorTools();
    void buildViewerTools();
    void showZoomLevel();
    QString backgroundColor() const;

    MindBridge* const m_bridge;
    const std::unique_ptr<MindViewHost> m_host;
    const int m_mode;
    const QPointF m_centre;
    QMap<int, QString> m_zoomImages;
    // Guarded by m_zoomMutex.
    int m_zoomLevel = kStartZoomLevel;
    mutable QMutex m_zoomMutex;
    MindScence* m_scene = nullptr;
    DialogRunner m_runDialog;
    QString m_saveError;

    QPointer<QWidget> m_tools;
    QWidget* m_corner = nullptr;
    QList<IconTextButton*> m_toolButtons;
    QPointer<IconTextButton> m_saveButton;
    QPointer<SvgWidget> m_zoomIndicator;
    std::unique_ptr<FontDialog> m_fontDialog;
};

#endif // READCORE_MIND_SRC_PAGE_MINDVIEW_H
