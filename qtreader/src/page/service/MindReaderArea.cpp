/*
 * Fits the mind-map view to the reader's reading-area interface. A private host gives the view the
 * reader window's page style, scroll-bar width and messages, and the configuration's custom
 * background, with a fallback when either source is null. Most reading-area calls either pass
 * through to the view (style, unsaved data, saving, close confirmation) or do nothing, since a map
 * has no panels, reading position or reader start and stop.
 */
#include "qtreader/src/page/service/MindReaderArea.h"

#include <memory>

#include "mind/src/page/MindViewHost.h"
#include "qtreader/src/page/widget/ReaderMainWindow.h"
#include "qtreader/src/service/text/ConfigCoreService.h"

namespace {

// The reader window and its configuration, as the mind-map view asks for them.
class ReaderMindViewHost : public MindViewHost
{
public:
    ReaderMindViewHost(ReaderMainWindow* mainWindow, ConfigCoreService* config)
        : m_mainWindow(mainWindow)
        , m_config(config)
    { }

    PageStyle* pageStyle() override { return m_mainWindow ? m_mainWindow->pageStyle() : nullptr; }
    // Without a window the view still gets a bar width of 8.
    int scrollBarWidth() override { return m_mainWindow ? m_mainWindow->scrollBarWidth() : 8; }
    QString customBackground() override { return m_config ? m_config->getCustomBackground() : QString(); }
    void showMessage(const QString& text) override
    {
        if (m_mainWindow) {
            m_mainWindow->showMessage(text);
        }
    }

private:
    ReaderMainWindow* const m_mainWindow;
    ConfigCoreService* const m_config;
};

} // namespace

MindReaderArea::MindReaderArea(MindBridge* bridge, ReaderMainWindow* mainWindow, ConfigCoreService* config, int mode,
                               QWidget* parent)
    : MindView(bridge, std::make_unique<ReaderMindViewHost>(mainWindow, config), mode, parent)
{ }

QWidget* MindReaderArea::widget()
{
    return this;
}

PanelService* MindReaderArea::panelService()
{
    return nullptr;
}

PageStyle* MindReaderArea::pageStyle()
{
    return MindView::pageStyle();
}

void MindReaderArea::resizeReaderSize(QSize size)
{
    // The map keeps its place and scale; the view only shows more or less of it.
    Q_UNUSED(size)
}

void MindReaderArea::changeStyle()
{
    MindView::changeStyle();
}

void MindReaderArea::repaintReader() { }

qint64 MindReaderArea::getCurrentReadPosition()
{
    // Always 0, because a map has no reading position to restore.
    return 0;
}

void MindReaderArea::closeReaderWindow() { }

void MindReaderArea::clearReader() { }

bool MindReaderArea::hasUnsavedData()
{
    return MindView::hasUnsavedData();
}

void MindReaderArea::saveData()
{
    MindView::saveData();
}

bool MindReaderArea::confirmClose()
{
    return MindView::confirmClose();
}

bool MindReaderArea::isTraditional()
{
    return false;
}

bool MindReaderArea::isPanelShow(int side)
{
    // Reports the panel on every side as shown.
    Q_UNUSED(side)
    return true;
}

void MindReaderArea::hidePanel(int side)
{
    Q_UNUSED(side)
}

void MindReaderArea::showPanel(int type)
{
    Q_UNUSED(type)
}

void MindReaderArea::start() { }

void MindReaderArea::stop() { }
