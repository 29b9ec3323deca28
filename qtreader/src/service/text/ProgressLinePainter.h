#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_PROGRESSLINEPAINTER_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_PROGRESSLINEPAINTER_H

class ConfigCoreService;
class PainterService;
struct PageStyle;

// The reading-progress line along the bottom edge of the left page: a bar 5 pixels high whose length is the
// share of the book read, over the width of the spread.
//
// Thread-safety: the interface thread (painting and the pointer).
// Ownership: the configuration is borrowed for the painter's life; the painter adapter for the current paint
// pass only (setPainter before each use).
class ProgressLinePainter
{
public:
    explicit ProgressLinePainter(ConfigCoreService* config);
    ProgressLinePainter(const ProgressLinePainter&) = delete;
    ProgressLinePainter& operator=(const ProgressLinePainter&) = delete;

    void setPainter(PainterService* painter);

    // True when `y` lies in the bottom margin of the page, from screenHeight - upDownSpace to screenHeight, both
    // included; `x` does not matter.
    bool isInProgressBand(int x, int y) const;

    // Draws the line for page `current` (from 1) of `total` pages in the theme's selectedColor: a rectangle at
    // (0, screenHeight - 5) of height 5 and width screenWidth * current / total, cut to whole pixels, with the
    // width doubled in two-page mode. Nothing when `total` is below 1. REQUIRES: setPainter was called for this
    // paint pass.
    void drawProgress(int current, int total, const PageStyle* style);

private:
    ConfigCoreService* const m_config;
    PainterService* m_painter = nullptr;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_PROGRESSLINEPAINTER_H
