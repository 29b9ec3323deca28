#ifndef READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILESHELFFILEDELEGATE_H
#define READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILESHELFFILEDELEGATE_H

#include <functional>
#include <memory>

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QStyleOptionProgressBar>
#include <QStyledItemDelegate>

class FileEntity;
class QProgressBar;
struct PageStyle;

// Paints a shelf item: its icon (the decoration), below it a progress bar with "N%" while a transfer runs
// (progress below 100), the name in the title zone (in at most three lines broken between words; a word wider than
// a line, and a name longer than three lines, end in an ellipsis), and a green frame around the cover zone when the
// item is selected or hovered. Provides the name editor. Presses on the transfer badge are consumed, so they neither
// select the item nor start a drag (the list view handles the click).
// Thread-safety: interface thread only.
// Ownership: the theme is borrowed (it lives for the process); the hidden progress bar is owned.
class FileShelfFileDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Told of every painted item: whether it already has its icon.
    using IconListener = std::function<void(qint64 bookId, bool hasIcon)>;

    explicit FileShelfFileDelegate(QObject* parent = nullptr);
    ~FileShelfFileDelegate() override;
    Q_DISABLE_COPY(FileShelfFileDelegate)

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // 150 x 280 for an item, the base size otherwise.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // The name's colour and font.
    void setTextStyle(const QColor& color, const QFont& font);
    // The theme whose text colour writes the progress text.
    void setTheme(PageStyle* style) { m_theme = style; }
    // Off paints no item at all (while the shelf's items are being replaced).
    void setPaintEnabled(bool enabled) { m_paintEnabled = enabled; }
    bool isPaintEnabled() const { return m_paintEnabled; }
    void setIconListener(IconListener listener) { m_iconListener = std::move(listener); }

    QColor textColor() const { return m_textColor; }
    QFont textFont() const { return m_textFont; }
    // -1 none, 0 released, 1 pressed on a badge.
    int badgePressState() const { return m_pressState; }

signals:
    void titleEditFinished(FileEntity* item);
    // Declared; never emitted.
    void modifyFileName(FileEntity* item);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    QPoint m_lastPosition;
    int m_pressState = -1;
    QColor m_textColor;
    QFont m_textFont;
    bool m_paintEnabled = true;
    PageStyle* m_theme = nullptr;
    const std::unique_ptr<QProgressBar> m_progressBar;
    IconListener m_iconListener;
};

#endif // READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILESHELFFILEDELEGATE_H
