#ifndef READCORE_MIND_SRC_SERVICE_NODESTYLE_H
#define READCORE_MIND_SRC_SERVICE_NODESTYLE_H

#include <QObject>
#include <QString>

// The text style of a mind-map node. The editor sets the four flags; the other fields are stored in and read
// back from files only.
//
// A plain holder of values; its fields are read and written directly.
// Thread-safety: interface thread only, like the node that owns it.
// Ownership: owned by its MindNode, which deletes it.
class NodeStyle : public QObject
{
    Q_OBJECT
public:
    explicit NodeStyle(QObject* parent = nullptr);

    // True when every field holds its default: files leave such a style out.
    bool isDefault() const;

    // Font size in pixels.
    int fontSize = 16;
    QString typeface;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    // Colour texts ("#rrggbb"); empty for none.
    QString color;
    QString background;
};

#endif // READCORE_MIND_SRC_SERVICE_NODESTYLE_H
