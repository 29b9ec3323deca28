#ifndef READCORE_QTREADER_COMMON_SRC_UI_BUTTONICONTEXTICON_H
#define READCORE_QTREADER_COMMON_SRC_UI_BUTTONICONTEXTICON_H

#include <QPushButton>

class HBoxLayout;
class IconSvgWidget;
class QLabel;

// A push button with an icon at each end (IconSvgWidget without files, centred vertically) and a stretch
// between, in a horizontal layout with the given margin and spacing. `label` exists for the caller's use and is
// not placed in the layout. Interface thread only; the icons are children, the label is deleted with the button
// unless the caller has given it a parent.
class ButtonIconTextIcon : public QPushButton
{
    Q_OBJECT
public:
    ButtonIconTextIcon(int spacing, int margin, QWidget* parent = nullptr);
    ~ButtonIconTextIcon() override;
    Q_DISABLE_COPY(ButtonIconTextIcon)

    int spacing;
    int margin;
    HBoxLayout* layout;
    QLabel* label;
    IconSvgWidget* leftIcon;
    IconSvgWidget* rightIcon;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_BUTTONICONTEXTICON_H
