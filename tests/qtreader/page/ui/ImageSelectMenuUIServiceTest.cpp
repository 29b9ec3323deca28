/*
 * Tests the popup menu shown on a picture in the page. It covers placement inside the reading
 * area, which entries are enabled, copying the picture or a scaled SVG drawing to the clipboard,
 * registration with the popup-closing service, translated entry texts and making an image note.
 * Each test wraps a TextImageElement for a picture in a copied EPUB in an ElementArea at
 * Position(2, 3, 4). The menu gets a recording reading area whose findTextStress answers from the
 * marks a test files. The closer's hideImageSelectMenu signal is wired to the menu's hideMenu, so
 * runClose hides it.
 */
#include "qtreader/src/page/ui/ImageSelectMenuUIService.h"

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QMap>
#include <QPushButton>
#include <QSize>
#include <QTest>
#include <QTranslator>
#include <QWidget>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/Position.h"
#include "engine/qt/PlatformSingletons.h"
#include "qtreader/src/page/PopupCloseEpubService.h"
#include "qtreader/src/service/text/BookResourceReader.h"
#include "qtreader/src/service/text/ElementArea.h"
#include "qtreader/src/service/text/Stress.h"
#include "qtreader/src/service/text/TextImageElement.h"
#include "qtreader/src/service/text/TextStress.h"
#include "tests/engine/foundation/zip/ZipTestArchive.h"
#include "tests/support/RecordingReaderHandler.h"
#include "tests/support/TestFiles.h"

namespace {

// The picture's entry name inside the copied EPUB archive.
const char* const kPicture = "OEBPS/p7.jpg";

// The recording reading area, whose highlight lookup finds the marks a test files.
class MarkedReadingArea : public RecordingReaderHandler
{
public:
    // Calls the base first so the lookup is still recorded, then answers from marks; a start
    // number with nothing filed gives a null pointer.
    QPointer<TextStress> findTextStress(int64_t startNumber) override
    {
        RecordingReaderHandler::findTextStress(startNumber);
        return marks.value(startNumber);
    }
    // Filed marks keyed by start number. The map does not own them; each test keeps its own on the
    // stack.
    QMap<int64_t, QPointer<TextStress>> marks;
};

class ImageSelectMenuUIServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The archive reads go through the file-system manager the start-up installs.
        initPlatformSingletons();
        m_book = m_folder.copyTestBook("epub/israelsailing.epub");
        // The user and book id set here are the ones copied into a new image note: "u-7" and
        // "book-42".
        m_area.useStyle(QStringLiteral("3"));
        m_area.user = QStringLiteral("u-7");
        m_info.bookId = "book-42";
        m_area.book = &m_info;
        m_parent.resize(800, 600);
        // The test owns the picture; it is deleted in TearDown after the menu that refers to it.
        m_picture = new TextImageElement(m_book, kPicture, nullptr, nullptr);
        m_element.init(Position(2, 3, 4), m_picture);
        m_menu = std::make_unique<ImageSelectMenuUIService>(&m_area, &m_closer, &m_parent);
        // This connection lets the closer's sweep hide the menu, which the registration tests
        // depend on.
        QObject::connect(&m_closer, &PopupCloseEpubService::hideImageSelectMenu, m_menu.get(),
                         &ImageSelectMenuUIService::hideMenu);
    }
    void TearDown() override
    {
        // The menu is destroyed before the picture it may still point to through the element.
        m_menu.reset();
        delete m_picture;
    }
    // Finds a menu entry by its object name ("note", "copy" or "delete"); the result is null when
    // there is none.
    QPushButton* button(const char* name) { return m_menu->dialog()->findChild<QPushButton*>(QLatin1String(name)); }

    TempFolder m_folder;
    std::string m_book;
    MarkedReadingArea m_area;
    BookInfo m_info;
    PopupCloseEpubService m_closer;
    QWidget m_parent;
    TextImageElement* m_picture = nullptr;
    ElementArea m_element;
    std::unique_ptr<ImageSelectMenuUIService> m_menu;
};

TEST_F(ImageSelectMenuUIServiceTest, KeepsInsideTheReadingArea)
{
    const ReadAreaConfig geometry = m_area.pageGeometry();
    // 190 wide, or wider when the texts need it.
    m_menu->showImageMenu(&m_element, nullptr, 0, 0);
    const int width = m_menu->dialog()->width();
    ASSERT_GE(width, ImageSelectMenuUIService::kMenuWidth);
    struct Case
    {
        const char* name;
        QPoint at;
        QPoint placed;
    };
    // The menu goes half a line below the point. If it would cross the bottom, it goes above, by
    // the text size plus 40 plus 10. If it would cross the right edge, x becomes 800 - width - 10;
    // with width 190 that is 600.
    const std::vector<Case> cases = {
        {"below the point", {100, 100}, {100, 100 + geometry.lineSpace / 2}},
        {"near the bottom: above the point", {100, 560}, {100, 560 - (geometry.textSize + 40 + 10)}},
        {"just fits the bottom", {100, 550}, {100, 550 + geometry.lineSpace / 2}},
        {"near the right: pulled left", {700, 100}, {800 - width - 10, 100 + geometry.lineSpace / 2}},
        {"just fits the right", {800 - width - 10, 100}, {800 - width - 10, 100 + geometry.lineSpace / 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_menu->showImageMenu(&m_element, nullptr, c.at.x(), c.at.y());
        EXPECT_EQ(m_menu->menuPoint(), c.placed);
        // The dialog has no parent: it sits at the area's point on the screen.
        EXPECT_EQ(m_menu->dialog()->pos(), m_parent.mapToGlobal(c.placed));
    }
}

TEST_F(ImageSelectMenuUIServiceTest, DeleteIsEnabledOnlyForANoteTheAreaFinds)
{
    auto* filed = new Stress(); // the mark owns it
    filed->setStartNumber(Position(2, 3, 4).getCurrentNumber());
    TextStress mark(filed);
    // The filed mark sits at the element's own position (2, 3, 4), so the area finds it. The
    // unfiled note at (9, 9, 9) is never inserted.
    m_area.marks.insert(filed->getStartNumber(), &mark);
    Stress unfiled;
    unfiled.setStartNumber(Position(9, 9, 9).getCurrentNumber());
    struct Case
    {
        const char* name;
        Stress* note;
        bool enabled;
    };
    for (const Case& c : {Case {"no note", nullptr, false}, Case {"a filed note", filed, true},
                          Case {"a note the area does not find", &unfiled, false}}) {
        SCOPED_TRACE(c.name);
        m_menu->showImageMenu(&m_element, c.note, 10, 10);
        // Delete is enabled only when a note is given and the area finds a mark at that note's
        // start number.
        EXPECT_EQ(m_menu->deleteButton()->isEnabled(), c.enabled);
    }
}

TEST_F(ImageSelectMenuUIServiceTest, CopyPutsTheArchivesPictureOnTheClipboardAndHidesTheSelectionMenu)
{
    QApplication::clipboard()->clear();
    m_menu->showImageMenu(&m_element, nullptr, 10, 10);
    // Clears the recorded calls so that only those made by the copy are checked.
    m_area.calls.clear();
    button("copy")->click();
    // The expected image is read straight from the archive, apart from the menu.
    const QImage expected = BookResourceReader(m_book).loadPixmap(m_book, kPicture).toImage();
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
              expected.convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(m_area.calls.contains(QStringLiteral("hideSelectMenu")));

    // A picture that cannot be read puts nothing there.
    QApplication::clipboard()->clear();
    // Pointing the element at a missing entry leaves the clipboard empty after the copy.
    m_picture->entryName = "OEBPS/missing.jpg";
    button("copy")->click();
    EXPECT_TRUE(QApplication::clipboard()->image().isNull());
}

// A drawing goes to the clipboard at the size the page shows it, also one whose view box is a fraction of a pixel.
TEST_F(ImageSelectMenuUIServiceTest, CopyPutsADrawingOnTheClipboardAtTheSizeThePageShowsIt)
{
    ZipTestArchive archive;
    archive.add(zipMember("OEBPS/box.svg",
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 0.4 0.3\">"
                          "<rect width=\"0.4\" height=\"0.3\" fill=\"#ff0000\"/></svg>",
                          8));
    m_picture->archivePath = m_folder.writeFile("drawing.epub", archive.finish());
    m_picture->entryName = "OEBPS/box.svg";
    // The page shows the drawing at 120 x 90, so the copy must be 120 x 90 even though its view
    // box is 0.4 x 0.3. The centre pixel (60, 45) must then be red from the rectangle.
    m_element.areaWidth = 120;
    m_element.areaHeight = 90;
    QApplication::clipboard()->clear();
    m_menu->showImageMenu(&m_element, nullptr, 10, 10);
    button("copy")->click();
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(120, 90));
    EXPECT_EQ(copied.pixelColor(60, 45), QColor(Qt::red));
}

TEST_F(ImageSelectMenuUIServiceTest, RegistersForThePopupSweepWhichHidesIt)
{
    m_menu->showImageMenu(&m_element, nullptr, 10, 10);
    EXPECT_TRUE(m_menu->dialog()->isVisible());
    // Showing the menu registers it with the closer, and the sweep both hides it and asks the area
    // to repaint.
    EXPECT_TRUE(m_closer.hasCloseType());
    m_area.calls.clear();
    m_closer.runClose();
    EXPECT_FALSE(m_menu->dialog()->isVisible());
    EXPECT_TRUE(m_area.calls.contains(QStringLiteral("repaintReader")));
}

// An entry that is done with the picture, or Escape, closes the menu and takes its registration with it: a
// registration left behind keeps the reading area refusing every page turn.
TEST_F(ImageSelectMenuUIServiceTest, CopyDeleteAndEscapeCloseTheMenuAndItsRegistration)
{
    m_menu->showImageMenu(&m_element, nullptr, 10, 10);
    QTest::keyClick(m_menu->dialog(), Qt::Key_Escape);
    EXPECT_FALSE(m_menu->dialog()->isVisible());
    EXPECT_FALSE(m_closer.hasCloseType());

    auto* filed = new Stress(); // the mark owns it
    filed->setStartNumber(Position(2, 3, 4).getCurrentNumber());
    TextStress mark(filed);
    m_area.marks.insert(filed->getStartNumber(), &mark);
    // With a filed note, both entries are enabled, so each click shows the closing path that
    // removes the registration.
    for (const char* entry : {"copy", "delete"}) {
        SCOPED_TRACE(entry);
        m_menu->showImageMenu(&m_element, filed, 10, 10);
        ASSERT_TRUE(button(entry)->isEnabled());
        ASSERT_TRUE(m_closer.hasCloseType());
        button(entry)->click();
        EXPECT_FALSE(m_menu->dialog()->isVisible());
        EXPECT_FALSE(m_closer.hasCloseType());
    }
}

// The entries read as words in English and in Chinese, each whole on its button.
TEST_F(ImageSelectMenuUIServiceTest, EntriesReadAsWordsInEveryLanguage)
{
    struct Case
    {
        const char* translation;
        const char* note;
        const char* copy;
        const char* remove;
    };
    const Case cases[] = {
        {":/language/language/lang_English.qm", "Note", "Copy picture", "Delete note"},
        {":/language/language/lang_Chinses.qm", "图片笔记", "复制图片", "删除笔记"},
    };
    // Registers the compiled-in translations also where the resources come from a static library that nothing
    // else in this program pulls in; the font file it may not find is of no concern here.
    static_cast<void>(AppResourceService::initResources());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.translation);
        // Each language installs its translator before the menu is built, so the entry texts are
        // taken in that language. The translator is removed before the next case.
        QTranslator translator;
        ASSERT_TRUE(translator.load(QString::fromUtf8(c.translation)));
        QCoreApplication::installTranslator(&translator);
        ImageSelectMenuUIService menu(&m_area, &m_closer, &m_parent);
        menu.showImageMenu(&m_element, nullptr, 10, 10);
        const struct
        {
            const char* name;
            const char* text;
        } entries[] = {{"note", c.note}, {"copy", c.copy}, {"delete", c.remove}};
        for (const auto& entry : entries) {
            auto* shown = menu.dialog()->findChild<QPushButton*>(QLatin1String(entry.name));
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->text(), QString::fromUtf8(entry.text));
            // Each button is at least as wide as its text advance, so no entry is cut off in
            // either language.
            EXPECT_GE(shown->width(), shown->fontMetrics().horizontalAdvance(shown->text()));
        }
        menu.hideMenu();
        QCoreApplication::removeTranslator(&translator);
    }
}

// Without a note, the note entry makes a record of type 5 with content "Image". It starts and ends
// at the element's position and carries the area's user and book. The menu stays open.
TEST_F(ImageSelectMenuUIServiceTest, ImageNoteMakesARecordOnlyWithoutANote)
{
    m_menu->showImageMenu(&m_element, nullptr, 10, 10);
    button("note")->click();
    Stress* made = m_menu->note();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->stressType, 5);
    EXPECT_EQ(made->content, "Image");
    EXPECT_EQ(made->getStartNumber(), Position(2, 3, 4).getCurrentNumber());
    EXPECT_EQ(made->endPosition.getCurrentNumber(), Position(2, 3, 4).getCurrentNumber());
    EXPECT_EQ(made->userId, "u-7");
    EXPECT_EQ(made->bookId, "book-42");
    EXPECT_TRUE(m_menu->dialog()->isVisible());

    // With a note, the entry closes the popups instead.
    Stress given;
    m_menu->showImageMenu(&m_element, &given, 10, 10);
    button("note")->click();
    EXPECT_EQ(m_menu->note(), &given);
    EXPECT_FALSE(m_menu->dialog()->isVisible());
}

} // namespace
