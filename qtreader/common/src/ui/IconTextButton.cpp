/*
 * Lays out an icon and a text label inside a push button, side by side or stacked, according to
 * the mode.
 */
#include "qtreader/common/src/ui/IconTextButton.h"

#include <QBoxLayout>
#include <QLabel>

#include "qtreader/common/src/ui/SvgWidget.h"

IconTextButton::IconTextButton(int spacing, int margin, int mode, QWidget* parent)
    : QPushButton(parent)
    , margin(margin)
    , spacing(spacing)
    , mode(mode)
{
    // The fields are already set, so after this return margin, spacing and mode still hold the
    // given values.
    if (mode != 1 && mode != 3) {
        return;
    }
    icon = new SvgWidget(this);
    label = new QLabel(this);
    icon->setStyleSheet(QStringLiteral("QWidget { background:transparent; }"));
    label->setStyleSheet(QStringLiteral("QLabel { background:transparent; }"));
    if (mode == 1) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(margin, margin, margin, margin);
        layout->setSpacing(spacing);
        layout->addWidget(icon);
        layout->addWidget(label);
        // The stretch keeps the icon and label packed at the left edge however wide the button is.
        layout->addStretch();
    } else {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(margin, margin, margin, margin);
        layout->setSpacing(spacing);
        layout->addWidget(icon, 0, Qt::AlignHCenter);
        layout->addWidget(label, 0, Qt::AlignHCenter);
    }
}
