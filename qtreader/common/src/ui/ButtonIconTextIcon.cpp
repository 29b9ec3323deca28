/*
 * Builds ButtonIconTextIcon's two-icon layout and frees its unplaced label when the button is
 * destroyed.
 */
#include "qtreader/common/src/ui/ButtonIconTextIcon.h"

#include <QLabel>

#include "qtreader/common/src/ui/HBoxLayout.h"
#include "qtreader/common/src/ui/IconSvgWidget.h"

ButtonIconTextIcon::ButtonIconTextIcon(int spacing, int margin, QWidget* parent)
    : QPushButton(parent)
    , spacing(spacing)
    , margin(margin)
    , layout(new HBoxLayout())
    , label(new QLabel())
    , leftIcon(new IconSvgWidget(QString(), this))
    , rightIcon(new IconSvgWidget(QString(), this))
{
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    layout->addWidget(leftIcon, 0, Qt::AlignVCenter);
    layout->addStretch();
    layout->addWidget(rightIcon, 0, Qt::AlignVCenter);
    setLayout(layout);
}

ButtonIconTextIcon::~ButtonIconTextIcon()
{
    // Only a label that still has no parent is deleted here; once a caller reparents it, that
    // parent owns it.
    if (label != nullptr && label->parent() == nullptr) {
        delete label;
    }
}
