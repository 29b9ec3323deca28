#ifndef READCORE_QTREADER_COMMON_SRC_UI_FLOWLAYOUT_H
#define READCORE_QTREADER_COMMON_SRC_UI_FLOWLAYOUT_H

#include <QLayout>
#include <QList>
#include <QRect>
#include <QStyle>

class QLayoutItem;

// A layout that places its items left to right at their preferred sizes and wraps them into a new row when the
// next item would pass the right edge. An item wider than a whole row stays alone on its row and is not shrunk.
//
// A negative horizontal or vertical spacing means: take it from the environment (the parent widget's style or a
// parent layout's spacing, otherwise the item widget's style spacing between two push buttons).
// Thread-safety: interface thread only.
// Ownership: the layout owns its items and deletes them with itself; takeAt() hands an item to the caller.
class FlowLayout : public QLayout
{
    Q_OBJECT
public:
    FlowLayout(int margin, int horizontalSpacing, int verticalSpacing);
    ~FlowLayout() override;
    Q_DISABLE_COPY(FlowLayout)

    void addItem(QLayoutItem* item) override;
    int count() const override;
    // Null for an index outside the list.
    QLayoutItem* itemAt(int index) const override;
    // Removes and returns the item; null for an index outside the list.
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    // The spacings in effect (after resolving a negative value from the environment; -1 when none is found).
    int horizontalSpacingInUse() const;
    int verticalSpacingInUse() const;

private:
    // Places the items in `rect` (or only measures when `measureOnly`); returns the height used.
    int placeItems(const QRect& rect, bool measureOnly) const;
    int environmentSpacing(QStyle::PixelMetric metric) const;
    int itemSpacing(QLayoutItem* item, int ownSpacing, QStyle::PixelMetric metric, Qt::Orientation orientation) const;

    QList<QLayoutItem*> items;
    int horizontalSpacing;
    int verticalSpacing;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_FLOWLAYOUT_H
