#include "mind/src/service/MindNode.h"

#include "mind/src/service/LineStyle.h"
#include "mind/src/service/NodeStyle.h"

MindNode::MindNode(qint64 parentId, QObject* parent)
    : QObject(parent)
    , parentId(parentId)
    , lineStyle(new LineStyle)
    , nodeStyle(new NodeStyle)
{ }

MindNode::~MindNode()
{
    delete lineStyle;
    delete nodeStyle;
    delete children;
}
