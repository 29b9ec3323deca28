/*
 * Tests CatalogUIService's contents panel against the contents tree of a real EPUB book parsed
 * through BookDataService. EpubContents parses the book, and RootOnlyCatalogService hands only
 * that root to the panel service. The fixture builds the panel, styles it with theme "2", fills
 * the tree, shows it and finds the CatalogWidget named "catalogTree". The tests compare the tree
 * with the contents recursively and drive clicks, catalogDown and catalogUp moves, the expand-all
 * button, themed icon files and the mind-map signal.
 */
#include "qtreader/src/page/ui/CatalogUIService.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include "engine/formats/book/BookDataService.h"
#include "engine/formats/client/PlatformType.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/Catalog.h"
#include "engine/qt/PlatformSingletons.h"
#include "mind/src/service/MindNode.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/ThemeService.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/src/page/CatalogService.h"
#include "qtreader/src/page/service/MindBridgeCatalog.h"
#include "qtreader/src/page/ui/CatalogWidget.h"
#include "tests/support/RecordingClientService.h"
#include "tests/support/TestFiles.h"

namespace {

// The contents of a real EPUB book, read by the engine as the reading area's contents task reads them.
class EpubContents
{
public:
    // The parse calls run in this order and only after init succeeds; if init fails, m_root stays
    // null and SetUp's assertion stops the test.
    EpubContents(const std::string& bookPath, const std::string& cacheFolder)
    {
        m_info.bookId = "catalog-panel-test";
        m_info.bookPath = bookPath;
        ReadAreaConfig config;
        config.screenWidth = 600;
        config.screenHeight = 800;
        config.readWidth = 560;
        config.readHeight = 760;
        config.textSize = 18;
        m_client = std::make_unique<RecordingClientService>(cacheFolder, config);
        m_service = std::make_unique<BookDataService>(&m_info, "", m_client.get(), PlatformType::Mac, &m_error, false);
        std::string message;
        if (m_service->init(&message)) {
            m_service->initParseInfo();
            m_service->initParseComponent();
            m_root = m_service->readCatalog();
        }
    }
    // The service is created unconditionally in the constructor, so clear() always has an object
    // to call.
    ~EpubContents() { m_service->clear(); }

    const Catalog* root() const { return m_root; }

private:
    BookInfo m_info;
    std::string m_error;
    std::unique_ptr<RecordingClientService> m_client;
    // Holds pointers to m_info, m_error and m_client. Declared after them, it is destroyed before
    // them.
    std::unique_ptr<BookDataService> m_service;
    const Catalog* m_root = nullptr;
};

// Hands the panel the root it is given.
class RootOnlyCatalogService : public CatalogService
{
public:
    // Only catalogList returns data; index, position and file-name lookups find nothing, and
    // emitEntryCatalog does nothing.
    explicit RootOnlyCatalogService(const Catalog* root)
        : m_root(root)
    { }
    const Catalog* catalogList() override { return m_root; }
    const Catalog* catalogByIndex(int) override { return nullptr; }
    const Catalog* catalogByPosition(qint64) override { return nullptr; }
    std::optional<PageAddress> pageIndexByHtmlName(const std::string&) override { return std::nullopt; }
    void emitEntryCatalog(const Catalog*) override { }

private:
    const Catalog* const m_root;
};

// Builds a ThemeService, loads its page styles and returns the style for the key.
PageStyle* theme(const char* key)
{
    ThemeService themes;
    themes.initPageStyles();
    return themes.pageStyle(QString::fromLatin1(key));
}

class CatalogUIServiceTest : public ::testing::Test
{
protected:
    // Runs once, before any test in the suite builds a BookDataService.
    static void SetUpTestSuite() { initPlatformSingletons(); }

    void SetUp() override
    {
        m_book = std::make_unique<EpubContents>(m_folder.copyTestBook("epub/childrens-literature.epub"),
                                                m_folder.path() + "/cache");
        ASSERT_NE(m_book->root(), nullptr);
        // This book id names the mind file checked in the mind-button test: catalog_1234.mind.
        m_entity.bookId = 1234;
        m_catalogService = std::make_unique<RootOnlyCatalogService>(m_book->root());
        m_panelService
            = std::make_unique<CatalogUIService>(QStringLiteral("42"), &m_entity, mindFolder(), m_catalogService.get(),
                                                 nullptr, QStringLiteral("DejaVu Sans"), 8, false);
        // initCatalogUI gets no parent, so the unique_ptr owns the panel.
        m_panel.reset(m_panelService->initCatalogUI(nullptr));
        m_panelService->updateStyle(theme("2"));
        m_panelService->makeCatalogTree(m_book->root());
        m_panel->resize(300, 700);
        m_panel->show();
        // Lets the shown panel lay itself out before item geometry is read for clicks.
        QCoreApplication::processEvents();
        m_tree = m_panel->findChild<CatalogWidget*>(QStringLiteral("catalogTree"));
        ASSERT_NE(m_tree, nullptr);
        // Items move while an expansion is animated; clicks in these tests aim at where they end up.
        m_tree->setAnimated(false);
    }

    void TearDown() override
    {
        // The panel is the reading area's once placed; here the test holds it and lets it go first.
        m_panel.reset();
        m_panelService.reset();
    }

    // Folder under the temporary directory where the service keeps the contents mind file.
    QString mindFolder() const { return QString::fromStdString(m_folder.path()) + QStringLiteral("/reader/btp"); }
    // Finds a button by object name; returns null when no such child exists.
    SvgWidget* button(const char* name) const { return m_panel->findChild<SvgWidget*>(QString::fromLatin1(name)); }
    void click(QTreeWidgetItem* item)
    {
        // Scrolls first so the item's rectangle is inside the viewport, then clicks its center in
        // viewport coordinates.
        m_tree->scrollToItem(item);
        QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, Qt::NoModifier, m_tree->visualItemRect(item).center());
    }
    // The first top-level item that has children.
    QTreeWidgetItem* firstParent() const
    {
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
            if (m_tree->topLevelItem(i)->childCount() > 0) {
                return m_tree->topLevelItem(i);
            }
        }
        return nullptr;
    }
    // Depth-first pre-order walk using an explicit stack. Children are pushed in reverse so they
    // pop in order; tops A (children A1, A2) and B give A, A1, A2, B.
    std::vector<QTreeWidgetItem*> allItems() const
    {
        std::vector<QTreeWidgetItem*> items;
        std::vector<QTreeWidgetItem*> pending;
        for (int i = m_tree->topLevelItemCount() - 1; i >= 0; --i) {
            pending.push_back(m_tree->topLevelItem(i));
        }
        while (!pending.empty()) {
            QTreeWidgetItem* item = pending.back();
            pending.pop_back();
            items.push_back(item);
            for (int i = item->childCount() - 1; i >= 0; --i) {
                pending.push_back(item->child(i));
            }
        }
        return items;
    }

    TempFolder m_folder;
    FileEntity m_entity;
    std::unique_ptr<EpubContents> m_book;
    std::unique_ptr<RootOnlyCatalogService> m_catalogService;
    std::unique_ptr<CatalogUIService> m_panelService;
    std::unique_ptr<QWidget> m_panel;
    CatalogWidget* m_tree = nullptr;
};

// Checks that `item`'s children show `entry`'s children, in order, all the way down.
void expectSameTree(const Catalog& entry, int childCount, const std::function<QTreeWidgetItem*(int)>& childAt)
{
    // A failed size check returns from this call only, and the siblings of the checked entry are
    // still compared. Item type holds the entry id and column 0 holds the title.
    ASSERT_EQ(static_cast<int>(entry.getChildCount()), childCount) << entry.getTitle();
    for (int i = 0; i < childCount; ++i) {
        const Catalog& child = *(*entry.getChildren())[static_cast<std::size_t>(i)];
        QTreeWidgetItem* item = childAt(i);
        EXPECT_EQ(item->text(0).toStdString(), child.getTitle());
        EXPECT_EQ(item->type(), child.getId());
        expectSameTree(child, item->childCount(), [item](int j) { return item->child(j); });
    }
}

// Top-level items are the root's children, not the root itself, and every item starts collapsed.
TEST_F(CatalogUIServiceTest, TreeShowsTheContentsLevelsNestedWithoutTheRoot)
{
    const Catalog& root = *m_book->root();
    expectSameTree(root, m_tree->topLevelItemCount(), [this](int i) { return m_tree->topLevelItem(i); });
    ASSERT_NE(firstParent(), nullptr) << "the book's contents have a second level";
    EXPECT_TRUE(m_tree->rootIsDecorated());
    EXPECT_EQ(m_tree->topLevelItemCount(), static_cast<int>(root.getChildCount()));
    for (QTreeWidgetItem* item : allItems()) {
        EXPECT_FALSE(item->isExpanded());
    }
}

TEST_F(CatalogUIServiceTest, ClickingAnEntryExpandsAClosedParentAndJumps)
{
    QSignalSpy jumps(m_panelService.get(), &CatalogUIService::entryPageByCatalog);
    QTreeWidgetItem* parent = firstParent();
    ASSERT_NE(parent, nullptr);
    struct Case
    {
        const char* name;
        QTreeWidgetItem* item;
        bool expandedAfter;
    };
    // Clicking a collapsed parent expands it, and clicking it again while open keeps it open. The
    // child expands only if it has children. Every click emits exactly one entryPageByCatalog.
    const Case cases[] = {
        {"collapsed parent", parent, true},
        {"its first child", parent->child(0), parent->child(0)->childCount() > 0},
        {"the parent again, now open", parent, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jumps.clear();
        click(c.item);
        EXPECT_EQ(c.item->isExpanded(), c.expandedAfter);
        ASSERT_EQ(jumps.count(), 1);
        // The jump carries the entry whose id and title match the clicked item.
        const auto* entry = jumps.at(0).at(0).value<const Catalog*>();
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->getId(), c.item->type());
        EXPECT_EQ(QString::fromStdString(entry->getTitle()), c.item->text(0));
    }
}

TEST_F(CatalogUIServiceTest, FollowingTheReaderSelectsWithoutJumping)
{
    QSignalSpy jumps(m_panelService.get(), &CatalogUIService::entryPageByCatalog);
    const Catalog* first = (*m_book->root()->getChildren())[0].get();
    const Catalog* last = m_book->root()->getChildren()->back().get();
    Catalog negative;
    negative.setId(-3);
    Catalog unknown;
    unknown.setId(987654);

    // Selects the last top-level entry first, so each following case can show whether the
    // selection moved.
    m_panelService->selectCatalogItem(last);
    QTreeWidgetItem* lastItem = m_tree->topLevelItem(m_tree->topLevelItemCount() - 1);
    ASSERT_EQ(m_tree->currentItem(), lastItem);
    struct Case
    {
        const char* name;
        const Catalog* entry;
        QTreeWidgetItem* current;
    };
    // Null, a negative id or an id with no item leave the selection on the last item; only the
    // first entry moves it.
    const Case cases[] = {
        {"null", nullptr, lastItem},
        {"negative index", &negative, lastItem},
        {"index without an item", &unknown, lastItem},
        {"first entry", first, m_tree->topLevelItem(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_panelService->selectCatalogItem(c.entry);
        EXPECT_EQ(m_tree->currentItem(), c.current);
    }
    // Selection that follows the reader never emits a jump.
    EXPECT_EQ(jumps.count(), 0);
}

TEST_F(CatalogUIServiceTest, TheTreeIsFilledOnce)
{
    const int before = m_tree->topLevelItemCount();
    Catalog other;
    other.setId(0);
    auto child = std::make_unique<Catalog>();
    child->setId(1);
    child->setTitle("Another book");
    other.addChild(std::move(child));
    Catalog empty;
    // Refilling with a null, empty or different root leaves the top-level count unchanged; only
    // that count is compared.
    const std::vector<const Catalog*> roots = {nullptr, &empty, &other};
    for (const Catalog* root : roots) {
        m_panelService->makeCatalogTree(root);
        EXPECT_EQ(m_tree->topLevelItemCount(), before);
    }
}

TEST_F(CatalogUIServiceTest, ExpandAllButtonTwiceReturnsToTheCollapsedTree)
{
    SvgWidget* expand = button("catalogExpandButton");
    ASSERT_NE(expand, nullptr);
    struct Step
    {
        bool expanded;
        const char* toolTip;
        const char* iconBase;
    };
    // Each click flips every parent item and swaps the tooltip and icon; the icon ends in "2.svg"
    // because SetUp applied theme "2".
    const Step steps[] = {
        {true, "CollapseAllSubCatalog", ":/newreader/newreader/catalog_collage_"},
        {false, "ExpandAllSubCatalog", ":/newreader/newreader/catalog_expand_"},
    };
    EXPECT_EQ(expand->toolTip(), QStringLiteral("ExpandAllSubCatalog"));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.toolTip);
        QTest::mouseClick(expand, Qt::LeftButton);
        for (QTreeWidgetItem* item : allItems()) {
            if (item->childCount() > 0) {
                EXPECT_EQ(item->isExpanded(), step.expanded) << item->text(0).toStdString();
            }
        }
        EXPECT_EQ(expand->toolTip(), QString::fromLatin1(step.toolTip));
        EXPECT_EQ(expand->getNormalFile(), QString::fromLatin1(step.iconBase) + QStringLiteral("2.svg"));
    }
}

TEST_F(CatalogUIServiceTest, ThemedIconsUseTheNightHoverFilesOnlyUnderTheme4)
{
    struct Case
    {
        const char* key;
        const char* hoverSuffix;
    };
    // Normal icons end in the theme key; only theme "4" switches the hover icon to the
    // "4_hover.svg" file.
    const Case cases[] = {{"1", "hover.svg"}, {"2", "hover.svg"}, {"3", "hover.svg"}, {"4", "4_hover.svg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        m_panelService->updateStyle(theme(c.key));
        const struct
        {
            const char* button;
            const char* base;
        } icons[] = {{"catalogExpandButton", ":/newreader/newreader/catalog_expand_"},
                     {"catalogMindButton", ":/newreader/newreader/mind_"}};
        for (const auto& icon : icons) {
            SvgWidget* widget = button(icon.button);
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(widget->getNormalFile(),
                      QString::fromLatin1(icon.base) + QString::fromLatin1(c.key) + QStringLiteral(".svg"));
            EXPECT_EQ(widget->getHoverFile(), QString::fromLatin1(icon.base) + QString::fromLatin1(c.hoverSuffix));
            // Paths starting with ":/" are Qt resource paths, so these check that the files exist
            // in the built resources.
            EXPECT_TRUE(QFile::exists(widget->getNormalFile()));
            EXPECT_TRUE(QFile::exists(widget->getHoverFile()));
        }
    }
}

TEST_F(CatalogUIServiceTest, MindButtonShowsTheContentsAsAMapKeptInTheBookImageFolderByBookId)
{
    EXPECT_EQ(m_panelService->catalogMindFilePath(), mindFolder() + QStringLiteral("/catalog_1234.mind"));
    // Registering the pointer type lets QSignalSpy store the showMind argument.
    qRegisterMetaType<MindBridge*>();
    QSignalSpy minds(m_panelService.get(), &CatalogUIService::showMind);
    QTest::mouseClick(button("catalogMindButton"), Qt::LeftButton);
    ASSERT_EQ(minds.count(), 1);
    // The bridge must be the contents kind, keeping its cache at the service's mind file path.
    auto* bridge = dynamic_cast<MindBridgeCatalog*>(minds.at(0).at(0).value<MindBridge*>());
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->cachePath(), m_panelService->catalogMindFilePath());
    // One node per top-level entry of the book, in order, titled like the panel's items.
    MindNode* root = bridge->rootMindNode();
    ASSERT_NE(root->children, nullptr);
    ASSERT_EQ(root->children->size(), m_tree->topLevelItemCount());
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        EXPECT_EQ(root->children->at(i)->title, m_tree->topLevelItem(i)->text(0));
        // Each child node must carry type 20.
        EXPECT_EQ(root->children->at(i)->type, 20);
    }
}

TEST_F(CatalogUIServiceTest, MovesDownAndUpJumpAndFollow)
{
    QSignalSpy jumps(m_panelService.get(), &CatalogUIService::entryPageByCatalog);
    // With everything expanded, itemBelow gives the next visible item, which is the first child
    // when the first top-level entry has children.
    m_tree->expandAll();
    m_tree->setCurrentItem(m_tree->topLevelItem(0));
    ASSERT_NE(m_tree->itemBelow(m_tree->topLevelItem(0)), nullptr);
    m_panelService->catalogDown();
    EXPECT_EQ(m_tree->currentItem(), m_tree->itemBelow(m_tree->topLevelItem(0)));
    m_panelService->catalogUp();
    EXPECT_EQ(m_tree->currentItem(), m_tree->topLevelItem(0));
    // Each move also emits one jump, so two moves give two.
    EXPECT_EQ(jumps.count(), 2);
    // Nothing above the first item.
    m_panelService->catalogUp();
    EXPECT_EQ(jumps.count(), 2);
}

} // namespace
