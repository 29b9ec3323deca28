#ifndef READCORE_QTREADER_COMMON_SRC_UI_BUTTONICONTEXT2_H
#define READCORE_QTREADER_COMMON_SRC_UI_BUTTONICONTEXT2_H

#include <QWidget>

class QPushButton;
class SvgWidget;

// A text button beside a clickable icon (SvgWidget without files, payload the integer 0) in a grid layout with
// the margin on all sides, vertical spacing 0 and the given horizontal spacing. Mode 0: text then icon; mode 1:
// icon then text (text left-aligned); any other mode places neither. Interface thread only; both are children.
class ButtonIconText2 : public QWidget
{
    Q_OBJECT
public:
    ButtonIconText2(int spacing, int margin, int mode, QWidget* parent = nullptr);

    // The text of `textButton`.
    void setText(const QString& text);

    int mode;
    int spacing;
    int margin;
    QPushButton* textButton;
    SvgWidget* icon;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_BUTTONICONTEXT2_H
