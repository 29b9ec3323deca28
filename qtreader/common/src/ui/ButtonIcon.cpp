/*
 * Builds ButtonIcon's layout, centring its child icon between two stretches inside the given
 * margin.
 */
#include "qtreader/common/src/ui/ButtonIcon.h"

#include "qtreader/common/src/ui/HBoxLayout.h"
#include "qtreader/common/src/ui/IconSvgWidget.h"

ButtonIcon::ButtonIcon(int margin, QWidget* parent)
    : QPushButton(parent)
    , margin(margin)
    , icon(new IconSvgWidget(QString(), this))
{
    auto* layout = new HBoxLayout();
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    // Equal stretches on both sides keep the icon horizontally centred at any button width.
    layout->addStretch();
    layout->addWidget(icon);
    layout->addStretch();
    setLayout(layout);
}
