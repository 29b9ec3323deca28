#ifndef READCORE_QTREADER_COMMON_SRC_UI_VBOXLAYOUT_H
#define READCORE_QTREADER_COMMON_SRC_UI_VBOXLAYOUT_H

#include <QVBoxLayout>

// A vertical box layout with one margin on all four sides and one spacing. Interface thread only.
// With a parent widget the layout is set on that widget and owned by it.
class VBoxLayout : public QVBoxLayout
{
    Q_OBJECT
public:
    VBoxLayout(int spacing, int margin, QWidget* parent = nullptr);
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_VBOXLAYOUT_H
