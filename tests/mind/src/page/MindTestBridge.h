#ifndef READCORE_TESTS_MIND_SRC_PAGE_MINDTESTBRIDGE_H
#define READCORE_TESTS_MIND_SRC_PAGE_MINDTESTBRIDGE_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "mind/src/page/MindViewHost.h"
#include "mind/src/service/MindBridge.h"
#include "mind/src/service/MindNode.h"

struct PageStyle;

// A map's source for the editor and view tests: it hands over a tree the test built, lets every node change
// unless it is read-only, and records what the editor reports (changes, presses, edited texts). save() succeeds
// or fails as the test sets. It deletes whatever part of the tree no view took.
class MindTestBridge : public QObject, public MindBridge
{
    Q_OBJECT
public:
    // Takes the tree under `root`.
    explicit MindTestBridge(MindNode* root);
    ~MindTestBridge() override;

    // Appends a node with `id` and `title` below `parent` (giving it a child list when it has none).
    static MindNode* addChild(MindNode* parent, qint64 id, const QString& title, bool onlyRead = false);

    bool isNeedSave() override { return needSave; }
    void setNeedSave() override
    {
        needSave = true;
        ++changes;
    }
    bool save(FinishCall finish, FailCall fail, QObject* receiver) override;
    bool updateMindNode(MindNode* node, const QString& plainText, QString* error) override;
    bool modifyMindNode(MindNode* node, QString* error) override;
    void clickMindNode(MindNode* node) override { pressed.append(node); }
    void entryMindNode(MindNode* node) override { Q_UNUSED(node) }
    MindNode* rootMindNode() override { return m_root.data(); }
    QString userId() override { return QStringLiteral("7"); }
    int bookId() override { return 1; }
    void askSave(FinishCall, FailCall, QObject*, QCloseEvent*) override { }
    QString loadError() override { return openError; }

    bool needSave = false;
    int changes = 0;
    int modifies = 0;
    QList<MindNode*> pressed;
    QStringList editedTexts;
    // What the next save reports: an empty text is success.
    QString saveFailure;
    QString openError;

signals:
    void fail(QString message);
    void finish();

private:
    QPointer<MindNode> m_root;
};

// The window of the view tests: a reading theme picked by key from the real theme table, a scroll-bar width, a
// custom background, and a record of the hints instead of dialogs.
class MindTestHost : public MindViewHost
{
public:
    explicit MindTestHost(QStringList* messages, const QString& styleKey = QStringLiteral("2"),
                          const QString& background = QString());

    PageStyle* pageStyle() override { return m_style; }
    int scrollBarWidth() override { return 7; }
    QString customBackground() override { return m_background; }
    void showMessage(const QString& text) override { m_messages->append(text); }

private:
    QStringList* const m_messages;
    PageStyle* m_style;
    const QString m_background;
};

#endif // READCORE_TESTS_MIND_SRC_PAGE_MINDTESTBRIDGE_H
