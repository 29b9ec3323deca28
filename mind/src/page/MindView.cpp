/*
 * Shows one mind map in editor or viewer mode and acts as the scene's MindUIInterface, forwarding
 * the theme, hints and centring to its MindViewHost. The constructor builds a tool panel and
 * styles it from the host's theme. The editor panel has save, colour, typeface, zoom and centre;
 * the viewer panel has zoom with a level indicator, centre and exit. The scene is built at once,
 * or when the bridge finishes loading; until then every scene-dependent call returns early. Colour
 * and font dialogs reach the node editor through the scene. Saves run through the bridge with
 * callbacks that set the save button's look, and a failed save makes closing ask first.
 */
#include "mind/src/page/MindView.h"

#include <algorithm>

#include <QColorDialog>
#include <QDebug>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMutexLocker>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "mind/src/page/MindNodeUIService.h"
#include "mind/src/page/MindResources.h"
#include "mind/src/page/MindScence.h"
#include "mind/src/page/MindViewHost.h"
#include "mind/src/service/MindBridge.h"
#include "mind/src/service/MindNode.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/FontDialog.h"
#include "qtreader/common/src/ui/IconTextButton.h"
#include "qtreader/common/src/ui/SvgWidget.h"

namespace {

// White labels mark the normal state; grey is put on the save label only after a save that left
// nothing pending.
const QString kLabelStyle = QStringLiteral("QLabel {  background:transparent; color:#FFF; }");
const QString kLabelDoneStyle = QStringLiteral("QLabel {  background:transparent; color:#999; }");
const QString kSaveImage = QStringLiteral(":/mind/mind/save.svg");
const QString kSaveFinishImage = QStringLiteral(":/mind/mind/save_finish.svg");

// Six 45-pixel buttons with 5-pixel gaps and 10-pixel margins take 270 + 25 + 20 = 315 pixels,
// inside the 345-pixel panel.
constexpr int kEditorToolsWidth = 40;
constexpr int kEditorToolsHeight = 345;
constexpr int kEditorButtonWidth = 40;
constexpr int kEditorButtonHeight = 45;
constexpr int kEditorIconSize = 25;
constexpr int kEditorLabelPixelSize = 11;
// The viewer panel holds four 16-pixel buttons and the 70-pixel indicator, with four 3-pixel gaps
// and 6-pixel margins: 64 + 70 + 12 + 12 = 158 of its 161 pixels. Its width is 16 + 4 + 4 = 24.
constexpr int kViewerToolsWidth = 24;
constexpr int kViewerToolsHeight = 161;
constexpr int kViewerIconSize = 16;
constexpr int kZoomIndicatorHeight = 70;

// In `parts`, %1 is the orientation and %2 the handle colour. For example, background "#FFF" and
// width 8 give "QScrollBar:horizontal {  background:#FFF;  height: 8px; }", followed by the
// horizontal parts, then the same for vertical with a width.
QString scrollBarStyle(const QString& background, int width, const QString& handle)
{
    // The handle in the theme's colour, square; the arrows and the track beside the handle show nothing.
    const QString parts = QStringLiteral(
        "QScrollBar::handle:%1 { background:%2; border-radius:0px; }"
        "QScrollBar::add-line:%1, QScrollBar::sub-line:%1 { background:transparent; border:none; width:0px; "
        "height:0px; }"
        "QScrollBar::add-page:%1, QScrollBar::sub-page:%1 { background:transparent; }");
    return QStringLiteral("QScrollBar:horizontal {  background:%1;  height: %2px; }").arg(background).arg(width)
        + parts.arg(QStringLiteral("horizontal"), handle)
        + QStringLiteral("QScrollBar:vertical {  background-color:%1;  width: %2px; }").arg(background).arg(width)
        + parts.arg(QStringLiteral("vertical"), handle);
}

// The default runner: a modal dialog blocks in exec until closed, while a modeless one is shown,
// raised and returns at once. setDialogRunner can replace it.
void runDialogByDefault(QDialog* dialog)
{
    if (dialog->isModal()) {
        dialog->exec();
    } else {
        dialog->show();
        dialog->raise();
    }
}

} // namespace

// Any mode other than EditorMode becomes ViewerMode. The centre is the middle of the initial
// square scene.
MindView::MindView(MindBridge* bridge, std::unique_ptr<MindViewHost> host, int mode, QWidget* parent)
    : QGraphicsView(parent)
    , m_bridge(bridge)
    , m_host(std::move(host))
    , m_mode(mode == EditorMode ? EditorMode : ViewerMode)
    , m_centre(kSceneSize / 2, kSceneSize / 2)
    , m_runDialog(runDialogByDefault)
{
    initMindResources();
    setObjectName(QStringLiteral("mindView"));
    // Zoom level to indicator picture. toLarge and toSmall keep the level within 0 to 6, the keys
    // present here.
    m_zoomImages
        = {{0, QStringLiteral(":/mind/mind/scale_large_3.svg")}, {1, QStringLiteral(":/mind/mind/scale_large_2.svg")},
           {2, QStringLiteral(":/mind/mind/scale_large_1.svg")}, {3, QStringLiteral(":/mind/mind/scale_1.svg")},
           {4, QStringLiteral(":/mind/mind/scale_small_1.svg")}, {5, QStringLiteral(":/mind/mind/scale_small_2.svg")},
           {6, QStringLiteral(":/mind/mind/scale_small_3.svg")}};

    setFrameShape(QFrame::NoFrame);
    // The square between the two scroll bars takes the page's colour too (changeStyle).
    m_corner = new QWidget(this);
    m_corner->setAttribute(Qt::WA_StyledBackground, true);
    setCornerWidget(m_corner);

    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    if (m_mode == EditorMode) {
        layout->setContentsMargins(0, 0, 0, 0);
        buildEditorTools();
        layout->addWidget(m_tools, 0, Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        layout->setContentsMargins(5, 0, 0, 15);
        buildViewerTools();
        layout->addWidget(m_tools, 0, Qt::AlignLeft | Qt::AlignBottom);
    }
    // No scene exists yet, so nodeEditor() is null and only the panel, view, scroll bars and
    // corner are styled here.
    changeStyle();

    if (m_bridge && m_bridge->isLoading()) {
        // The map is still being read: its items come once it is.
        m_bridge->whenLoaded([this] { buildScene(); }, this);
    } else {
        buildScene();
    }
}

void MindView::buildScene()
{
    // Keeps a single scene however often this is reached.
    if (m_scene) {
        return;
    }
    m_scene = new MindScence(
        m_centre, this, m_bridge,
        [](const QPointF& centre, MindUIInterface* host, MindBridge* bridge, MindScence* scene) {
            // nodeEditor() casts to this type, so the colour, font and theme commands depend on
            // the factory making a MindNodeUIService.
            return new MindNodeUIService(centre, host, bridge, scene);
        },
        this);
    m_scene->setSceneRect(0, 0, kSceneSize, kSceneSize);
    setScene(m_scene);
    // Items placed or moved beyond the scene's edge stay reachable: the scene grows with them.
    connect(m_scene, &QGraphicsScene::changed, this, &MindView::growScene);
    // The scene's changed signal is delivered only once control returns to the event loop, so this
    // direct call sizes the scene to the items the editor has just built.
    growScene();
    if (m_bridge && !m_bridge->loadError().isEmpty()) {
        // After construction, so that the hint opens over a view that is in place.
        QTimer::singleShot(0, this, [this] { showMessage(m_bridge->loadError()); });
    }
}

MindView::~MindView()
{
    // The scene (its editor, layout and nodes) goes before the host and the bridge it reaches.
    setScene(nullptr);
    // Deleting the scene also deletes its editor, layout and nodes while m_host and m_bridge,
    // destroyed after the destructor body, still exist.
    delete m_scene;
    m_scene = nullptr;
}

void MindView::buildEditorTools()
{
    m_tools = new QWidget(this);
    m_tools->setObjectName(QStringLiteral("mindEditorTools"));
    m_tools->setAttribute(Qt::WA_StyledBackground, true);
    m_tools->setFixedSize(kEditorToolsWidth, kEditorToolsHeight);
    auto* layout = new QVBoxLayout(m_tools);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(5);

    struct Tool
    {
        const char* name;
        QString text;
        QString image;
        QString tip;
        void (MindView::*slot)();
    };
    const Tool tools[] = {
        {"mindSave", tr("Save"), kSaveImage, tr("Save Mind Content"), &MindView::runSave},
        {"mindColor", tr("Color"), QStringLiteral(":/mind/mind/color.svg"), tr("Modify Color"),
         &MindView::showColorDialog},
        {"mindFace", tr("Face"), QStringLiteral(":/mind/mind/typeface.svg"), tr("Modify TypeFace"),
         &MindView::showFontDialog},
        {"mindMagnify", tr("Magnify"), QStringLiteral(":/mind/mind/large.svg"), tr("magnify"), &MindView::toLarge},
        {"mindShrink", tr("Shrink"), QStringLiteral(":/mind/mind/small.svg"), tr("shrink"), &MindView::toSmall},
        {"mindCenter", tr("Center"), QStringLiteral(":/mind/mind/center.svg"), tr("Go Back Center"), &MindView::center},
    };
    QFont labelFont = font();
    labelFont.setPixelSize(kEditorLabelPixelSize);
    // The longest label ("Magnify") must fit the 40-pixel panel: letters close up a little where it would not.
    int widest = 0;
    for (const Tool& tool : tools) {
        widest = std::max(widest, QFontMetrics(labelFont).horizontalAdvance(tool.text));
    }
    // Example: if "Magnify" measures 44 pixels, 44 > 38, so each letter closes up by min(1, (44 -
    // 40 + 2) / 7) ≈ 0.86 pixels. The closing never exceeds 1 pixel per letter.
    if (widest > kEditorButtonWidth - 2) {
        const int letters = 7;
        labelFont.setLetterSpacing(QFont::AbsoluteSpacing,
                                   -std::min(1.0, double(widest - kEditorButtonWidth + 2) / letters));
    }
    for (const Tool& tool : tools) {
        auto* button = new IconTextButton(2, 0, 3, m_tools);
        button->setObjectName(QString::fromLatin1(tool.name));
        button->setFixedSize(kEditorButtonWidth, kEditorButtonHeight);
        button->setToolTip(tool.tip);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { background:transparent; border:none; }"));
        button->icon->setFixedSize(kEditorIconSize, kEditorIconSize);
        button->icon->setSvgFiles(tool.image, tool.image);
        button->icon->setToolTip(tool.tip);
        button->label->setFont(labelFont);
        button->label->setText(tool.text);
        button->label->setAlignment(Qt::AlignHCenter);
        // The icon takes its own clicks, so both the picture and the rest of the button act.
        connect(button, &QPushButton::clicked, this, tool.slot);
        connect(button->icon, qOverload<>(&SvgWidget::clicked), this, tool.slot);
        layout->addWidget(button, 0, Qt::AlignHCenter);
        m_toolButtons.append(button);
        // Identified by its slot so that saveImage and the save-state styling can reach this
        // button.
        if (tool.slot == &MindView::runSave) {
            m_saveButton = button;
        }
    }
}

void MindView::buildViewerTools()
{
    m_tools = new QWidget(this);
    m_tools->setObjectName(QStringLiteral("mindViewerTools"));
    m_tools->setAttribute(Qt::WA_StyledBackground, true);
    m_tools->setFixedSize(kViewerToolsWidth, kViewerToolsHeight);
    auto* layout = new QVBoxLayout(m_tools);
    layout->setContentsMargins(4, 6, 4, 6);
    layout->setSpacing(3);

    const auto addButton
        = [this, layout](const char* name, const QString& image, const QString& tip, void (MindView::*slot)()) {
              auto* button = new SvgWidget(QVariant(), image, image, m_tools);
              button->setObjectName(QString::fromLatin1(name));
              button->setFixedSize(kViewerIconSize, kViewerIconSize);
              button->setToolTip(tip);
              button->setStyleSheet(QStringLiteral("QWidget { background:transparent; }"));
              connect(button, qOverload<>(&SvgWidget::clicked), this, slot);
              layout->addWidget(button, 0, Qt::AlignHCenter);
          };
    // The indicator stands between the two zoom buttons, its mark nearer the one that leads to its level.
    addButton("mindMagnify", QStringLiteral(":/mind/mind/large2.svg"), tr("magnify"), &MindView::toLarge);
    // Shows the picture for the current level. It ignores the mouse, so clicks pass to the panel.
    m_zoomIndicator
        = new SvgWidget(QVariant(), m_zoomImages.value(m_zoomLevel), m_zoomImages.value(m_zoomLevel), m_tools);
    m_zoomIndicator->setObjectName(QStringLiteral("mindZoomIndicator"));
    m_zoomIndicator->setFixedSize(kViewerIconSize, kZoomIndicatorHeight);
    m_zoomIndicator->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_zoomIndicator->setStyleSheet(QStringLiteral("QWidget { background:transparent; }"));
    layout->addWidget(m_zoomIndicator, 0, Qt::AlignHCenter);
    addButton("mindShrink", QStringLiteral(":/mind/mind/small2.svg"), tr("shrink"), &MindView::toSmall);
    addButton("mindCenter", QStringLiteral(":/mind/mind/center.svg"), tr("Go Back Center"), &MindView::center);
    addButton("mindExit", QStringLiteral(":/mind/mind/delete_hover.svg"), tr("Exit Mind View"), &MindView::exit);
}

void MindView::growScene()
{
    if (!m_scene) {
        return;
    }
    // The needed rectangle is the items' bounds grown by kSceneMargin on every side.
    const QRectF needed
        = m_scene->itemsBoundingRect().adjusted(-kSceneMargin, -kSceneMargin, kSceneMargin, kSceneMargin);
    if (!m_scene->sceneRect().contains(needed)) {
        // Only ever grows, so the map does not jump under the pointer when a far node comes back.
        m_scene->setSceneRect(m_scene->sceneRect().united(needed));
    }
}

PageStyle* MindView::pageStyle()
{
    return m_host ? m_host->pageStyle() : nullptr;
}

void MindView::showMessage(const QString& text)
{
    if (m_host) {
        m_host->showMessage(text);
    }
}

QString MindView::backgroundColor() const
{
    // A custom background from the host wins; otherwise the theme's splitterColor is used, and
    // white without host or theme.
    const QString custom = m_host ? m_host->customBackground() : QString();
    if (!custom.isEmpty()) {
        return custom;
    }
    const PageStyle* style = m_host ? m_host->pageStyle() : nullptr;
    return style ? style->splitterColor : QStringLiteral("#FFFFFF");
}

void MindView::changeStyle()
{
    // Text colours are re-applied only once the scene and its editor exist.
    if (MindNodeUIService* editor = nodeEditor()) {
        editor->updateTextColors();
    }
    for (IconTextButton* button : qAsConst(m_toolButtons)) {
        button->label->setStyleSheet(kLabelStyle);
    }
    const PageStyle* style = m_host ? m_host->pageStyle() : nullptr;
    const QString panel = style ? style->selectedColor : QStringLiteral("#85C253");
    if (m_tools) {
        if (m_mode == EditorMode) {
            m_tools->setStyleSheet(QStringLiteral("QWidget { background:%1; border-top-right-radius:5px;  "
                                                  "border-bottom-right-radius:5px; }")
                                       .arg(panel));
        } else {
            m_tools->setStyleSheet(QStringLiteral("QWidget { background:%1; border-radius:12px;}").arg(panel));
        }
    }
    const QString background = backgroundColor();
    setStyleSheet(QStringLiteral("QGraphicsView { background:") + background + QStringLiteral("; }"));
    // The bars are 8 pixels wide when there is no host.
    const QString bars = scrollBarStyle(background, m_host ? m_host->scrollBarWidth() : 8,
                                        style ? style->scrollBarHandleColor : QStringLiteral("#CFCFCF"));
    horizontalScrollBar()->setStyleSheet(bars);
    verticalScrollBar()->setStyleSheet(bars);
    m_corner->setStyleSheet(QStringLiteral("QWidget { background:%1; }").arg(background));
}

bool MindView::hasUnsavedData()
{
    return m_bridge && m_bridge->isNeedSave();
}

void MindView::saveData()
{
    runSave();
}

void MindView::setDialogRunner(DialogRunner runner)
{
    // A null runner restores the default, so m_runDialog is always callable.
    m_runDialog = runner ? std::move(runner) : DialogRunner(runDialogByDefault);
}

int MindView::zoomLevel() const
{
    // The same mutex guards the level in toLarge and toSmall. QMutex is not recursive, so this
    // must not be called while it is held.
    QMutexLocker lock(&m_zoomMutex);
    return m_zoomLevel;
}

MindNodeUIService* MindView::nodeEditor() const
{
    // Null before the scene is built, or when the scene's editor is not a MindNodeUIService.
    return m_scene ? qobject_cast<MindNodeUIService*>(m_scene->nodeEditor()) : nullptr;
}

QString MindView::saveImage() const
{
    return m_saveButton ? m_saveButton->icon->getNormalFile() : QString();
}

QString MindView::zoomImage() const
{
    return m_zoomIndicator ? m_zoomIndicator->getNormalFile() : QString();
}

void MindView::exit()
{
    emit exitMind();
}

void MindView::runSave()
{
    if (!m_bridge) {
        return;
    }
    // A failure of this save (also one reported at once) is the one a close asks about.
    m_saveError.clear();
    // The bridge reports the outcome to saveFinish or saveFail.
    m_bridge->save([this] { saveFinish(); }, [this](const QString& message) { saveFail(message); }, this);
}

void MindView::setNeedSave()
{
    // Only editor mode has a save button; in viewer mode this just logs.
    if (m_mode == EditorMode && m_saveButton) {
        m_saveButton->label->setStyleSheet(kLabelStyle);
        m_saveButton->icon->setSvgFiles(kSaveImage, kSaveImage);
    }
    qDebug() << "set needSave";
}

void MindView::saveFinish()
{
    m_saveError.clear();
    // If the bridge still needs saving after the save finished, the button stays in its unsaved
    // look instead of turning grey.
    if (m_bridge && m_bridge->isNeedSave()) {
        // Changes made while the save ran are not in it.
        setNeedSave();
        return;
    }
    if (m_mode == EditorMode && m_saveButton) {
        m_saveButton->label->setStyleSheet(kLabelDoneStyle);
        m_saveButton->icon->setSvgFiles(kSaveFinishImage, kSaveFinishImage);
    }
    qDebug() << "set saveFinish";
}

void MindView::saveFail(const QString& message)
{
    qDebug().noquote() << "saveFail message : " << message;
    m_saveError = message;
    // A map that could not be opened is never saved over its file: its reason already says why.
    if (m_bridge && !m_bridge->loadError().isEmpty()) {
        showMessage(message);
    } else {
        showMessage(tr("The mind map was not saved: %1").arg(message));
    }
}

QString MindView::saveError() const
{
    return m_saveError;
}

bool MindView::confirmClose()
{
    // Closes without asking unless the last save failed and changes are still unsaved.
    if (m_saveError.isEmpty() || !hasUnsavedData()) {
        return true;
    }
    QMessageBox box(QMessageBox::Warning, tr("Hint"),
                    tr("The mind map could not be saved (%1). Close it and lose the changes?").arg(m_saveError),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("mindCloseQuestion"));
    // No is the default, so accepting the dialog without choosing keeps the map open.
    box.setDefaultButton(QMessageBox::No);
    m_runDialog(&box);
    // Only an explicit Yes closes; any other result, including a dismissed dialog, keeps the map.
    return box.result() == QMessageBox::Yes;
}

void MindView::toLarge()
{
    {
        QMutexLocker lock(&m_zoomMutex);
        // Level 0 is the largest view: there the call changes nothing. Each step scales by
        // kZoomStep, and toSmall undoes it by 1 / kZoomStep.
        if (m_zoomLevel >= 1) {
            --m_zoomLevel;
            scale(kZoomStep, kZoomStep);
        }
    }
    // Runs outside the locked block, because showZoomLevel reads the level through zoomLevel(),
    // which locks again.
    showZoomLevel();
}

void MindView::toSmall()
{
    {
        QMutexLocker lock(&m_zoomMutex);
        // Stops at level 6, the smallest view.
        if (m_zoomLevel <= 5) {
            ++m_zoomLevel;
            scale(1 / kZoomStep, 1 / kZoomStep);
        }
    }
    showZoomLevel();
}

void MindView::showZoomLevel()
{
    if (m_zoomIndicator) {
        const QString image = m_zoomImages.value(zoomLevel());
        m_zoomIndicator->setSvgFiles(image, image);
    }
}

void MindView::center()
{
    const MindNode* root = m_bridge ? m_bridge->rootMindNode() : nullptr;
    if (!root) {
        return;
    }
    // In scene coordinates, so the root stands in the middle at every zoom step.
    centerOn(root->rect.center());
}

void MindView::showColorDialog()
{
    auto* dialog = new QColorDialog(this);
    dialog->setObjectName(QStringLiteral("mindColorDialog"));
    // Modal, so the default runner blocks in exec. The dialog is deleted after the runner returns,
    // and each colour it shows is applied immediately.
    dialog->setModal(true);
    connect(dialog, &QColorDialog::currentColorChanged, this, &MindView::currentColorChanged);
    m_runDialog(dialog);
    dialog->deleteLater();
}

void MindView::showFontDialog()
{
    // Made once and kept, so its state survives between openings. All three of its signals apply
    // the chosen font to the current node.
    if (!m_fontDialog) {
        m_fontDialog = std::make_unique<FontDialog>();
        m_fontDialog->setObjectName(QStringLiteral("mindFontDialog"));
        connect(m_fontDialog.get(), &FontDialog::fontChange, this, &MindView::currentFontChanged);
        connect(m_fontDialog.get(), &QFontDialog::currentFontChanged, this, &MindView::currentFontChanged);
        connect(m_fontDialog.get(), &QFontDialog::fontSelected, this, &MindView::currentFontChanged);
    }
    // Modeless, so the default runner returns at once and the map stays usable while the dialog is
    // open.
    m_fontDialog->setModal(false);
    m_runDialog(m_fontDialog.get());
}

void MindView::currentFontChanged(const QFont& font)
{
    if (MindNodeUIService* editor = nodeEditor()) {
        editor->changeFont(font);
    }
}

void MindView::currentColorChanged(const QColor& color)
{
    qDebug().noquote() << "color : " << color.name();
    if (MindNodeUIService* editor = nodeEditor()) {
        // A color change does nothing before the scene and its editor exist.
        editor->changeColor(color);
    }
}
