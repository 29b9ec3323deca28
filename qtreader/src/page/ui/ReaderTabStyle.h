#ifndef READCORE_QTREADER_SRC_PAGE_UI_READERTABSTYLE_H
#define READCORE_QTREADER_SRC_PAGE_UI_READERTABSTYLE_H

#include <QProxyStyle>
#include <QString>

// The style of the reader's tab bar: tab labels in the interface font at 10 pt, left-aligned and elided at the
// right to the tab's width; of the tab bar's elements only the tabs themselves are drawn (their frame and
// background come from the window's style sheet); tab sizes are the base style's, width and height exchanged.
//
// Thread-safety: interface thread only.
class ReaderTabStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit ReaderTabStyle(const QString& fontFamily);

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;

    QString fontFamily() const { return m_fontFamily; }

private:
    const QString m_fontFamily;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_READERTABSTYLE_H
