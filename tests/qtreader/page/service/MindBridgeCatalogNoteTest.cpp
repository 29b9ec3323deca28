/*
 * Checks the map of one contents entry and its notes. MindBridgeCatalogNote puts Chapter 3 of
 * SmallBookContents at the root and hangs each live note, with its comment, around it. The tests
 * read the tree through outline() and clicks through the calls RecordingReaderHandler records.
 * save writes a cache file, but a later bridge builds its map from the notes it is given, not from
 * that file.
 */
#include "qtreader/src/page/service/MindBridgeCatalogNote.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/qtreader/page/service/BookMapFixtures.h"

namespace {

class MindBridgeCatalogNoteTest : public ::testing::Test
{
protected:
    QString cachePath() const { return m_folder.filePath(QStringLiteral("catalog_note_42_5.mind")); }
    // Index 5 is Chapter 3; its Section 3.1 gets no node in this map.
    const Catalog* chapter3() { return m_contents.catalogByIndex(5); }

    QTemporaryDir m_folder;
    SmallBookContents m_contents;
    RecordingReaderHandler m_handler;
    NoteShelf m_shelf;
};

TEST_F(MindBridgeCatalogNoteTest, TheChapterStandsInTheMiddleWithItsNotesAround)
{
    const QPointer<Stress> gone = m_shelf.note(500000000009, "gone");
    const QList<QPointer<Stress>> notes {m_shelf.note(500000000001, "first", "why"), gone,
                                         m_shelf.note(500000000002, "second")};
    m_shelf.drop(gone);
    MindBridgeCatalogNote bridge(cachePath(), chapter3(), notes, &m_handler, &m_contents);
    MindNode* root = bridge.rootMindNode();
    // The root keeps the entry's id 5 with type 1, and notes number on from it: 6 and 7 for the
    // first note and its comment, 8 and 9 for the second. The dropped note takes no id.
    EXPECT_EQ(outline(root), QStringLiteral("5:1:Chapter 3(6:21:first(7:22:why) 8:21:second(9:22:None note))"));
    EXPECT_EQ(root->parentId, -1);
    EXPECT_TRUE(root->onlyRead);
    EXPECT_TRUE(root->expand);
    // Unlike in the all-notes map, notes and comments here are expanded.
    for (const MindNode* node : {root->children->at(0), root->children->at(0)->children->at(0)}) {
        EXPECT_TRUE(node->expand);
        EXPECT_TRUE(node->onlyRead);
        EXPECT_EQ(node->number, 500000000001);
    }
}

TEST_F(MindBridgeCatalogNoteTest, AChapterWithoutNotesIsItsRootAlone)
{
    MindBridgeCatalogNote bridge(cachePath(), chapter3(), {}, &m_handler, &m_contents);
    EXPECT_EQ(outline(bridge.rootMindNode()), QStringLiteral("5:1:Chapter 3"));
}

TEST_F(MindBridgeCatalogNoteTest, ItsCacheIsWrittenButTheMapIsAlwaysBuiltAnew)
{
    {
        MindBridgeCatalogNote bridge(cachePath(), chapter3(), {m_shelf.note(500000000001, "old")}, &m_handler,
                                     &m_contents);
        QObject receiver;
        ASSERT_TRUE(bridge.save(nullptr, nullptr, &receiver));
    }
    EXPECT_TRUE(QFileInfo::exists(cachePath()));
    MindBridgeCatalogNote bridge(cachePath(), chapter3(), {m_shelf.note(500000000003, "new")}, &m_handler, &m_contents);
    EXPECT_EQ(outline(bridge.rootMindNode()), QStringLiteral("5:1:Chapter 3(6:21:new(7:22:None note))"));
}

TEST_F(MindBridgeCatalogNoteTest, PressingANoteOrItsCommentTurnsToTheNote)
{
    MindBridgeCatalogNote bridge(cachePath(), chapter3(), {m_shelf.note(500000000001, "first", "why")}, &m_handler,
                                 &m_contents);
    MindNode* root = bridge.rootMindNode();
    MindNode* note = root->children->at(0);
    // A loose node of type 20 with id 6. A click treats it as a contents entry and opens it by its
    // id, though this map holds no such node.
    MindNode chapterNode(-1);
    chapterNode.nodeId = 6;
    chapterNode.type = 20;
    const struct
    {
        const char* name;
        MindNode* node;
        QStringList turns;
    } cases[] = {
        {"the note", note, {"entryPageByNumber:500000000001"}},
        {"its comment", note->children->at(0), {"entryPageByNumber:500000000001"}},
        {"the chapter in the middle", root, {}},
        {"a contents entry", &chapterNode, {"entryPageByCatalog:6"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_handler.calls.clear();
        bridge.clickMindNode(c.node);
        EXPECT_EQ(m_handler.calls, c.turns);
    }
}

} // namespace
