#ifndef READCORE_QTREADER_SRC_PAGE_SERVICE_MINDREADERAREA_H
#define READCORE_QTREADER_SRC_PAGE_SERVICE_MINDREADERAREA_H

#include "mind/src/page/MindView.h"
#include "qtreader/src/page/ReaderArea.h"

class ConfigCoreService;
class ReaderMainWindow;

// A mind-map view as a reading area: a shelf mind-map file opens in a reader tab with it (editor mode), and a
// book's contents or notes show over the reading area with it (viewer mode). The view takes its theme, scroll-bar
// width and hints from the reader window and its background from the reader configuration's custom background.
//
// As a reading area it has no panels, no reading position (0) and nothing to lay out; it has unsaved data while
// the bridge has changes, and saving saves through the bridge.
// Thread-safety: interface thread only.
// Ownership: `bridge`, `mainWindow` and `config` (may be null) are borrowed and must outlive the area.
class MindReaderArea : public MindView, public ReaderArea
{
public:
    // `mode`: MindView::EditorMode or MindView::ViewerMode.
    MindReaderArea(MindBridge* bridge, ReaderMainWindow* mainWindow, ConfigCoreService* config, int mode,
                   QWidget* parent = nullptr);

    QWidget* widget() override;
    PanelService* panelService() override;
    PageStyle* pageStyle() override;
    void resizeReaderSize(QSize size) override;
    void changeStyle() override;
    void repaintReader() override;
    qint64 getCurrentReadPosition() override;
    void closeReaderWindow() override;
    void clearReader() override;
    bool hasUnsavedData() override;
    void saveData() override;
    bool confirmClose() override;
    bool isTraditional() override;
    bool isPanelShow(int side) override;
    void hidePanel(int side) override;
    void showPanel(int type) override;
    void start() override;
    void stop() override;
};

#endif // READCORE_QTREADER_SRC_PAGE_SERVICE_MINDREADERAREA_H
