#ifndef READCORE_QTREADER_COMMON_SRC_UI_HBOXLAYOUT_H
#define READCORE_QTREADER_COMMON_SRC_UI_HBOXLAYOUT_H

#include <QHBoxLayout>

// A plain horizontal box layout, created without a parent and then set on a widget; its users set margins and
// spacing themselves. Interface thread only.
class HBoxLayout : public QHBoxLayout
{
    Q_OBJECT
public:
    HBoxLayout();
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_HBOXLAYOUT_H
