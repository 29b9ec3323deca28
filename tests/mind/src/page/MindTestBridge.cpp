/*
 * Implements the test bridge and host: a bridge that serves a prepared node tree, records edits
 * and lets tests script whether a save succeeds, and a host that looks its reading theme up by
 * key.
 */
#include "tests/mind/src/page/MindTestBridge.h"

#include "qtreader/common/src/service/ThemeService.h"

MindTestBridge::MindTestBridge(MindNode* root)
    : m_root(root)
{ }

MindTestBridge::~MindTestBridge()
{
    // m_root is a QPointer, so data() is null once the root has been deleted elsewhere.
    MindNode::deleteTree(m_root.data());
}

MindNode* MindTestBridge::addChild(MindNode* parent, qint64 id, const QString& title, bool onlyRead)
{
    // Passes the parent's id to the constructor, as smallMap does with -1 for the root.
    auto* node = new MindNode(parent->nodeId);
    node->nodeId = id;
    node->title = title;
    node->onlyRead = onlyRead;
    // The child list is created on demand, the first time a node gets a child.
    if (!parent->children) {
        parent->children = new QList<MindNode*>;
    }
    parent->children->append(node);
    return node;
}

bool MindTestBridge::save(FinishCall finish, FailCall fail, QObject* receiver)
{
    Q_UNUSED(receiver)
    if (saveFailure.isEmpty()) {
        needSave = false;
        finish();
        return true;
    }
    fail(saveFailure);
    return false;
}

bool MindTestBridge::updateMindNode(MindNode* node, const QString& plainText, QString* error)
{
    Q_UNUSED(node)
    Q_UNUSED(error)
    editedTexts.append(plainText);
    // Every text edit counts as a change, so isNeedSave() turns true.
    setNeedSave();
    return true;
}

bool MindTestBridge::modifyMindNode(MindNode* node, QString* error)
{
    Q_UNUSED(node)
    Q_UNUSED(error)
    ++modifies;
    setNeedSave();
    return true;
}

MindTestHost::MindTestHost(QStringList* messages, const QString& styleKey, const QString& background)
    : m_messages(messages)
    , m_background(background)
{
    ThemeService themes;
    themes.initPageStyles();
    // Picks the style from the real theme table, so colour checks use actual theme values.
    m_style = themes.pageStyle(styleKey);
}
