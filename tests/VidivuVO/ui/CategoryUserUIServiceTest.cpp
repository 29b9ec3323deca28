/*
 * Exercises CategoryUserUIService, a tree of the user's categories, inside a real window. QTest
 * presses, right-clicks and types into it, and the results are read from the tree, the
 * RecordingHandler and the server's request counts. SetUp builds the tree in a 160 by 520 window
 * and applies the handler's current style. seed() fills both the server and the library with the
 * same five categories and two books. Tests that send requests call waitForAnswers() before
 * reading outcomes, and TearDown does the same before the tree is freed.
 */
#include "VidivuVO/ui/CategoryUserUIService.h"

#include <functional>

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTranslator>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "VidivuVO/service/CategorySyncService.h"
#include "VidivuVO/ui/TreeWidget.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/User.h"
#include "tests/VidivuVO/service/SyncTestHome.h"
#include "tests/VidivuVO/ui/RecordingHandler.h"

namespace {

class CategoryUserUIServiceTest : public SyncTestHome
{
protected:
    // Loads the application's resources once for the suite; the English translation the tests load
    // is read from a resource path.
    static void SetUpTestSuite() { ASSERT_TRUE(AppResourceService::initResources()); }

    void SetUp() override
    {
        SyncTestHome::SetUp();
        // The tree reports back through m_handler and reads the home's library and user configs.
        m_tree = std::make_unique<CategoryUserUIService>(&m_handler, m_config.get(), m_userConfig.get());
        m_window.resize(160, 520);
        m_window.setLayout(new QVBoxLayout);
        m_window.layout()->setContentsMargins(0, 0, 0, 0);
        // The created widget is the only child of a margin-less layout, so it fills the whole
        // window, which the pixel checks of ThemesColourTheTree rely on.
        m_window.layout()->addWidget(m_tree->createCategoryWidget(&m_window));
        // Styled before show, so the first paint already uses the handler's theme.
        m_tree->updateStyleSheet(m_handler.currentPageStyle());
        m_window.show();
    }

    void TearDown() override
    {
        // Requests still in flight are drained while the tree exists, before it is freed and
        // before the home's own teardown.
        waitForAnswers();
        m_tree.reset();
        SyncTestHome::TearDown();
    }

    // The library and the server: the default category 1, "Novels" 2 with "Classics" 3 and its "Russian" 4, and
    // "Poems" 5; book 3 in Novels and book 9 in Poems.
    void seed()
    {
        // Arguments are id, parent id (-1 marks a top-level category) and name; the library below
        // gets the same tree.
        serverCategory(1, -1, "defaultCategory", 10);
        serverCategory(2, -1, "Novels", 11);
        serverCategory(3, 2, "Classics", 12);
        serverCategory(4, 3, "Russian", 13);
        serverCategory(5, -1, "Poems", 14);
        libraryCategory(1, -1, "defaultCategory");
        libraryCategory(2, -1, "Novels");
        libraryCategory(3, 2, "Classics");
        libraryCategory(4, 3, "Russian");
        libraryCategory(5, -1, "Poems");
        // Category 1 becomes the default, the entry that refuses sub-categories, renames and
        // deletion.
        m_userConfig->setDefaultCategoryId(1);
        libraryBook(3, 2, "Anna", QString(), "/reader/bp/3.epub");
        libraryBook(9, 5, "Odes", QString(), "/reader/bp/9.epub");
        // Counts are put on the entries the load has just created.
        m_tree->loadCategoryTree();
        m_tree->updateAllCategoryCounts();
    }

    // Waits until every request the tree started has answered.
    void waitForAnswers()
    {
        // loadings is the handler's number of requests in flight; it must fall back to zero within
        // 30 seconds.
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_handler.loadings <= 0; }, 30000));
        // Then both pools finish their tasks and posted events bring the results to the tree on
        // this thread.
        m_handler.pool.waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
    }

    QTreeWidgetItem* entry(int id) const
    {
        // Null when no entry has that id; the failure names the id, but the null is still
        // returned.
        QTreeWidgetItem* item = m_tree->entry(id);
        EXPECT_NE(item, nullptr) << id;
        return item;
    }

    // The texts of the tree's entries, depth first, children indented by two blanks per level.
    QStringList texts() const
    {
        QStringList lines;
        // Held in a std::function so the lambda can call itself for the children.
        const std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            // Example: Russian, under Classics under Novels, is at depth 2 and gets four blanks.
            lines << QString(depth * 2, QLatin1Char(' ')) + item->text(0);
            for (int i = 0; i < item->childCount(); ++i) {
                walk(item->child(i), depth + 1);
            }
        };
        for (int i = 0; i < m_tree->tree()->topLevelItemCount(); ++i) {
            walk(m_tree->tree()->topLevelItem(i), 0);
        }
        return lines;
    }

    // Types into the editor and presses Enter.
    void typeAndEnter(const QString& text)
    {
        QLineEdit* editor = m_tree->editor();
        // The editor must already be open, as after categoryAddUI or categoryModify; the ASSERT
        // leaves only this helper, not the test.
        ASSERT_TRUE(editor->isVisible());
        // Clears what the editor was filled with, such as the old name on a rename.
        editor->clear();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    // The object names of the context menu's actions when a right press lands at `point` of the tree's viewport.
    QStringList menuAt(const QPoint& point, const char* trigger = nullptr)
    {
        QStringList names;
        // The runner replaces showing the menu: it records each action's object name in order and
        // triggers the one named trigger, so no modal menu blocks the test.
        m_tree->setMenuRunner([&](QMenu* menu) {
            for (QAction* action : menu->actions()) {
                names << action->objectName();
                if (trigger != nullptr && action->objectName() == QLatin1String(trigger)) {
                    action->trigger();
                }
            }
        });
        // The press opens the context menu, and the runner has filled names by the time this
        // returns.
        QTest::mousePress(m_tree->tree()->viewport(), Qt::RightButton, Qt::NoModifier, point);
        return names;
    }

    // The middle of the entry's row in viewport coordinates, where the mouse events are sent.
    QPoint pointOf(int id) const { return m_tree->tree()->visualItemRect(entry(id)).center(); }

    RecordingHandler m_handler;
    QWidget m_window;
    std::unique_ptr<CategoryUserUIService> m_tree;
};

TEST_F(CategoryUserUIServiceTest, TheTreeShowsRecentDefaultAndThreeLevelsWithTheirCounts)
{
    // Loading before seed finds no categories and makes no entry, not even the recent-reading one.
    m_tree->loadCategoryTree();
    EXPECT_EQ(m_tree->tree()->topLevelItemCount(), 0) << "no top-level list: no entries at all";

    seed();
    // Book 3, Anna in Novels, becomes the one recently read book.
    FileEntity* read = userBookIdMap.value(3);
    m_handler.recent << read;
    // Only the recent entry's count is refreshed here; the other counts come from seed.
    m_tree->updateRecentReadingCount();
    // The default category has no book list yet: its entry shows no count.
    EXPECT_EQ(texts(),
              QStringList(
                  {"RecentReading(1)", "defaultCategory", "Novels(1)", "  Classics(0)", "    Russian(0)", "Poems(1)"}));
    // The recent-reading entry uses -100 as both its lookup id and its item type; type() is how
    // the tests read an entry's category id.
    EXPECT_EQ(entry(-100)->type(), -100);
    EXPECT_EQ(entry(2)->toolTip(0), "Right / Double click modify category .");
    EXPECT_EQ(m_tree->defaultEntryId(), 1);
    EXPECT_FALSE(entry(2)->isExpanded());

    m_tree->selectCategory(5);
    EXPECT_EQ(m_tree->currentCategoryId(), 5);
    m_tree->selectRecentReading();
    EXPECT_EQ(m_tree->currentCategoryId(), -100);
    // A left click on Novels shows its books through the handler and opens it, because it has
    // children.
    QTest::mouseClick(m_tree->tree()->viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(2));
    EXPECT_EQ(m_handler.shown, QList<int>({2}));
    EXPECT_TRUE(entry(2)->isExpanded()) << "an entry with children opens when pressed";
    QTest::mouseClick(m_tree->tree()->viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(-100));
    EXPECT_EQ(m_handler.shown, QList<int>({2, -100}));
    // In batch mode a click only gives the hint: shown keeps its two entries.
    m_handler.batchMode = true;
    QTest::mouseClick(m_tree->tree()->viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(5));
    EXPECT_EQ(m_handler.hints, QStringList {"Bath mode, Can't switch"});
    EXPECT_EQ(m_handler.shown.size(), 2);

    // Clearing removes every entry and also empties the id lookup.
    m_tree->clearCategoryTree();
    EXPECT_EQ(m_tree->tree()->topLevelItemCount(), 0);
    EXPECT_EQ(m_tree->entry(2), nullptr);
}

TEST_F(CategoryUserUIServiceTest, ChangesThatTheTreeRefusesGiveTheirHintAndSendNothing)
{
    seed();
    entry(2)->setExpanded(true);
    entry(3)->setExpanded(true);
    const struct
    {
        const char* what;
        std::function<void()> act;
        // The one hint the action must give.
        const char* hint;
    } cases[] = {
        {"a sub-category of a third level", [&] { m_tree->categoryAddUI(entry(4)); },
         "Create up to the most three levels of category !"},
        {"a sub-category of the default", [&] { m_tree->categoryAddUI(entry(1)); },
         "Default category can't create subcategory !"},
        {"a sub-category of the recent entry", [&] { m_tree->categoryAddUI(entry(-100)); },
         "RecentlyReading category can't modify !!"},
        {"renaming the default", [&] { m_tree->categoryModify(entry(1), 0); }, "Default category can't modify !!"},
        {"renaming the recent entry", [&] { m_tree->categoryModify(entry(-100), 0); },
         "RecentlyReading category can't modify !!"},
        {"deleting the default", [&] { m_tree->categoryDelete(entry(1)); }, "Default category can't modify !"},
        {"deleting the recent entry", [&] { m_tree->categoryDelete(entry(-100)); },
         "RecentlyReading category can't modify !!"},
        {"deleting a category with a sub-category", [&] { m_tree->categoryDelete(entry(3)); },
         "can't delete, Current category has subcategory."},
        {"deleting a category with a book", [&] { m_tree->categoryDelete(entry(5)); },
         "can't delete, Current category has book."},
        {"dropping on the recent entry", [&] { m_tree->dropBooks({3}, -100); },
         "RecentlyReading category can't modify !!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts with no hints, so exactly one is expected.
        m_handler.hints.clear();
        c.act();
        EXPECT_EQ(m_handler.hints, QStringList {QString::fromLatin1(c.hint)});
        // No refused action leaves the name editor open.
        EXPECT_FALSE(m_tree->editor()->isVisible());
        // Entry 3 stands for the tree being left intact; deleting it is one of the refused rows.
        EXPECT_NE(m_tree->entry(3), nullptr) << "the entry is kept";
    }
    // No request was started, and the server got none on any of the four change paths.
    EXPECT_EQ(m_handler.loadings, 0);
    for (const char* path : {"/api/category/v1/add", "/api/category/v1/edit", "/api/category/v1/del",
                             "/api/book/v1/batchChangeCategory"}) {
        EXPECT_EQ(m_host.server().requestCount(path), 0) << path;
    }

    // A category being created takes no sub-category, deletion or drop.
    m_tree->categoryAddUI(entry(2));
    // -2 is the id of the entry being created until the server's answer replaces it, as the Enter
    // test shows.
    ASSERT_NE(m_tree->entry(-2), nullptr);
    for (const std::function<void()>& act : std::initializer_list<std::function<void()>> {
             [&] { m_tree->categoryAddUI(m_tree->entry(-2)); }, [&] { m_tree->categoryDelete(m_tree->entry(-2)); },
             [&] { m_tree->dropBooks({3}, -2); }}) {
        m_handler.hints.clear();
        // Text is typed before each action, so each refusal is tested with a name pending in the
        // editor.
        m_tree->editor()->setText(QStringLiteral("typed"));
        act();
        EXPECT_EQ(m_handler.hints, QStringList {"Current category save not finished !"});
    }
    // The pending entry survives all three refusals.
    EXPECT_NE(m_tree->entry(-2), nullptr);

    // The default category before the first sync carries -1, which is no "no entry" for the menu.
    m_tree->clearCategoryTree();
    m_userConfig->setDefaultCategoryId(-1);
    m_tree->loadCategoryTree();
    ASSERT_EQ(m_tree->defaultEntryId(), -1);
    m_handler.hints.clear();
    // The menu still offers all three actions on the default, and triggering modify refuses.
    EXPECT_EQ(menuAt(pointOf(-1), "modify"), QStringList({"add", "modify", "delete"}));
    m_tree->categoryModify(entry(-1), 0);
    // One hint comes from the menu's modify and one from the direct call.
    EXPECT_EQ(m_handler.hints, QStringList({"Default category can't modify !!", "Default category can't modify !!"}));

    // Without a login nothing opens.
    currentUser()->userId = User::NoneLoginUserId;
    m_handler.hints.clear();
    // The menu and the blank-area press each refuse with their own hint text.
    m_tree->showContextMenu(entry(2));
    m_tree->blankAreaPressed();
    EXPECT_EQ(m_handler.hints, QStringList({"Please, Login first !", "Please, Login first !!"}));
    // Restores the logged-in user id for the teardown.
    currentUser()->userId = QString::fromLatin1(kUserId);
}

TEST_F(CategoryUserUIServiceTest, ARightPressOnEmptySpaceOffersOnlyAddWhichCreatesATopLevelCategory)
{
    seed();
    // Five pixels above the viewport's bottom lies below the last entry, Poems, so the press hits
    // no entry.
    const QPoint below(20, m_tree->tree()->viewport()->height() - 5);
    EXPECT_EQ(menuAt(pointOf(2)), QStringList({"add", "modify", "delete"}));
    // Triggering add there creates the pending entry -2 at top level and makes it current.
    EXPECT_EQ(menuAt(below, "add"), QStringList {"add"});
    ASSERT_NE(m_tree->entry(-2), nullptr);
    EXPECT_EQ(m_tree->entry(-2)->parent(), nullptr);
    EXPECT_EQ(m_tree->tree()->currentItem(), m_tree->entry(-2));
    // The menu has a fixed width of 150.
    EXPECT_EQ(m_tree->contextMenu()->width(), 150);

    typeAndEnter(QStringLiteral("Essays"));
    // Enter starts exactly one add request.
    EXPECT_EQ(m_handler.loadings, 1);
    waitForAnswers();
    EXPECT_EQ(m_host.server().requestCount("/api/category/v1/add"), 1) << "Enter commits once";
    // parentId -1 sends the new category as top level.
    EXPECT_EQ(lastParam("/api/category/v1/add").value("parentId").toString(), "-1");
    // After the answer, the pending entry is replaced by one whose type is the id the server
    // assigned, above the seeded ids 1 to 5.
    EXPECT_EQ(m_tree->entry(-2), nullptr);
    const int id = m_tree->tree()->currentItem()->type();
    EXPECT_GT(id, 5);
    EXPECT_EQ(m_tree->tree()->currentItem()->text(0), "Essays");
    // The new category's books are shown, and editingFlag returns to 0, the value when no edit is
    // open.
    EXPECT_EQ(m_handler.shown.back(), id);
    EXPECT_EQ(m_tree->editingFlag(), 0);
    EXPECT_NE(findCategoryBookList(id), nullptr) << "the new category has its (empty) book list";
    // The library's top-level categories now list the new one last.
    EXPECT_EQ(childNames(-1), QStringList({"defaultCategory", "Novels", "Poems", "Essays"}));
}

TEST_F(CategoryUserUIServiceTest, TheEditorCancelsOnAnEmptyNameSendsNothingUnchangedAndRefusesASiblingsName)
{
    seed();
    m_tree->categoryAddUI(entry(2));
    ASSERT_NE(m_tree->entry(-2), nullptr);
    typeAndEnter(QString());
    EXPECT_EQ(m_tree->entry(-2), nullptr) << "an empty name cancels the creation";
    EXPECT_FALSE(m_tree->editor()->isVisible());

    m_tree->categoryModify(entry(5), 0);
    // A rename fills the editor with the bare name, without the count.
    EXPECT_EQ(m_tree->editor()->text(), "Poems");
    // Entering the same name changes nothing, and, as checked below, sends no edit.
    typeAndEnter(QStringLiteral("Poems"));
    EXPECT_EQ(entry(5)->text(0), "Poems(1)");

    m_tree->categoryModify(entry(5), 0);
    // A sibling's name is refused locally with a hint, before any request.
    typeAndEnter(QStringLiteral("Novels"));
    EXPECT_EQ(m_handler.hints, QStringList {"Current category already exist !"});
    EXPECT_EQ(entry(5)->text(0), "Poems(1)");
    EXPECT_EQ(m_host.server().requestCount("/api/category/v1/edit"), 0);
    EXPECT_EQ(m_host.server().requestCount("/api/category/v1/add"), 0);
    // The refusal also ends the edit.
    EXPECT_EQ(m_tree->editingFlag(), 0);

    m_tree->categoryModify(entry(5), 0);
    typeAndEnter(QStringLiteral("Verse"));
    waitForAnswers();
    EXPECT_EQ(m_host.server().requestCount("/api/category/v1/edit"), 1);
    EXPECT_EQ(entry(5)->text(0), "Verse(1)");
    // The library record is renamed too, not only the entry.
    EXPECT_EQ(categoryIdMap.value(5)->categoryName, "Verse");

    // The server refuses a name it holds for another category of that parent.
    serverCategory(6, -1, "Taken", 15);
    m_tree->categoryModify(entry(5), 0);
    typeAndEnter(QStringLiteral("Taken"));
    waitForAnswers();
    // The hint joins a fixed prefix with the server's own message.
    EXPECT_EQ(m_handler.hints.back(), "Category modify fail ! : the name exists under that parent");
    // A refused rename keeps the previous name.
    EXPECT_EQ(entry(5)->text(0), "Verse(1)");
}

TEST_F(CategoryUserUIServiceTest, ADeletedCategoryLeavesTheTreeAndTheLibrary)
{
    seed();
    // Russian has no books and no children, so deletion is allowed.
    m_tree->categoryDelete(entry(4));
    EXPECT_EQ(m_tree->entry(4), nullptr) << "the entry goes at once";
    waitForAnswers();
    EXPECT_EQ(m_host.server().requestCount("/api/category/v1/del"), 1);
    // The library loses both the record and the parent's child list entry.
    EXPECT_FALSE(categoryIdMap.contains(4));
    EXPECT_TRUE(childNames(3).isEmpty());
    // Each row reads name/parent id of the categories left in the database.
    EXPECT_EQ(categoryRows(), QStringList({"defaultCategory/-1", "Novels/-1", "Classics/2", "Poems/-1"}));
}

TEST_F(CategoryUserUIServiceTest, DroppedBooksLeaveTheirOwnCategoriesAndLeadTheTarget)
{
    seed();
    // Book 11 is already in the default category 1.
    libraryBook(11, 1, "Already", QString(), "/reader/bp/11.epub");
    // Dropping only books already in the target starts no request, and the unknown id 404 starts
    // none either.
    m_tree->dropBooks({11}, 1);
    EXPECT_EQ(m_handler.loadings, 0) << "books already in the target start nothing";
    m_tree->dropBooks({404}, 1);
    EXPECT_EQ(m_host.server().requestCount("/api/book/v1/batchChangeCategory"), 0);

    // Of 3, 9 and 11, only 3 and 9 move, so bookIds is "3,9".
    m_tree->dropBooks({3, 9, 11}, 1);
    EXPECT_EQ(m_handler.loadings, 1);
    waitForAnswers();
    EXPECT_EQ(lastParam("/api/book/v1/batchChangeCategory").value("bookIds").toString(), "3,9");
    EXPECT_EQ(lastParam("/api/book/v1/batchChangeCategory").value("categoryId").toString(), "1");
    // Moved books go to the front of the target's list: 9 was dropped after 3, so the list begins
    // 9, 3, followed by 11.
    EXPECT_EQ(categoryBookIds(1).mid(0, 2), QList<qint64>({9, 3}));
    EXPECT_EQ(categoryBookIds(1).size(), 3);
    EXPECT_TRUE(categoryBookIds(2).isEmpty());
    EXPECT_TRUE(categoryBookIds(5).isEmpty()) << "each book left its own category";
    EXPECT_EQ(userBookIdMap.value(9)->categoryId, 1);
    EXPECT_EQ(entry(2)->text(0), "Novels(0)");
    EXPECT_EQ(entry(5)->text(0), "Poems(0)");
    // Novels and Poems each lose one book, and the default now holds three.
    EXPECT_EQ(entry(1)->text(0), "defaultCategory(3)");
    // The database rows change too, not only the records in memory.
    EXPECT_EQ(sql("SELECT categoryId FROM book WHERE bookId IN (3, 9)"), QStringList({"1", "1"}));
    EXPECT_EQ(m_handler.shown.back(), 5) << "the source of the last book is shown again";
}

TEST_F(CategoryUserUIServiceTest, AfterASyncThatMovesThenDeletesACategoryTheTreeIsRebuiltRight)
{
    seed();
    // The sync reply moves Classics under Poems, deletes Russian and renames Novels to Prose.
    replyWith("/api/category/v1/sync",
              R"({"statusCode":900,"timestamp":20,"data":[)"
              R"({"categoryId":3,"parentId":5,"categoryName":"Classics","createDate":12,"isDel":false},)"
              R"({"categoryId":4,"parentId":3,"categoryName":"Russian","createDate":13,"isDel":true},)"
              R"({"categoryId":2,"parentId":-1,"categoryName":"Prose","createDate":11,"isDel":false}]})");
    auto* task = new CategorySyncService(m_userConfig.get(), currentUser());
    // Runs the sync task to its end; the tree is then rebuilt from the library.
    runTask(task, task);
    m_tree->clearCategoryTree();
    m_tree->loadCategoryTree();
    m_tree->updateAllCategoryCounts();
    // Russian is gone, Classics follows its new parent, and Anna still counts under category 2,
    // now named Prose.
    EXPECT_EQ(texts(), QStringList({"RecentReading(0)", "defaultCategory", "Prose(1)", "Poems(1)", "  Classics(0)"}));
}

TEST_F(CategoryUserUIServiceTest, AChangeOfLanguageKeepsTheCounts)
{
    seed();
    // A book in the default category gives its entry a count that must survive.
    libraryBook(7, 1, "Essays", QString(), "/reader/bp/7.epub");
    m_handler.recent << userBookIdMap.value(3);
    m_tree->updateAllCategoryCounts();
    // The default entry shows a count once it has a book.
    ASSERT_EQ(entry(1)->text(0), "defaultCategory(1)");
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/language/language/lang_English.qm")));
    QCoreApplication::installTranslator(&english);

    // Retranslation rewrites each entry's text and puts the count back; the recent and default
    // entries take their English names.
    m_tree->retranslateCategoryTree();

    // Removed before reading, so the texts checked are those set while it was installed.
    QCoreApplication::removeTranslator(&english);
    EXPECT_EQ(texts(),
              QStringList({"Recent reading(1)", "Default category(1)", "Novels(1)", "  Classics(0)", "    Russian(0)",
                           "Poems(1)"}));
}

TEST_F(CategoryUserUIServiceTest, ThemesColourTheTree)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/language/language/lang_English.qm")));
    // Installed before seed, so the recent entry's text is built translated.
    QCoreApplication::installTranslator(&english);
    seed();
    m_handler.recent << userBookIdMap.value(3);
    m_tree->updateAllCategoryCounts();
    // Shown as a user sees it once the entry has opened (the opening is animated).
    m_tree->tree()->setAnimated(false);
    entry(2)->setExpanded(true);
    entry(3)->setExpanded(true);
    // Classics is selected so its row shows the selection colour.
    m_tree->selectCategory(3);
    for (const char* theme : {"day", "night"}) {
        SCOPED_TRACE(theme);
        PageStyle* style = m_handler.themes.pageStyleMap().value(QString::fromLatin1(theme));
        m_tree->updateStyleSheet(style);
        // Each part gets its own sheet: the container the panel colour, the tree color41 and the
        // editor color22.
        EXPECT_TRUE(m_tree->container()->styleSheet().contains(style->leftPanelColor()));
        EXPECT_TRUE(m_tree->tree()->styleSheet().contains(style->color41));
        EXPECT_TRUE(m_tree->editor()->styleSheet().contains(style->color22));
        EXPECT_TRUE(m_tree->tree()->verticalScrollBar()->styleSheet().contains("width: 8px"));
        // Lets the new style sheets take effect before the window is grabbed.
        QCoreApplication::processEvents();
        const QImage shot = m_window.grab().toImage();
        // Column 150 near the window's bottom lies below every row, so it shows the panel
        // background.
        EXPECT_EQ(shot.pixelColor(150, shot.height() - 3), QColor(style->leftPanelColor()));
        const QPoint selected = m_tree->tree()->visualItemRect(entry(3)).center();
        // The same column at the selected row's height shows the selection colour across the row.
        EXPECT_EQ(shot.pixelColor(150, selected.y()), QColor(style->color41));
        // When LUMIVEL_SCREENSHOT_DIR is set, each theme's shot is saved there under the theme's
        // name.
        const QString folder = qEnvironmentVariable("LUMIVEL_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            shot.save(QDir(folder).filePath(QStringLiteral("category-tree-%1.png").arg(theme)));
        }
    }
    EXPECT_EQ(entry(-100)->text(0), "Recent reading(1)");
    QCoreApplication::removeTranslator(&english);
}

} // namespace
