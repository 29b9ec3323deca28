/*
 * Overrides three QProxyStyle hooks for the tab bar. drawItemText paints every item text in the
 * stored family at 10 pt, left-aligned and vertically centred whatever flags are passed, and
 * elides any text that would not fit. drawControl forwards only tab shapes and draws nothing for
 * other control elements; sizeFromContents swaps the width and height of tab sizes.
 */
#include "qtreader/src/page/ui/ReaderTabStyle.h"

#include <QDebug>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOption>

#include "qtreader/common/src/service/QStringService.h"

ReaderTabStyle::ReaderTabStyle(const QString& fontFamily)
    : m_fontFamily(fontFamily)
{ }

void ReaderTabStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                                  bool enabled, const QString& text, QPalette::ColorRole textRole) const
{
    static_cast<void>(flags);
    // save and restore keep the font change from leaking into later painting with the same
    // painter.
    painter->save();
    QFont font = painter->font();
    font.setPointSize(10);
    font.setFamily(m_fontFamily);
    painter->setFont(font);
    QString shown = text;
    if (QFontMetrics(font).horizontalAdvance(text) >= rect.width()) {
        shown = QStringService::elidedText(font, text, rect.width());
    }
    QProxyStyle::drawItemText(painter, rect, Qt::AlignLeft | Qt::AlignVCenter, palette, enabled, shown, textRole);
    painter->restore();
}

void ReaderTabStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    if (element == CE_TabBarTab) {
        QProxyStyle::drawControl(element, option, painter, widget);
    }
}

QSize ReaderTabStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                       const QWidget* widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_TabBarTab) {
        result.transpose();
    }
    return result;
}
