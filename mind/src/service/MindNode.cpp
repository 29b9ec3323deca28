/*
 * Builds a node with its two owned styles and frees them with its child list; deleteTree frees
 * whole subtrees, which the destructor leaves alive.
 */
#include "mind/src/service/MindNode.h"

#include <vector>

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

void MindNode::deleteTree(MindNode* top)
{
    if (!top) {
        return;
    }
    std::vector<MindNode*> stack {top};
    while (!stack.empty()) {
        MindNode* node = stack.back();
        stack.pop_back();
        if (node->children) {
            // Children are taken before the delete, which also frees the list that names them.
            stack.insert(stack.end(), node->children->begin(), node->children->end());
        }
        delete node;
    }
}
