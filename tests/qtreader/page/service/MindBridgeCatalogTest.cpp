/*
 * Checks the contents map. MindBridgeCatalog turns each entry of a Catalog tree into a read-only
 * node and keeps the map in a cache file under a "maps" folder. When that cache reads back, the
 * bridge uses it in place of the contents. The tests cover the built tree, a save and reopen, a
 * damaged cache, a save that cannot write, and clicks, which open entries through the list
 * SmallBookContents records.
 */
#include "qtreader/src/page/service/MindBridgeCatalog.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "mind/src/service/LineStyle.h"
#include "mind/src/service/MindFile.h"
#include "tests/qtreader/page/service/BookMapFixtures.h"

namespace {

class MindBridgeCatalogTest : public ::testing::Test
{
protected:
    // The "maps" folder does not exist beforehand: a successful save has to create it, and a file
    // of that name makes the save fail.
    QString cachePath() const { return m_folder.filePath(QStringLiteral("maps/catalog_42.mind")); }

    QTemporaryDir m_folder;
    SmallBookContents m_contents;
};

TEST_F(MindBridgeCatalogTest, EveryEntryBecomesAReadOnlyNodeWithItsIndexAsId)
{
    MindBridgeCatalog bridge(m_contents.root(), cachePath(), &m_contents);
    MindNode* root = bridge.rootMindNode();
    // Node ids are the entry ids; the root has type 1 and every other entry type 20.
    EXPECT_EQ(outline(root),
              QStringLiteral("0:1:Book(1:20:Chapter 1(2:20:Section 1.1 3:20:Section 1.2) 4:20:Chapter 2 "
                             "5:20:Chapter 3(6:20:Section 3.1))"));
    EXPECT_EQ(root->parentId, -1);
    EXPECT_EQ(root->orientation, MindNode::Center);
    EXPECT_EQ(root->s, 4);
    EXPECT_TRUE(root->expand);
    EXPECT_TRUE(root->onlyRead);
    const MindNode* chapter = root->children->at(0);
    const MindNode* section = chapter->children->at(1);
    EXPECT_EQ(chapter->parentId, 0);
    EXPECT_EQ(section->parentId, 1);
    for (const MindNode* node : {chapter, section}) {
        EXPECT_TRUE(node->onlyRead);
        EXPECT_FALSE(node->expand);
        EXPECT_EQ(node->number, -1);
    }
    // The map tracks no changes: asking for a save leaves isNeedSave false, and modifyMindNode
    // refuses the root.
    EXPECT_FALSE(bridge.isNeedSave());
    bridge.setNeedSave();
    EXPECT_FALSE(bridge.isNeedSave());
    QString error;
    EXPECT_FALSE(bridge.modifyMindNode(root, &error));
    EXPECT_TRUE(bridge.userId().isEmpty());
    EXPECT_EQ(bridge.bookId(), 0);
    EXPECT_TRUE(bridge.loadError().isEmpty());
}

TEST_F(MindBridgeCatalogTest, ABookWithoutEntriesGivesTheRootOnly)
{
    Catalog bare;
    bare.setId(0);
    bare.setTitle("Pamphlet");
    MindBridgeCatalog bridge(&bare, cachePath(), &m_contents);
    EXPECT_EQ(outline(bridge.rootMindNode()), QStringLiteral("0:1:Pamphlet"));
}

TEST_F(MindBridgeCatalogTest, ASavedMapOpensFromItsCacheUnchangedAndAnUnreadableCacheIsRebuilt)
{
    QString saved;
    {
        MindBridgeCatalog bridge(m_contents.root(), cachePath(), &m_contents);
        MindNode* chapter = bridge.rootMindNode()->children->at(1);
        // A moved node and a new line colour, so the comparison below shows that the cache keeps
        // edits instead of being rebuilt from the contents.
        chapter->rect = QRectF(5200, 4900, 150, 26);
        chapter->lineStyle->color = QStringLiteral("#DD306C");
        QStringList outcome;
        QObject receiver;
        EXPECT_TRUE(bridge.save([&outcome] { outcome << QStringLiteral("finish"); },
                                [&outcome](const QString& reason) { outcome << reason; }, &receiver));
        EXPECT_EQ(outcome, QStringList({"finish"}));
        // The whole map as JSON, to compare with what the reopened bridge reads.
        saved = QString::fromUtf8(QJsonDocument(MindFile::mindNodeToJson(bridge.rootMindNode())).toJson());
    }
    // Other contents now: the cache wins.
    Catalog other;
    other.setId(0);
    other.setTitle("Other");
    // A different Catalog with the cache in place: the reopened JSON matches the saved one, edits
    // included, so the contents passed in go unused.
    MindBridgeCatalog cached(&other, cachePath(), &m_contents);
    EXPECT_EQ(QString::fromUtf8(QJsonDocument(MindFile::mindNodeToJson(cached.rootMindNode())).toJson()), saved);

    QFile damaged(cachePath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // JSON cut short, which cannot be parsed, so the bridge falls back to building from the
    // contents.
    damaged.write("{\"nd\": 0, \"c\": [");
    damaged.close();
    MindBridgeCatalog rebuilt(m_contents.root(), cachePath(), &m_contents);
    EXPECT_TRUE(outline(rebuilt.rootMindNode()).startsWith(QStringLiteral("0:1:Book(1:20:Chapter 1(")));
}

TEST_F(MindBridgeCatalogTest, ASaveThatCannotWriteReportsWhy)
{
    // A file where the cache's folder should be, so the cache file cannot be opened for writing.
    QFile blocker(m_folder.filePath(QStringLiteral("maps")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    MindBridgeCatalog bridge(m_contents.root(), cachePath(), &m_contents);
    QStringList outcome;
    QObject receiver;
    EXPECT_FALSE(bridge.save([&outcome] { outcome << QStringLiteral("finish"); },
                             [&outcome](const QString& reason) { outcome << reason; }, &receiver));
    // Exactly one callback runs, the error one; finish is not called.
    ASSERT_EQ(outcome.size(), 1);
    EXPECT_TRUE(outcome.front().startsWith(QStringLiteral("mind save file open fail, filePath : ")));
    QString error;
    // updateMindNode is refused as well, here for the root with an empty text.
    EXPECT_FALSE(bridge.updateMindNode(bridge.rootMindNode(), QString(), &error));
}

TEST_F(MindBridgeCatalogTest, PressingAnEntryOpensItUnlessItIsTheRoot)
{
    MindBridgeCatalog bridge(m_contents.root(), cachePath(), &m_contents);
    MindNode* root = bridge.rootMindNode();
    MindNode stranger(-1);
    stranger.nodeId = 99;
    const struct
    {
        const char* name;
        MindNode* node;
        QList<int> opened;
    } cases[] = {
        {"a chapter", root->children->at(1), {4}},
        {"a section", root->children->at(0)->children->at(0), {2}},
        {"the root", root, {}},
        {"a node of no entry", &stranger, {}},
    };
    // clickMindNode and entryMindNode both open the same entry, reported by its id through
    // emitEntryCatalog. The root and a node whose id matches no entry open nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_contents.opened.clear();
        bridge.clickMindNode(c.node);
        EXPECT_EQ(m_contents.opened, c.opened);
        m_contents.opened.clear();
        bridge.entryMindNode(c.node);
        EXPECT_EQ(m_contents.opened, c.opened);
    }
}

} // namespace
