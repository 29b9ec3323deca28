/*
 * Checks the map that hangs every reader note under its contents entry. Each test builds a
 * MindBridgeALLNote over SmallBookContents and a QMap from entry id to notes, then compares the
 * node tree through outline(), the "id:type:title" text from the fixtures. Notes come from a
 * NoteShelf, so a note dropped there leaves an expired QPointer in the map. A cache file in a
 * temporary folder lets a later bridge start from a saved map and merge the current notes into it.
 * Clicks are checked through the calls RecordingReaderHandler records and the entries
 * SmallBookContents records as opened.
 */
#include "qtreader/src/page/service/MindBridgeALLNote.h"

#include <functional>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "mind/src/service/MindFile.h"
#include "tests/qtreader/page/service/BookMapFixtures.h"

namespace {

class MindBridgeALLNoteTest : public ::testing::Test
{
protected:
    QString cachePath() const { return m_folder.filePath(QStringLiteral("catalog_all_note_42.mind")); }

    // A bridge over the notes, whose cache is then written.
    void buildAndSave(const QMap<int, QList<QPointer<Stress>>>& notes)
    {
        // Both callbacks are null here, so only the return value tells whether the cache was
        // written; ASSERT stops the calling test if it was not.
        MindBridgeALLNote bridge(cachePath(), m_contents.root(), notes, &m_handler, &m_contents);
        QObject receiver;
        ASSERT_TRUE(bridge.save(nullptr, nullptr, &receiver));
    }

    // Declared first, so the folder is destroyed last and the cache file stays reachable while the
    // other fields go.
    QTemporaryDir m_folder;
    SmallBookContents m_contents;
    RecordingReaderHandler m_handler;
    NoteShelf m_shelf;
};

TEST_F(MindBridgeALLNoteTest, ChaptersCarryTheirNotesBeforeTheirSectionsEachNoteWithItsComment)
{
    // Dropped from the shelf before the bridge is built, so the map holds an expired pointer and
    // the expected outline has no node for it.
    const QPointer<Stress> gone = m_shelf.note(300000000001, "gone");
    // Keys are contents entry ids: 1 is Chapter 1, 4 is Chapter 2 and 6 is Section 3.1. Chapter
    // 2's empty list still leaves it with no child list in the outline ("4:20:Chapter 2", not
    // "()").
    const QMap<int, QList<QPointer<Stress>>> notes {
        {1, {m_shelf.note(100000000005, "call me Ishmael", "the opening"), gone}},
        {4, {}},
        {6, {m_shelf.note(600000000002, "the whale", "")}},
    };
    m_shelf.drop(gone);
    MindBridgeALLNote bridge(cachePath(), m_contents.root(), notes, &m_handler, &m_contents);
    MindNode* root = bridge.rootMindNode();
    // Ids past the contents go to the root and then to each note and its comment in walk order.
    // The highest entry id is 6, so the root takes 7, Chapter 1's note and comment take 8 and 9,
    // and Section 3.1's take 10 and 11. Notes come ahead of an entry's sections, and an empty
    // comment shows as "None note".
    EXPECT_EQ(outline(root),
              QStringLiteral("7:20:Book(1:20:Chapter 1(8:21:call me Ishmael(9:22:the opening) 2:20:Section 1.1 "
                             "3:20:Section 1.2) 4:20:Chapter 2 5:20:Chapter 3(6:20:Section 3.1(10:21:the whale(11:22:"
                             "None note))))"));
    EXPECT_EQ(root->orientation, MindNode::Center);
    EXPECT_TRUE(root->expand);
    // Chapter 1's first child is its note, since notes come ahead of sections.
    const MindNode* note = root->children->at(0)->children->at(0);
    const MindNode* comment = note->children->at(0);
    EXPECT_EQ(note->parentId, 1);
    EXPECT_EQ(comment->parentId, note->nodeId);
    // Note and comment both carry the note's start as their number, which is what a click turns to
    // in the last test.
    for (const MindNode* node : {note, comment}) {
        EXPECT_EQ(node->number, 100000000005);
        EXPECT_TRUE(node->onlyRead);
        EXPECT_FALSE(node->expand);
    }
    // 11 is the comment under Section 3.1's note, the last id handed out.
    EXPECT_EQ(bridge.maxNodeId(), 11);
}

TEST_F(MindBridgeALLNoteTest, ACachedMapTakesInTheCurrentNotes)
{
    const QPointer<Stress> first = m_shelf.note(100000000005, "first");
    const QPointer<Stress> second = m_shelf.note(100000000020, "second");
    const QPointer<Stress> third = m_shelf.note(400000000001, "third", "c");
    buildAndSave({{1, {first, second}}, {4, {third}}});
    // Cached: Chapter 1 holds first (8, 9) and second (10, 11); Chapter 2 holds third (12, 13); Section 3.1 had
    // neither notes nor sections, so it was cached without a child list.

    // The same note, deleted since.
    const QPointer<Stress> firstDeleted = m_shelf.note(100000000005, "first", "", 1);
    // A note the cache never saw: it goes after Chapter 1's sections with ids 14 and 15, following
    // the highest cached id, 13.
    const QPointer<Stress> late = m_shelf.note(100000000030, "late");
    // Agrees with "second" in the low 32 bits of its start.
    const QPointer<Stress> twin = m_shelf.note(100000000020 + (qint64(1) << 32), "twin");
    // For Section 3.1, which the cache holds without a child list.
    const QPointer<Stress> inSection = m_shelf.note(600000000002, "in a section", "yes");
    // Each case gives the expected outline of Chapter 1, Chapter 2 and Section 3.1. An entry
    // missing from a case's map keeps its cached notes, as Chapter 2 does in the second and fourth
    // cases.
    const struct
    {
        const char* name;
        QMap<int, QList<QPointer<Stress>>> notes;
        QString chapter1;
        QString chapter2;
        QString section31;
    } cases[] = {
        {"unchanged notes",
         {{1, {first, second}}, {4, {third}}},
         "1:20:Chapter 1(8:21:first(9:22:None note) 10:21:second(11:22:None note) 2:20:Section 1.1 3:20:Section 1.2)",
         "4:20:Chapter 2(12:21:third(13:22:c))",
         "6:20:Section 3.1"},
        {"a deleted note goes, new ones follow, a twin counts as the note it matches",
         {{1, {firstDeleted, second, late, twin}}},
         "1:20:Chapter 1(10:21:second(11:22:None note) 2:20:Section 1.1 3:20:Section 1.2 14:21:late(15:22:None note))",
         "4:20:Chapter 2(12:21:third(13:22:c))",
         "6:20:Section 3.1"},
        {"an empty list takes the notes and keeps the sections",
         {{1, {}}, {4, {}}},
         "1:20:Chapter 1(2:20:Section 1.1 3:20:Section 1.2)",
         "4:20:Chapter 2()",
         "6:20:Section 3.1"},
        {"a section cached without a child list still gets its notes",
         {{6, {inSection}}},
         "1:20:Chapter 1(8:21:first(9:22:None note) 10:21:second(11:22:None note) 2:20:Section 1.1 3:20:Section 1.2)",
         "4:20:Chapter 2(12:21:third(13:22:c))",
         "6:20:Section 3.1(14:21:in a section(15:22:yes))"},
    };
    // No case saves, so each bridge starts from the cache buildAndSave wrote, not from the
    // previous case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MindBridgeALLNote bridge(cachePath(), m_contents.root(), c.notes, &m_handler, &m_contents);
        MindNode* root = bridge.rootMindNode();
        ASSERT_EQ(root->children->size(), 3);
        EXPECT_EQ(outline(root->children->at(0)), c.chapter1);
        EXPECT_EQ(outline(root->children->at(1)), c.chapter2);
        // Section 3.1 sits under Chapter 3, the root's third child.
        EXPECT_EQ(outline(root->children->at(2)->children->at(0)), c.section31);
    }
}

TEST_F(MindBridgeALLNoteTest, APlainTextBooksFirstChapterKeepsItsNotesWhenTheMapOpensFromItsCache)
{
    // A plain-text book numbers its chapters from 0, as its root.
    Catalog book;
    // Root and first chapter both carry id 0 here, so the root's node cannot keep its entry's id.
    book.setId(0);
    book.setTitle("Book");
    for (int index = 0; index < 2; ++index) {
        auto chapter = std::make_unique<Catalog>();
        chapter->setId(index);
        chapter->setTitle(index == 0 ? "Chapter 1" : "Chapter 2");
        book.addChild(std::move(chapter));
    }
    // One note with start 5 under the entry with id 0, the first chapter.
    const QMap<int, QList<QPointer<Stress>>> notes {{0, {m_shelf.note(5, "first")}}};
    // The root takes 2, one past the highest entry id 1, and the note and its comment take 3 and
    // 4. Both cases must reopen to this same outline.
    const QString expected = QStringLiteral("2:20:Book(0:20:Chapter 1(3:21:first(4:22:None note)) 1:20:Chapter 2)");
    const struct
    {
        const char* name;
        std::function<void()> writeCache;
    } cases[] = {
        {"the cache this map wrote",
         [&] {
             // Writes the cache the way a bridge over this book saves it.
             MindBridgeALLNote bridge(cachePath(), &book, notes, &m_handler, &m_contents);
             QObject receiver;
             ASSERT_TRUE(bridge.save(nullptr, nullptr, &receiver));
         }},
        {"a cache where the root and the first chapter share id 0",
         [&] {
             // Each node is made with its parent's node id. The root itself carries nodeId 0, the
             // same as the first chapter; the note under that chapter carries 2 and its comment 3.
             auto* root = new MindNode(-1);
             root->nodeId = 0;
             root->title = QStringLiteral("Book");
             root->type = 20;
             root->children = new QList<MindNode*>;
             qint64 id = 0;
             for (const char* title : {"Chapter 1", "Chapter 2"}) {
                 auto* chapter = new MindNode(0);
                 chapter->nodeId = id++;
                 chapter->title = QString::fromLatin1(title);
                 chapter->type = 20;
                 root->children->append(chapter);
             }
             MindNode* first = root->children->at(0);
             first->children = new QList<MindNode*> {new MindNode(0)};
             MindNode* note = first->children->at(0);
             note->nodeId = 2;
             note->title = QStringLiteral("first");
             note->type = 21;
             note->number = 5;
             note->children = new QList<MindNode*> {new MindNode(2)};
             note->children->at(0)->nodeId = 3;
             note->children->at(0)->title = QStringLiteral("None note");
             note->children->at(0)->type = 22;
             note->children->at(0)->number = 5;
             ASSERT_TRUE(MindFile(cachePath(), root).saveMindJsonFile());
             for (MindNode* node : {note->children->at(0), note, root->children->at(1), first, root}) {
                 delete node;
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared first, so the bridge below builds from the contents and not from a previous
        // case's cache.
        QFile::remove(cachePath());
        {
            MindBridgeALLNote built(cachePath(), &book, notes, &m_handler, &m_contents);
            EXPECT_EQ(outline(built.rootMindNode()), expected);
            // The first chapter's parent is the root's 2, not the 0 that both share in the
            // contents.
            EXPECT_EQ(built.rootMindNode()->children->at(0)->parentId, 2);
        }
        // Removed again, so the reopen reads only what this case's writeCache writes.
        QFile::remove(cachePath());
        c.writeCache();
        // Opened with the same note the cache holds, so the merge must match the cached note
        // rather than add it a second time.
        MindBridgeALLNote reopened(cachePath(), &book, notes, &m_handler, &m_contents);
        EXPECT_EQ(outline(reopened.rootMindNode()), expected) << "the note once, under its chapter";
    }
}

TEST_F(MindBridgeALLNoteTest, PressingANoteTurnsToItAndPressingAChapterOpensIt)
{
    // One note with a comment under Chapter 1, so the chapter's first child is that note.
    const QMap<int, QList<QPointer<Stress>>> notes {{1, {m_shelf.note(100000000005, "note", "comment")}}};
    MindBridgeALLNote bridge(cachePath(), m_contents.root(), notes, &m_handler, &m_contents);
    MindNode* root = bridge.rootMindNode();
    MindNode* chapter = root->children->at(0);
    MindNode* note = chapter->children->at(0);
    // Each case lists the handler calls a click should make: a note and its comment turn to the
    // note's start, entries open by their id, and the root makes none.
    const struct
    {
        const char* name;
        MindNode* node;
        QStringList turns;
    } cases[] = {
        {"a note", note, {"entryPageByNumber:100000000005"}},
        {"its comment", note->children->at(0), {"entryPageByNumber:100000000005"}},
        {"a chapter", chapter, {"entryPageByCatalog:1"}},
        {"a section", chapter->children->at(1), {"entryPageByCatalog:2"}},
        {"the root", root, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_handler.calls.clear();
        bridge.clickMindNode(c.node);
        EXPECT_EQ(m_handler.calls, c.turns);
        m_handler.calls.clear();
        // entryMindNode makes no handler call for any of these nodes, so only clickMindNode turns
        // pages.
        bridge.entryMindNode(c.node);
        EXPECT_TRUE(m_handler.calls.isEmpty());
    }
    // Entries open through the reader handler here, never through SmallBookContents'
    // emitEntryCatalog.
    EXPECT_TRUE(m_contents.opened.isEmpty());
}

} // namespace
