#ifndef READCORE_QTREADER_COMMON_SRC_UI_GRIDLAYOUT_H
#define READCORE_QTREADER_COMMON_SRC_UI_GRIDLAYOUT_H

#include <QGridLayout>

// A grid layout with one margin on all sides. The given spacing is applied and then both the horizontal and the
// vertical spacing are set to 0, so a new GridLayout always has zero spacing; users that want gaps set them
// afterwards. Interface thread only. With a parent widget the layout is set on that widget and owned by it.
class GridLayout : public QGridLayout
{
    Q_OBJECT
public:
    GridLayout(int spacing, int margin, QWidget* parent = nullptr);
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_GRIDLAYOUT_H
