#ifndef READCORE_QTREADER_COMMON_SRC_UI_ICONTEXTBUTTON_H
#define READCORE_QTREADER_COMMON_SRC_UI_ICONTEXTBUTTON_H

#include <QPushButton>

class QLabel;
class SvgWidget;

// A push button with an icon and a label. Mode 1: horizontal (icon, label, stretch); mode 3: vertical (icon
// over label, both centred horizontally); both with the given margin and spacing and transparent backgrounds.
// Any other mode creates no layout, no icon and no label (an empty push button; `icon` and `label` are null).
// Interface thread only; icon and label are children.
class IconTextButton : public QPushButton
{
    Q_OBJECT
public:
    IconTextButton(int spacing, int margin, int mode, QWidget* parent = nullptr);

    int margin;
    int spacing;
    SvgWidget* icon = nullptr;
    QLabel* label = nullptr;
    int mode;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_ICONTEXTBUTTON_H
