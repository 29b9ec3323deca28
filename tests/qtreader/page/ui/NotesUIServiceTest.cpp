/*
 * Drives the note viewer popup on a fixed 600 by 800 page, with a link handler that only records
 * what it is asked to follow. SetUp builds one viewer and its dialog, and each test shows a note
 * for a link area made by linkAt. The tests then check where the popup sits, what its close and
 * forward controls do, how its text size is shared with a separately built note editor, and which
 * theme colours reach its style sheets. initNotesDialog must run before showNotes or any widget
 * accessor is used.
 */
#include "qtreader/src/page/ui/NotesUIService.h"

#include <memory>

#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/src/page/ui/NoteDialogMap.h"
#include "qtreader/src/page/ui/NoteUIService.h"
#include "qtreader/src/page/ui/SelectionPopupPlacement.h"
#include "qtreader/src/page/ui/StressUIManager.h"
#include "qtreader/src/service/text/HandleHyperlinkService.h"
#include "tests/qtreader/page/ui/MarkTestHost.h"
#include "tests/qtreader/service/bookservice/HighlightTable.h"

namespace {

// One page of 600 x 800 placing popups by the real rule.
class PageHost : public MarkTestHost
{
public:
    using MarkTestHost::MarkTestHost;

    // Margins on both sides: 40 + 520 + 40 fills the 600 px screen width, so popup placement sees
    // a real reading column.
    ReadAreaConfig pageGeometry() override
    {
        ReadAreaConfig geometry;
        geometry.screenWidth = 600;
        geometry.screenHeight = 800;
        geometry.leftRightSpace = 40;
        geometry.readWidth = 520;
        return geometry;
    }
    int32_t pageMode() override { return 1; }
    QPoint placeForRange(int32_t width, int32_t height, const QPointer<ElementArea>& start,
                         const QPointer<ElementArea>& end) override
    {
        // Uses the same placement rule the application uses, so the expected positions below are
        // that rule's output for this geometry and page mode 1.
        return SelectionPopupPlacement::place(pageGeometry(), pageMode(), width, height, start.data(), end.data());
    }
};

// The reading core's link handling as far as the viewer uses it: which links were followed.
class FollowedLinks : public HandleHyperlinkService
{
public:
    Position getReturnPosition() override { return Position(); }
    // Only records the link and the area and moves nothing, so a test can check whether the viewer
    // asked to follow a link, and with what.
    void gotoHyperLink(const QPointer<TextHyperlink>& link, const QPointer<ElementArea>& area) override
    {
        followed.push_back({link, area});
    }
    bool returnFromHyperLink(int32_t, int32_t) override { return false; }
    bool handleTextHyperlink(const QPointer<ElementArea>&) override { return false; }
    bool moveBackFromHyperLink(int32_t, int32_t) override { return false; }
    HyperlinkAction resolveTextHyperlink(const QPointer<ElementArea>&) override { return HyperlinkAction(); }
    bool runHyperlinkAction(const HyperlinkAction&) override { return false; }

    // Pairs in call order; empty means no link was followed.
    std::vector<std::pair<QPointer<TextHyperlink>, QPointer<ElementArea>>> followed;
};

class NotesUIServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The parent is sized like the page and shown first, so the popup's position is measured
        // in this 600 x 800 frame.
        m_area.resize(600, 800);
        m_area.show();
        m_host = std::make_unique<PageHost>(QString::fromStdString(m_file.folder().path()), QStringLiteral("2"));
        m_viewer = std::make_unique<NotesUIService>(m_host.get(), m_host->config.get(), &m_links, &m_area);
        // Builds the dialog that showNotes and the widget accessors work on.
        m_viewer->initNotesDialog();
        m_link = std::make_unique<TextHyperlink>(1, 2, 7);
    }

    // A link's area at the given edges.
    static std::unique_ptr<ElementArea> linkAt(int left, int right, int top, int bottom)
    {
        auto area = std::make_unique<ElementArea>();
        area->left = left;
        area->right = right;
        area->top = top;
        area->bottom = bottom;
        return area;
    }

    // Members are destroyed in reverse order, so the viewer goes before the host, the link
    // recorder and the parent widget it holds pointers to.
    HighlightTable m_file;
    QWidget m_area;
    std::unique_ptr<PageHost> m_host;
    FollowedLinks m_links;
    std::unique_ptr<NotesUIService> m_viewer;
    std::unique_ptr<TextHyperlink> m_link;
};

TEST_F(NotesUIServiceTest, OpensBesideTheLinkAboveItNearThePageBottom)
{
    // Case one: x 125 is the link's right edge and y 125 is 5 px under its bottom of 120. Case
    // two: the link's top is 700, so the popup moves above it, at the link's left of 100 and at y
    // 420, 280 px above that top.
    const struct
    {
        const char* name;
        int top;
        int bottom;
        QPoint expected;
    } cases[] = {
        {"room below", 100, 120, {125, 125}},
        {"near the page bottom: 20 px above, from the link's left", 700, 720, {100, 420}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<ElementArea> area = linkAt(100, 125, c.top, c.bottom);
        // The same viewer is reused across cases, so the second showNotes must move a dialog that
        // is already open.
        m_viewer->showNotes(QStringLiteral("The note's text."), area.get(), m_link.get());
        EXPECT_TRUE(m_viewer->isShowing());
        EXPECT_EQ(m_viewer->dialog()->pos(), c.expected);
        EXPECT_EQ(m_viewer->textEdit()->toPlainText(), QStringLiteral("The note's text."));
        // The note is shown for reading, not edited.
        EXPECT_TRUE(m_viewer->textEdit()->isReadOnly());
    }
}

TEST_F(NotesUIServiceTest, GoOnForwardFollowsTheLinkAndHidesWhileCloseOnlyHides)
{
    const std::unique_ptr<ElementArea> area = linkAt(100, 125, 100, 120);
    m_viewer->showNotes(QStringLiteral("note"), area.get(), m_link.get());
    // The close control is found by its object name, so renaming it in the dialog breaks this
    // lookup.
    QTest::mouseClick(m_viewer->dialog()->findChild<SvgWidget*>(QStringLiteral("notesClose")), Qt::LeftButton);
    EXPECT_FALSE(m_viewer->isShowing());
    EXPECT_TRUE(m_links.followed.empty()) << "closing keeps the reading position";

    m_viewer->showNotes(QStringLiteral("note"), area.get(), m_link.get());
    // The label is the untranslated key, as no translator is installed in this test.
    EXPECT_EQ(m_viewer->forwardButton()->text(), QStringLiteral("GoonForward"));
    m_viewer->forwardButton()->click();
    EXPECT_FALSE(m_viewer->isShowing());
    // Exactly one follow, carrying the same link and area that were passed to showNotes.
    ASSERT_EQ(m_links.followed.size(), 1U);
    EXPECT_EQ(m_links.followed.front().first, m_link.get());
    EXPECT_EQ(m_links.followed.front().second, area.get());
}

TEST_F(NotesUIServiceTest, TextSizeIsSharedWithTheNoteEditors)
{
    // Set before this viewer is built, so initNotesDialog starts from 13; the two toBig calls
    // below take it from 13 to 15.
    m_host->config->setNoteEditFontsizeName(13);
    NotesUIService viewer(m_host.get(), m_host->config.get(), &m_links, &m_area);
    viewer.initNotesDialog();
    EXPECT_EQ(viewer.fontSize(), 13);
    viewer.toBig();
    viewer.toBig();
    EXPECT_EQ(viewer.textEdit()->font().pointSize(), 15);

    StressUIManager manager(m_host.get());
    // The editor is built after the change and starts at 15. Its toSmall gives 14, which a viewer
    // built later reads, so the size passes both ways between the two dialogs.
    NoteUIService editor(m_host.get(), nullptr, m_host->config.get(), &manager, &m_area);
    editor.initNoteDialog();
    EXPECT_EQ(editor.fontSize(), 15) << "an editor built afterwards starts from the viewer's size";
    editor.toSmall();
    NotesUIService later(m_host.get(), m_host->config.get(), &m_links, &m_area);
    later.initNotesDialog();
    EXPECT_EQ(later.fontSize(), 14) << "and the reverse";
}

TEST_F(NotesUIServiceTest, StylesFollowTheTheme)
{
    for (const char* key : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(key);
        // Switches the host's page style before showing, and the colours below are read from that
        // same style.
        m_host->useStyle(QString::fromLatin1(key));
        const std::unique_ptr<ElementArea> area = linkAt(100, 125, 100, 120);
        m_viewer->showNotes(QStringLiteral("note"), area.get(), m_link.get());
        const PageStyle* style = m_host->pageStyle();
        EXPECT_TRUE(m_viewer->dialog()->styleSheet().contains(style->color55));
        EXPECT_TRUE(m_viewer->textEdit()->styleSheet().contains(style->color51));
        EXPECT_TRUE(m_viewer->forwardButton()->styleSheet().contains(style->searchMatchColor));
    }
}

} // namespace
