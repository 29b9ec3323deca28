/*
 * Exercises the note list panel over a recording host with a thread pool: building chapter groups
 * from the host's notes, adding, updating and removing rows, mouse presses, mind map files, themes
 * and icons, export to HTML or TXT, translated texts, and uploads to a local note service. Each
 * fixture makes its panel through remakePanel, which swaps the export menu and the result dialog
 * for hooks so nothing blocks: the menu hook triggers the chosen action and the dialog hook only
 * collects the dialog. Widgets the panel drops are deleted later, so tests flush posted
 * DeferredDelete events before counting widgets or tearing down.
 */
#include "qtreader/src/page/ui/BookNoteListUIService.h"

#include <memory>
#include <string>

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <QUrl>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/DesktopUrlOpener.h"
#include "qtreader/common/src/ui/LabelWidget.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/Widget.h"
#include "qtreader/src/page/service/BookMindBridge.h"
#include "qtreader/src/service/bookservice/StressDBService.h"
#include "tests/qtreader/page/ui/NoteListFixtures.h"
#include "tests/qtreader/service/bookservice/HighlightTable.h"
#include "tests/qtreader/service/bookservice/NoteServer.h"
#include "tests/support/TestFiles.h"

namespace {

// Upper bound for one push to report back; a wait ends as soon as the signal arrives.
constexpr int kWaitMs = 30000;

// The note panel of book "B" (id 42) inside a 320 x 700 column, over the reading area of NoteListFixtures.h and a
// contents with chapters 1, 3, 5 and 7.
class BookNoteListUIServiceTest : public ::testing::Test
{
protected:
    // m_host is made from m_folder's path, which works only because m_folder is declared, and so
    // built, before m_host; theme "2" is the default.
    explicit BookNoteListUIServiceTest(const QString& styleKey = QStringLiteral("2"))
        : m_host(QString::fromStdString(m_folder.path()), styleKey)
    {
        for (const int index : {1, 3, 5, 7}) {
            m_contents.addEntry(index, "Chapter " + std::to_string(index));
        }
        m_column.resize(320, 700);
        remakePanel();
    }

    // The panel goes first and its deferred deletions are flushed while the host and column it
    // uses still exist, since members would otherwise be destroyed in reverse order with the
    // column before the panel.
    ~BookNoteListUIServiceTest() override
    {
        m_panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void remakePanel()
    {
        // The old panel and its pending deletions go before the new panel is built into the same
        // column, so no leftover widget remains among the column's children.
        m_panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_panel = std::make_unique<BookNoteListUIService>(&m_host, nullptr, &m_contents, m_host.config.get());
        QWidget* root = m_panel->initNoteListUI(&m_column);
        root->resize(m_column.size());
        m_panel->setExportFolder(QString::fromStdString(m_out.path()));
        // With m_chosenFormat below 0 the hook triggers no action, leaving the menu without a
        // choice.
        m_panel->setMenuRunner([this](QMenu* menu, const QPoint&) {
            if (m_chosenFormat >= 0) {
                // at() asserts on an index past the menu's actions; the menu holds two, 0 and 1.
                menu->actions().at(m_chosenFormat)->trigger();
            }
        });
        m_panel->setDialogRunner([this](QDialog* dialog) { m_dialogs.append(dialog); });
    }

    void build() { m_panel->makeNoteList(&m_host.chapters, m_host.pageStyle()); }
    // Deletes the widgets the panel let go of.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    QString count() const { return m_panel->countLabel()->text(); }
    // Chooses a format in the export menu (0 HTML, 1 TXT) and waits until the export reported back.
    void exportAs(int format)
    {
        m_chosenFormat = format;
        // The export runs on the host's thread pool: waitForDone blocks until the work ends, and
        // processEvents then delivers the queued result so the panel can hand its dialog to the
        // hook.
        m_panel->exportNote(QVariant(), m_panel->exportButton());
        m_host.threads.waitForDone();
        QCoreApplication::processEvents();
    }

    TempFolder m_folder;
    TempFolder m_out;
    NoteListHost m_host;
    NoteBookContents m_contents;
    QWidget m_column;
    std::unique_ptr<BookNoteListUIService> m_panel;
    int m_chosenFormat = -1;
    QList<QDialog*> m_dialogs;
};

TEST_F(BookNoteListUIServiceTest, EmptyBookShowsTotalZeroAndNoGroups)
{
    build();

    EXPECT_EQ(count(), QStringLiteral("0"));
    EXPECT_TRUE(m_panel->chapterOrder().isEmpty());
    EXPECT_FALSE(m_panel->editor()->isVisibleTo(m_panel->panel()));
}

TEST_F(BookNoteListUIServiceTest, FullBuildListsChaptersInOrderAndSkipsNotesWithoutContentsEntry)
{
    // Notes are added out of chapter order, plus one in chapter 9, which the contents lack.
    m_host.note(5, 500, "five");
    m_host.note(1, 100, "one a");
    m_host.note(1, 110, "one b", "said");
    m_host.note(9, 900, "outside every chapter");

    build();

    // Groups follow the contents' chapter order, not the order notes were added, and chapter 9
    // gets neither a group nor a place in the total, so the count is 3 of 4 notes.
    EXPECT_EQ(m_panel->chapterOrder(), QList<int>({1, 5}));
    EXPECT_EQ(m_panel->rowOrder(1), QList<qint64>({100, 110}));
    EXPECT_EQ(count(), QStringLiteral("3"));
    EXPECT_EQ(m_panel->row(110).note->text(), QStringLiteral("said"));
    EXPECT_TRUE(m_panel->row(100).noteBox->isVisibleTo(m_panel->panel())) << "an empty note still shows its box";
    EXPECT_EQ(m_panel->chapter(5).title->text(), QStringLiteral("Chapter 5"));
    // row() of an unlisted start gives a Row whose row pointer is null.
    EXPECT_EQ(m_panel->row(900).row, nullptr);
}

TEST_F(BookNoteListUIServiceTest, BuildingAgainListsEveryChapterOnce)
{
    m_host.note(1, 100, "one");
    m_host.note(5, 500, "five");
    build();
    build();
    // The second build must replace the first one's groups; settle deletes the dropped widgets so
    // findChildren counts only live labels.
    settle();

    int titles = 0;
    for (const QLabel* label : m_panel->panel()->findChildren<QLabel*>()) {
        titles += label->text() == QStringLiteral("Chapter 1") ? 1 : 0;
    }
    EXPECT_EQ(titles, 1);
    EXPECT_EQ(m_panel->chapterOrder(), QList<int>({1, 5}));
    EXPECT_EQ(count(), QStringLiteral("2"));
}

TEST_F(BookNoteListUIServiceTest, NewChapterGoesLastUntilTheNextBuildAndANewNoteFirstInItsChapter)
{
    m_host.note(1, 100, "one");
    m_host.note(5, 500, "five");
    build();

    // Chapter 3 had no group, so its new group is appended after 5, while the new note 120 goes
    // before 100 in chapter 1; only a fresh build sorts chapter 3 into place.
    m_panel->addNoteItem(m_host.note(3, 300, "three"), m_host.pageStyle());
    m_panel->addNoteItem(m_host.note(1, 120, "one again"), m_host.pageStyle());

    EXPECT_EQ(m_panel->chapterOrder(), QList<int>({1, 5, 3}));
    EXPECT_EQ(m_panel->rowOrder(1), QList<qint64>({120, 100}));
    EXPECT_EQ(count(), QStringLiteral("4"));

    remakePanel();
    build();
    EXPECT_EQ(m_panel->chapterOrder(), QList<int>({1, 3, 5}));
}

TEST_F(BookNoteListUIServiceTest, AddingAListedNoteRefreshesItsRow)
{
    Stress* note = m_host.note(1, 100, "before", "old note", 3, "0");
    build();
    note->content = "after";
    note->commentcontent = "new note";
    note->background = "3";
    note->upload = 1;

    // Adding a start already listed refreshes that row in place instead of adding a second; upload
    // 1 hides its upload button, and background "3" picks markColors index 3 for the bar.
    m_panel->addNoteItem(note, m_host.pageStyle());

    EXPECT_EQ(m_panel->rowOrder(1), QList<qint64>({100}));
    const BookNoteListUIService::Row row = m_panel->row(100);
    EXPECT_EQ(row.content->text(), QStringLiteral("after"));
    EXPECT_EQ(row.note->text(), QStringLiteral("new note"));
    EXPECT_TRUE(row.colourBar->styleSheet().contains(m_host.pageStyle()->markColors().at(3)));
    EXPECT_TRUE(row.upload->isHidden());
}

TEST_F(BookNoteListUIServiceTest, RemovingAChaptersLastNoteRemovesItsGroup)
{
    const struct
    {
        const char* name;
        qint64 removed;
        QList<int> chapters;
        QList<qint64> rowsOfOne;
        const char* count;
    } cases[] = {
        {"one of two", 100, {1, 5}, {110}, "2"},
        {"the only one", 500, {1}, {100, 110}, "2"},
        {"unknown", 777, {1, 5}, {100, 110}, "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own host and panel on the stack so removals in one case don't carry
        // into the next.
        NoteListHost host(QString::fromStdString(m_folder.path()), QStringLiteral("2"));
        host.note(1, 100, "one a");
        host.note(1, 110, "one b");
        host.note(5, 500, "five");
        BookNoteListUIService panel(&host, nullptr, &m_contents, host.config.get());
        panel.initNoteListUI(&m_column);
        panel.makeNoteList(&host.chapters, host.pageStyle());

        // The row is removed before the host forgets the note, and settle then deletes what the
        // panel let go.
        panel.removeNoteItem(c.removed);
        host.forget(c.removed);
        settle();

        EXPECT_EQ(panel.chapterOrder(), c.chapters);
        EXPECT_EQ(panel.rowOrder(1), c.rowsOfOne);
        EXPECT_EQ(panel.countLabel()->text(), QString::fromLatin1(c.count));
        EXPECT_EQ(panel.row(c.removed).row, nullptr);
    }
}

TEST_F(BookNoteListUIServiceTest, RowsFollowARecordTheStoreReplaced)
{
    m_host.note(1, 100, "one");
    m_host.note(5, 500, "five");
    build();

    // replace swaps the host's record for a new one: row 100 is pointed at it through
    // updateNoteItem, row 500 is not, and removal by start number must still find both.
    m_panel->updateNoteItem(m_host.replace(100, "one, changed"), m_host.pageStyle());
    m_host.replace(500, "five, changed");
    m_panel->removeNoteItem(100);
    m_panel->removeNoteItem(500);
    settle();

    EXPECT_TRUE(m_panel->chapterOrder().isEmpty());
    EXPECT_EQ(count(), QStringLiteral("0"));
}

TEST_F(BookNoteListUIServiceTest, AnyButtonButTheRightOneTurnsToTheNote)
{
    m_host.note(1, 100, "one", "note");
    build();
    const BookNoteListUIService::Row row = m_panel->row(100);
    const struct
    {
        const char* name;
        QWidget* widget;
        Qt::MouseButton button;
        bool jumps;
    } cases[] = {
        {"row, left", row.row, Qt::LeftButton, true},
        {"marked text, left", row.content, Qt::LeftButton, true},
        {"note, middle", row.note, Qt::MiddleButton, true},
        {"row, right", row.row, Qt::RightButton, false},
        {"marked text, right", row.content, Qt::RightButton, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_host.calls.clear();

        // Only the press is checked; the release that follows returns the widget to no button held
        // before the next case.
        QTest::mousePress(c.widget, c.button, Qt::NoModifier, QPoint(3, 3));

        EXPECT_EQ(m_host.calls.contains(QStringLiteral("entryPageByNumber:100")), c.jumps);
        QTest::mouseRelease(c.widget, c.button, Qt::NoModifier, QPoint(3, 3));
    }
}

TEST_F(BookNoteListUIServiceTest, MindMapFilesCarryTheWholeBookId)
{
    const struct
    {
        std::string bookId;
        QString all;
        QString chapter7;
    } cases[] = {
        {"42", "catalog_all_note_42.mind", "catalog_note_42_7.mind"},
        {"4294967301", "catalog_all_note_4294967301.mind", "catalog_note_4294967301_7.mind"},
    };
    m_host.note(7, 700, "seven");
    build();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bookId);
        m_host.info.bookId = c.bookId;
        QList<BookMindBridge*> shown;
        // The lambda holds shown by reference, so it is disconnected before shown goes out of
        // scope at the end of each case.
        const QMetaObject::Connection connection
            = QObject::connect(m_panel.get(), &BookNoteListUIService::showMind,
                               [&shown](MindBridge* bridge) { shown.append(dynamic_cast<BookMindBridge*>(bridge)); });

        emit m_panel->mindButton()->clicked();
        const BookNoteListUIService::Chapter chapter = m_panel->chapter(7);
        // The chapter's mind button emits its own data and itself as sender, as a real click
        // would.
        emit chapter.mind->clicked(chapter.mind->getData(), chapter.mind);

        QObject::disconnect(connection);
        ASSERT_EQ(shown.size(), 2);
        ASSERT_TRUE(shown.at(0) != nullptr && shown.at(1) != nullptr);
        const QString folder = m_host.imageFolder + QStringLiteral("/");
        EXPECT_EQ(m_panel->allNoteMindFilePath(), folder + c.all);
        EXPECT_EQ(m_panel->chapterNoteMindFilePath(7), folder + c.chapter7);
        EXPECT_EQ(shown.at(0)->cachePath(), folder + c.all);
        EXPECT_EQ(shown.at(1)->cachePath(), folder + c.chapter7);
    }
}

TEST_F(BookNoteListUIServiceTest, ThemeColoursEveryPartAndKeepsTheColourBars)
{
    m_host.note(1, 100, "one", "", 3, "2");
    m_host.note(5, 500, "five", "", 3, "9");
    build();
    // Kept to show that updateStyle leaves every bar's colour as it was built.
    const QString barBefore = m_panel->row(100).colourBar->styleSheet();
    EXPECT_EQ(m_panel->row(500).colourBar->styleSheet(),
              QStringLiteral("QWidget { background-color: rgba(133,194,83, 0.9);  }"))
        << "an index outside the palette shows the first colour";

    const struct
    {
        const char* key;
        QString custom;
        QString hover;
    } cases[] = {
        {"1", QString(), QString()},
        {"4", QString(), QStringLiteral("4_")},
        {"3", QStringLiteral("#123456"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        m_host.useStyle(QString::fromLatin1(c.key));
        m_host.config->setCustomBackground(c.custom);
        PageStyle* style = m_host.pageStyle();
        const QString background = c.custom.isEmpty() ? style->panelBackgroundColor : c.custom;

        m_panel->updateStyle(style);

        for (QWidget* widget : QList<QWidget*> {m_panel->panel(), m_panel->header(), m_panel->row(100).row.data(),
                                                m_panel->listWidget()}) {
            EXPECT_TRUE(widget->styleSheet().contains(QStringLiteral("background: ") + background))
                << widget->styleSheet().toStdString();
        }
        EXPECT_EQ(m_panel->exportButton()->getHoverFile(),
                  QStringLiteral(":/newreader/newreader/note_export_") + c.hover + QStringLiteral("hover.svg"));
        EXPECT_EQ(m_panel->mindButton()->getHoverFile(),
                  QStringLiteral(":/newreader/newreader/mind_") + c.hover + QStringLiteral("hover.svg"));
        // The chapter's mind button shows the hover icon even as its normal file.
        EXPECT_EQ(m_panel->chapter(1).mind->getNormalFile(),
                  QStringLiteral(":/newreader/newreader/mind_") + c.hover + QStringLiteral("hover.svg"));
        EXPECT_EQ(m_panel->row(100).upload->getNormalFile(),
                  QStringLiteral(":/newreader/newreader/upload_button_") + QString::fromLatin1(c.key)
                      + QStringLiteral(".svg"));
        EXPECT_TRUE(m_panel->scrollArea()->verticalScrollBar()->styleSheet().contains(
            QStringLiteral("width: 7px; } QScrollBar::handle:vertical {  background:") + style->scrollBarHandleColor
            + QStringLiteral("; border-radius:3px;")));
        EXPECT_EQ(m_panel->row(100).colourBar->styleSheet(), barBefore);
    }
}

TEST_F(BookNoteListUIServiceTest, EveryIconOfEveryThemeExists)
{
    m_host.note(1, 100, "one");
    build();
    for (const char* key : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(key);
        m_host.useStyle(QString::fromLatin1(key));
        m_panel->updateStyle(m_host.pageStyle());
        const BookNoteListUIService::Row row = m_panel->row(100);
        // The icon paths are Qt resource paths, so QFile::exists looks them up in the compiled
        // resources.
        for (const QString& file : {m_panel->exportButton()->getNormalFile(), m_panel->exportButton()->getHoverFile(),
                                    m_panel->mindButton()->getNormalFile(), m_panel->mindButton()->getHoverFile(),
                                    m_panel->chapter(1).mind->getNormalFile(), row.pen->getNormalFile(),
                                    row.upload->getNormalFile(), row.remove->getNormalFile()}) {
            EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
        }
    }
}

// The panel built in the reader's theme, then shown in each theme: one test per theme, so that they run side by side.
class BookNoteListUIServiceThemeTest : public BookNoteListUIServiceTest,
                                       public ::testing::WithParamInterface<const char*>
{
};

TEST_P(BookNoteListUIServiceThemeTest, PanelPaintsTheThemeTheColourBarsAndTheNoteBoxesInEveryTheme)
{
    m_host.note(1, 100, "The quick brown fox jumps over the lazy dog near the river bank.", "", 3, "0");
    m_host.note(1, 110, "A highlighted sentence with its note.", "Worth remembering for the essay.", 51, "3");
    m_host.note(3, 300, "第三章里的一句话。", "读者写下的笔记", 10, "5", 1);
    m_host.note(5, 500, "Underlined words", "", 2, "1");
    build();
    // The bars keep the colour of the theme they were built in.
    const QColor barColour(m_host.pageStyle()->markColors().at(3));
    m_column.show();
    // When this environment variable names a folder, the grab is also saved there as note_panel_
    // followed by the key and .png.
    const QByteArray shots = qgetenv("LUMIVEL_NOTE_PANEL_SHOTS");
    const char* key = GetParam();
    m_host.useStyle(QString::fromLatin1(key));
    PageStyle* style = m_host.pageStyle();
    m_panel->updateStyle(style);
    // The panel is resized to the column and events processed so the grab shows the laid out
    // widgets in the new theme.
    m_panel->panel()->resize(m_column.size());
    QCoreApplication::processEvents();

    const QImage image = m_panel->panel()->grab().toImage();
    if (!shots.isEmpty()) {
        image.save(QString::fromLocal8Bit(shots) + QStringLiteral("/note_panel_") + QString::fromLatin1(key)
                   + QStringLiteral(".png"));
    }

    // Maps a point in a child widget into panel coordinates and reads the grabbed pixel there.
    const auto pixelOf
        = [&image, this](QWidget* widget, QPoint at) { return image.pixelColor(widget->mapTo(m_panel->panel(), at)); };
    const BookNoteListUIService::Row second = m_panel->row(110);
    EXPECT_EQ(pixelOf(m_panel->header(), QPoint(m_panel->header()->width() / 2, 2)).name(),
              QColor(style->panelBackgroundColor).name());
    EXPECT_EQ(pixelOf(m_panel->chapter(1).header, QPoint(m_panel->chapter(1).header->width() - 40, 3)).name(),
              QColor(style->selectedColor).name());
    const QColor bar = pixelOf(second.colourBar, QPoint(1, second.colourBar->height() / 2));
    // The bar need only be close to its build colour: the summed distance over red, green and blue
    // must stay under 60.
    EXPECT_LT(qAbs(bar.red() - barColour.red()) + qAbs(bar.green() - barColour.green())
                  + qAbs(bar.blue() - barColour.blue()),
              60)
        << bar.name().toStdString();
    // A point 6 pixels in from the note box's bottom right corner must show the theme's color58.
    EXPECT_EQ(pixelOf(second.noteBox, QPoint(second.noteBox->width() - 6, second.noteBox->height() - 6)).name(),
              QColor(style->color58).name());
    EXPECT_GT(second.note->height(), 0);
    EXPECT_LE(second.noteBox->geometry().right(), m_panel->listWidget()->width());
}

// The name generator turns the keys into test names theme1 to theme4.
INSTANTIATE_TEST_SUITE_P(Themes, BookNoteListUIServiceThemeTest, ::testing::Values("1", "2", "3", "4"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string("theme") + info.param;
                         });

TEST_F(BookNoteListUIServiceTest, ExportWritesTheChosenFormatAndOffersToOpenIt)
{
    m_host.note(1, 100, "x");
    build();
    QList<QUrl> opened;
    // The hook records each URL and reports success instead of opening anything; it is cleared
    // after the loop.
    DesktopUrlOpener::setOpenerForTest([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    const struct
    {
        int format;
        const char* file;
    } cases[] = {{0, "B (42).html"}, {1, "B (42).txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        m_dialogs.clear();
        opened.clear();

        exportAs(c.format);

        ASSERT_EQ(m_dialogs.size(), 1);
        if (const QByteArray shots = qgetenv("LUMIVEL_NOTE_PANEL_SHOTS"); !shots.isEmpty()) {
            m_dialogs.first()->show();
            m_dialogs.first()->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/export_dialog.png"));
            m_panel->exportMenu()->popup(QPoint(0, 0));
            m_panel->exportMenu()->setActiveAction(m_panel->exportMenu()->actions().first());
            m_panel->exportMenu()->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/export_menu.png"));
            m_panel->exportMenu()->hide();
        }
        const QString path = QString::fromStdString(m_out.filePath(c.file));
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_TRUE(m_dialogs.first()->findChild<QLabel*>(QStringLiteral("exportResult"))->text().endsWith(path));
        // The dialog's view button must open exactly the written file.
        m_dialogs.first()->findChild<QPushButton*>(QStringLiteral("exportLookOver"))->click();
        EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile(path)}));
    }
    DesktopUrlOpener::setOpenerForTest({});
    EXPECT_EQ(m_panel->exportMenu()->actions().size(), 2);
}

TEST_F(BookNoteListUIServiceTest, TextsAreTranslated)
{
    const struct
    {
        const char* file;
        const char* total;
        const char* close;
        const char* view;
        QStringList formats; // the export menu's entries
    } cases[] = {
        {":/language/language/lang_English.qm", "Total:", "Close", "View", {"Export as HTML", "Export as TXT"}},
        {":/language/language/lang_Chinses.qm", "笔记数:", "关 闭", "查看", {"导出HTML格式", "导出TXT格式"}},
    };
    // Loads the application's resources so the translation files under :/language can be found.
    AppResourceService::initResources();
    m_host.note(1, 100, "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The panel is remade after the translator is installed so its texts are translated as the
        // widgets are made; the translator is removed before the checks, which read texts already
        // set.
        QTranslator translator;
        ASSERT_TRUE(translator.load(QString::fromUtf8(c.file)));
        QCoreApplication::installTranslator(&translator);
        remakePanel();
        build();
        m_dialogs.clear();

        exportAs(1);

        QCoreApplication::removeTranslator(&translator);
        ASSERT_EQ(m_dialogs.size(), 1);
        EXPECT_EQ(m_panel->header()->findChildren<QLabel*>().first()->text(), QString::fromUtf8(c.total));
        EXPECT_EQ(m_dialogs.first()->findChild<QPushButton*>(QStringLiteral("exportClose"))->text(),
                  QString::fromUtf8(c.close));
        EXPECT_EQ(m_dialogs.first()->findChild<QPushButton*>(QStringLiteral("exportLookOver"))->text(),
                  QString::fromUtf8(c.view));
        QStringList formats;
        for (const QAction* action : m_panel->exportMenu()->actions()) {
            formats << action->text();
        }
        EXPECT_EQ(formats, c.formats);
    }
}

TEST_F(BookNoteListUIServiceTest, ExportOfABookWithoutNotesStartsNothing)
{
    build();

    exportAs(1);

    // With no notes the panel shows the message, never enters the exporting state and writes no
    // file.
    EXPECT_TRUE(m_host.calls.contains(QStringLiteral("showMessage:None Note")));
    EXPECT_FALSE(m_panel->isExporting());
    EXPECT_TRUE(QDir(QString::fromStdString(m_out.path())).isEmpty());
}

TEST_F(BookNoteListUIServiceTest, ExportIntoAMissingFolderShowsTheFailure)
{
    m_host.note(1, 100, "x");
    build();
    // Desktop under m_out is never created, so writing the file fails.
    m_panel->setExportFolder(QString::fromStdString(m_out.filePath("Desktop")));

    exportAs(0);

    EXPECT_TRUE(m_dialogs.isEmpty());
    // The message names the file and why it could not be written.
    const QString file = QString::fromStdString(m_out.filePath("Desktop/B (42).html"));
    const QStringList shown = m_host.calls.filter(QStringLiteral("showMessage:"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("showMessage:The notes could not be exported to ") + file
                                         + QStringLiteral(": ")))
        << shown.first().toStdString();
    // The message must run past the fixed text and the path, so some reason follows the colon.
    EXPECT_GT(shown.first().size(),
              QStringLiteral("showMessage:The notes could not be exported to : ").size() + file.size());
    EXPECT_FALSE(m_panel->isExporting());
}

TEST_F(BookNoteListUIServiceTest, ASecondExportWhileOneRunsIsNotStartedAndDeletionsDoNotReachTheRunningOne)
{
    m_host.note(1, 100, "x");
    m_host.note(1, 110, "y", "z");
    build();
    // Between holdPool and release the first export is still running, as the isExporting check
    // confirms; the second click and both deletions land during it.
    m_host.holdPool();
    m_chosenFormat = 1;
    m_panel->exportNote(QVariant(), m_panel->exportButton());
    ASSERT_TRUE(m_panel->isExporting());

    m_panel->exportNote(QVariant(), m_panel->exportButton());
    m_panel->removeNoteItem(100);
    m_host.forget(100);
    m_panel->removeNoteItem(110);
    m_host.forget(110);
    m_host.release();
    m_host.threads.waitForDone();
    QCoreApplication::processEvents();

    EXPECT_EQ(m_dialogs.size(), 1);
    EXPECT_FALSE(m_panel->isExporting());
    const QString written = QString::fromStdString(readWholeFile(m_out.filePath("B (42).txt")));
    // Both notes were deleted while the export ran, yet the file holds them: a text line ends with
    // CRLF after one tab, and a note line after two.
    EXPECT_TRUE(written.contains(QStringLiteral("\tx\r\n")) && written.contains(QStringLiteral("\t\tz\r\n")));
}

TEST(BookNoteListUIServiceFolderTest, ExportsGoToTheDesktopOrWithoutOneToTheHomeFolder)
{
    for (const bool desktop : {true, false}) {
        SCOPED_TRACE(desktop ? "with a desktop folder" : "without a desktop folder");
        TempFolder home;
        if (desktop) {
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home.filePath("Desktop"))));
        }
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        // HOME and XDG_CONFIG_HOME point into the temporary folder so the desktop is looked up
        // there; both are restored before the check, and an unset XDG_CONFIG_HOME is unset again
        // rather than set empty.
        qputenv("HOME", QByteArray::fromStdString(home.path()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.filePath(".config")));
        TempFolder folder;
        NoteListHost host(QString::fromStdString(folder.path()), QStringLiteral("2"));
        BookNoteListUIService panel(&host, nullptr, nullptr, nullptr);

        const QString exportFolder = panel.exportFolder();

        qputenv("HOME", oldHome);
        oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
        // Both results end with a slash, the desktop folder when it exists and the home folder
        // otherwise.
        EXPECT_EQ(exportFolder, QString::fromStdString(desktop ? home.filePath("Desktop/") : home.path() + "/"));
    }
}

// Uploads against the stand-in note service: the highlight table in a temporary file already holds the note's
// row (upload 0), as every listed note that has not reached the service does.
class BookNoteListUploadTest : public BookNoteListUIServiceTest
{
protected:
    BookNoteListUploadTest()
    {
        // The table is created and the note saved before build, so the panel lists a note that
        // already has its row.
        m_table.createTable();
        m_note = m_host.note(1, 100, "to upload", "with a note");
        m_note->userId = "7";
        m_table.saveStress(m_note);
        build();
    }

    int rowsOfTheNote() const { return m_file.rowCount(); }

    void clickUpload()
    {
        const QPointer<SvgWidget> button = m_panel->row(100).upload;
        // The upload button's click is emitted with the note's start as data and the button as
        // sender.
        emit button->clicked(QVariant(qint64(100)), button.data());
    }

    void waitForPush()
    {
        QSignalSpy pushed(&m_host.watcher, &PushWatcher::pushed);
        // wait fails the test if PushWatcher::pushed does not arrive within kWaitMs.
        ASSERT_TRUE(pushed.wait(kWaitMs));
    }

    HighlightTable m_file;
    StressDBService m_table;
    NoteServer m_server;
    Stress* m_note = nullptr;
};

TEST_F(BookNoteListUploadTest, OnlineTheButtonStaysHiddenAndTheNoteKeepsOneRow)
{
    clickUpload();
    // Hidden right after the click, before the push reports back.
    EXPECT_TRUE(m_panel->row(100).upload->isHidden());
    waitForPush();

    EXPECT_TRUE(m_panel->row(100).upload->isHidden());
    // The service holds start, text and a last field of 0 after upload; the deletion test sees
    // that field at 1.
    EXPECT_EQ(m_server.marks("42"), QStringList({"100|to upload|0"}));
    EXPECT_EQ(rowsOfTheNote(), 1);
    EXPECT_EQ(m_host.pushes, 1);
}

TEST_F(BookNoteListUploadTest, OfflineTheButtonComesBackWithTheFailureAndTheNoteKeepsOneRow)
{
    // With the service stopped the push fails, so the button comes back and one failure message is
    // shown.
    m_server.stop();

    clickUpload();
    clickUpload();
    waitForPush();

    EXPECT_EQ(m_host.pushes, 1) << "a click while the button is hidden does nothing";
    EXPECT_FALSE(m_panel->row(100).upload->isHidden());
    const QStringList failures = m_host.calls.filter(QStringLiteral("showMessage:upload note fail:"));
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(rowsOfTheNote(), 1);
}

TEST_F(BookNoteListUploadTest, DeleteButtonRemovesTheRowAndDeletesTheMark)
{
    m_panel->addNoteItem(m_host.note(1, 110, "two"), m_host.pageStyle());
    // enterItem on start 100 makes its remove button visible before it is clicked.
    m_panel->enterItem(QString(), 100, nullptr, nullptr);
    EXPECT_TRUE(m_panel->row(100).remove->isVisibleTo(m_panel->panel()));

    emit m_panel->row(100).remove->clicked(QVariant(qint64(100)), m_panel->row(100).remove);
    settle();
    // The deletion also pushes to the service, whose record then ends in 1 instead of
    // disappearing.
    waitForPush();

    EXPECT_EQ(m_panel->rowOrder(1), QList<qint64>({110}));
    EXPECT_TRUE(m_host.calls.contains(QStringLiteral("deleteStress:100")));
    EXPECT_TRUE(m_host.calls.contains(QStringLiteral("repaintReader")));
    EXPECT_EQ(m_server.marks("42"), QStringList({"100|to upload|1"}));
}

} // namespace
