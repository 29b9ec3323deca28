#ifndef READCORE_MIND_SRC_SERVICE_LINESTYLE_H
#define READCORE_MIND_SRC_SERVICE_LINESTYLE_H

#include <QObject>
#include <QString>

// The branch line that leads to a mind-map node: its colour and pen width, and two numbers that files carry.
//
// A plain holder of values; its fields are read and written directly.
// Thread-safety: interface thread only, like the node that owns it.
// Ownership: owned by its MindNode, which deletes it.
class LineStyle : public QObject
{
    Q_OBJECT
public:
    explicit LineStyle(QObject* parent = nullptr);

    // Colour text of the line ("#rrggbb"); empty until the layout or the file gives one.
    QString color;
    // Pen width of the line in pixels; 0 until the layout or the file gives one.
    int width = 0;
    // Stored and read back only.
    int type = 1;
    // Stored and read back only.
    int s = 1;
};

#endif // READCORE_MIND_SRC_SERVICE_LINESTYLE_H
