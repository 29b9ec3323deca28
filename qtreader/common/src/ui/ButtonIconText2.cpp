/*
 * Lays out ButtonIconText2 in a one-row grid whose column order is fixed by the mode given at
 * construction.
 */
#include "qtreader/common/src/ui/ButtonIconText2.h"

#include <QGridLayout>
#include <QPushButton>

#include "qtreader/common/src/ui/SvgWidget.h"

ButtonIconText2::ButtonIconText2(int spacing, int margin, int mode, QWidget* parent)
    : QWidget(parent)
    , mode(mode)
    , spacing(spacing)
    , margin(margin)
    , textButton(new QPushButton(this))
    , icon(new SvgWidget(QVariant(0), QString(), QString(), this))
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setVerticalSpacing(0);
    layout->setHorizontalSpacing(spacing);
    // Mode 0 puts the text button in column 0 and the icon in column 1; mode 1 swaps the two
    // columns.
    if (mode == 0) {
        layout->addWidget(textButton, 0, 0);
        layout->addWidget(icon, 0, 1, Qt::AlignVCenter);
    } else if (mode == 1) {
        layout->addWidget(icon, 0, 0, Qt::AlignVCenter);
        layout->addWidget(textButton, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        textButton->hide();
        icon->hide();
    }
}

void ButtonIconText2::setText(const QString& text)
{
    textButton->setText(text);
}
