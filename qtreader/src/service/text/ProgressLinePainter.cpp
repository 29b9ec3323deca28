/*
 * Draws the reading-progress bar and hit-tests the bottom margin, reading the read-area
 * configuration afresh on each call so that a change of screen size or page mode shows at the next
 * paint.
 */
#include "qtreader/src/service/text/ProgressLinePainter.h"

#include <QColor>

#include "engine/formats/client/ReadAreaConfig.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/PainterService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"

ProgressLinePainter::ProgressLinePainter(ConfigCoreService* config)
    : m_config(config)
{ }

void ProgressLinePainter::setPainter(PainterService* painter)
{
    m_painter = painter;
}

bool ProgressLinePainter::isInProgressBand(int /*x*/, int y) const
{
    const ReadAreaConfig config = m_config->getReadAreaConfig();
    return y >= config.screenHeight - config.upDownSpace && y <= config.screenHeight;
}

void ProgressLinePainter::drawProgress(int current, int total, const PageStyle* style)
{
    // A total of 0 would divide by zero in the width below.
    if (total < 1) {
        return;
    }
    const ReadAreaConfig config = m_config->getReadAreaConfig();
    float width = static_cast<float>(config.screenWidth);
    if (m_config->getPageNum() == 2) {
        width *= 2;
    }
    m_painter->setBrushColor(QColor(style->selectedColor));
    // Multiplying in float keeps the fraction: width 1000, total 300 and current 100 give 1000 /
    // 300 * 100 = 333.3, cut to 333, where integer division would give 3 * 100 = 300.
    m_painter->drawRect(0, config.screenHeight - 5,
                        static_cast<int>(width / static_cast<float>(total) * static_cast<float>(current)), 5);
}
