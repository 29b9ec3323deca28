#ifndef READCORE_QTREADER_COMMON_SRC_UI_BUTTONICON_H
#define READCORE_QTREADER_COMMON_SRC_UI_BUTTONICON_H

#include <QPushButton>

class IconSvgWidget;

// A push button showing one centred SVG icon (an IconSvgWidget without files, which the caller sets): a
// horizontal layout with the margin on all sides and spacing 0 holding stretch, icon, stretch. A click on the
// icon clicks the button. Interface thread only; the icon is a child of the button.
class ButtonIcon : public QPushButton
{
    Q_OBJECT
public:
    ButtonIcon(int margin, QWidget* parent = nullptr);

    int margin;
    IconSvgWidget* icon;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_BUTTONICON_H
