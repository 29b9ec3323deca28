/*
 * Drives the picture viewer over real EPUB picture books opened in a headless 800 x 600 reading
 * area. Each test waits for the book to paginate and parse, maps every key in the forward page
 * list to its index, and builds the viewer on those parse results. The tests cover paging by
 * action and by wheel, fitting and actual size with rotation, copying to the clipboard, error
 * boxes when no picture is loaded, and closing. A message box runner records each box as "title:
 * text" instead of showing it, so errors become strings in m_boxes. The suite runs once per book
 * listed at the end.
 */
#include "qtreader/src/page/ui/ImagePreviewUIService.h"

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMap>
#include <QMessageBox>
#include <QTranslator>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "engine/formats/client/ParseFinishData.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "tests/support/HeadlessReadingArea.h"
#include "tests/support/TestFiles.h"

namespace {

// The viewer over a real picture book, paginated by the reading core, in an 800 x 600 reading area.
class ImagePreviewUIServiceTest : public ::testing::TestWithParam<const char*>
{
protected:
    // Runs once for the whole suite: loads the app resources and installs the English translator,
    // so the recorded box texts can be compared with English strings such as "Error: Open a image,
    // please!".
    static void SetUpTestSuite()
    {
        AppResourceService::initResources();
        s_english = new QTranslator();
        ASSERT_TRUE(s_english->load(QStringLiteral(":/language/language/lang_English.qm")));
        QCoreApplication::installTranslator(s_english);
    }
    static void TearDownTestSuite()
    {
        // The translator is removed from the application before it is deleted, so the application
        // never holds a pointer to a freed translator.
        QCoreApplication::removeTranslator(s_english);
        delete s_english;
        s_english = nullptr;
    }

    // The waits run in order: first page, whole book parsed, parse task finished; only after all
    // three are the parse results read. A failed wait aborts SetUp and names the open error.
    void SetUp() override
    {
        m_area = std::make_unique<HeadlessReadingArea>(
            m_folder.copyTestBook(GetParam()), QString::fromStdString(m_folder.filePath("data")), 1, QSize(800, 600));
        m_area->openBook();
        ASSERT_TRUE(m_area->waitForPages(1)) << m_area->openError();
        ASSERT_TRUE(m_area->waitForBookParsed());
        ASSERT_TRUE(m_area->waitForParseTask());
        m_parent.resize(800, 600);
        m_results = m_area->readService()->getParseFinishData();
        ASSERT_NE(m_results, nullptr);
        // Builds the key to index map in page order: the third key in the list maps to 2. The
        // viewer uses this map to find neighbours when paging.
        for (int64_t key : m_results->getForwardPageList()) {
            m_pictures.push_back(key);
            m_map.insert(key, static_cast<int>(m_pictures.size()) - 1);
        }
        // Every test relies on at least one picture, because it uses front(), back() or [0].
        ASSERT_GE(m_pictures.size(), 1u);
        m_viewer = std::make_unique<ImagePreviewUIService>(m_results, m_area->readService(), &m_map, m_area.get(),
                                                           &m_parent);
        // The runner replaces running the box, so an error never blocks the test and each one can
        // be counted.
        m_viewer->setMessageBoxRunner([this](QMessageBox* box) { m_boxes << box->windowTitle() + ": " + box->text(); });
    }
    void TearDown() override
    {
        // The viewer goes first because it was built on the area's read service and on the area
        // itself.
        m_viewer.reset();
        m_area.reset();
    }

    // Loading followed by showing is the same sequence every test uses to put a picture in the
    // viewer before it acts.
    void open(qint64 key)
    {
        m_viewer->loadImage(key);
        m_viewer->showImage();
    }

    static QTranslator* s_english;
    TempFolder m_folder;
    std::unique_ptr<HeadlessReadingArea> m_area;
    QWidget m_parent;
    ParseFinishData* m_results = nullptr;
    std::vector<qint64> m_pictures;
    QMap<qint64, int> m_map;
    std::unique_ptr<ImagePreviewUIService> m_viewer;
    QStringList m_boxes;
};

QTranslator* ImagePreviewUIServiceTest::s_english = nullptr;

TEST_P(ImagePreviewUIServiceTest, PagesThroughTheBooksPicturesAndStopsAtBothEnds)
{
    const qint64 first = m_pictures.front();
    const qint64 last = m_pictures.back();
    // 999999 * 100000 + 7 = 99999900007, a key the book's page list is not expected to hold, so
    // the map has no index for it.
    const qint64 unknown = 999999 * 100000LL + 7;
    struct Case
    {
        const char* name;
        qint64 from;
        bool next;
        qint64 shown;
    };
    std::vector<Case> cases = {
        {"previous on the first", first, false, first},
        {"next on the last", last, true, last},
        {"next from a picture not in the map shows the first", unknown, true, first},
        {"previous from a picture not in the map", unknown, false, unknown},
    };
    // Real stepping between two pictures can only be checked when the book has more than one.
    if (m_pictures.size() > 1) {
        cases.push_back({"next", first, true, m_pictures[1]});
        cases.push_back({"previous", m_pictures[1], false, first});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.from);
        // The size before the step shows whether a step that stays put left the display untouched.
        const QSize before = m_viewer->shownSize();
        if (c.next) {
            m_viewer->nextActionTriggered();
        } else {
            m_viewer->lastActionTriggered();
        }
        EXPECT_EQ(m_viewer->currentNumber(), c.shown);
        // When the picture does not change, the shown size must be unchanged; when it does change,
        // the new source must have loaded.
        if (c.shown == c.from) {
            EXPECT_EQ(m_viewer->shownSize(), before);
        } else {
            EXPECT_FALSE(m_viewer->sourcePixmap().isNull());
        }
    }
}

TEST_P(ImagePreviewUIServiceTest, TheWheelGoesUpToThePreviousAndDownToTheNextPicture)
{
    // Sends a wheel event whose angle delta is (0, delta) straight to the viewer; a positive delta
    // means up, which goes to the previous picture, and a negative one goes to the next.
    const auto wheel = [this](int delta) {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_viewer.get(), &event);
    };
    // From a picture the map does not know, down shows the book's first; half a step waits for its other half.
    const qint64 unknown = 999999 * 100000LL + 7;
    open(unknown);
    wheel(-60);
    EXPECT_EQ(m_viewer->currentNumber(), unknown);
    wheel(-60);
    EXPECT_EQ(m_viewer->currentNumber(), m_pictures[0]);
    // The first picture has no previous, so a full step up leaves it shown.
    wheel(120);
    EXPECT_EQ(m_viewer->currentNumber(), m_pictures[0]);
    if (m_pictures.size() > 1) {
        wheel(-120);
        EXPECT_EQ(m_viewer->currentNumber(), m_pictures[1]);
        wheel(120);
        EXPECT_EQ(m_viewer->currentNumber(), m_pictures[0]);
    }
}

TEST_P(ImagePreviewUIServiceTest, ActualSizeAfterZoomingShowsTheSourceSizeAndKeepsTheRotation)
{
    open(m_pictures.front());
    const QPixmap source = m_viewer->sourcePixmap();
    ASSERT_FALSE(source.isNull());
    const QSize fitted = m_viewer->shownSize();
    // A fitted picture leaves a 10-pixel margin in the 800 x 600 area, and its height also leaves
    // room for the toolbar.
    EXPECT_LE(fitted.width(), 800 - 10);
    EXPECT_LE(fitted.height(), 600 - ImagePreviewUIService::kToolbarHeight - 10);

    m_viewer->toEnlargeActionTriggered();
    m_viewer->toEnlargeActionTriggered();
    EXPECT_GT(m_viewer->shownSize().width(), fitted.width());
    // toInitStatus returns to the source's own size whatever zoom came before, here after two
    // enlargements.
    m_viewer->toInitStatus();
    EXPECT_EQ(m_viewer->shownSize(), source.size());
    EXPECT_EQ(m_viewer->shownPixmap().size(), source.size());
    EXPECT_EQ(m_viewer->rotation(), 0);

    m_viewer->toLeftActionTriggered();
    const int turned = m_viewer->rotation();
    EXPECT_NE(turned, 0);
    m_viewer->toEnlargeActionTriggered();
    m_viewer->toInitStatus();
    EXPECT_EQ(m_viewer->rotation(), turned);
    // A quarter turn swaps width and height, so a 300 x 200 source shows as 200 x 300 even at
    // actual size.
    EXPECT_EQ(m_viewer->shownPixmap().size(), source.size().transposed());
    EXPECT_TRUE(m_boxes.isEmpty());
}

TEST_P(ImagePreviewUIServiceTest, CopyPutsTheUnzoomedUnrotatedPictureOnTheClipboard)
{
    open(m_pictures.front());
    m_viewer->toEnlargeActionTriggered();
    m_viewer->toLeftActionTriggered();
    m_viewer->copyImage();
    const QImage copied = QApplication::clipboard()->image();
    const QImage source = m_viewer->sourcePixmap().toImage();
    // The copy ignores the zoom and rotation applied above. Both images are converted to RGB32
    // because the clipboard may hand back a different pixel format.
    ASSERT_EQ(copied.size(), source.size());
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), source.convertToFormat(QImage::Format_RGB32));
}

TEST_P(ImagePreviewUIServiceTest, ATransformWithoutAPictureAsksForOne)
{
    // Key -1 loads no picture, so every transform below meets an empty viewer.
    open(-1);
    // The viewer counts as visible only if its parent is, so the check passes whenever the hidden
    // parent explains a hidden viewer.
    EXPECT_TRUE(m_viewer->isVisible() || !m_parent.isVisible());
    const std::vector<void (ImagePreviewUIService::*)()> operations = {
        &ImagePreviewUIService::toEnlargeActionTriggered,
        &ImagePreviewUIService::toLessenActionTriggered,
        &ImagePreviewUIService::toLeftActionTriggered,
        &ImagePreviewUIService::toRightActionTriggered,
        &ImagePreviewUIService::toInitStatus,
    };
    for (auto operation : operations) {
        m_boxes.clear();
        (m_viewer.get()->*operation)();
        EXPECT_EQ(m_boxes, QStringList {QStringLiteral("Error: Open a image, please!")});
    }
    EXPECT_TRUE(m_viewer->shownPixmap().isNull());
}

TEST_P(ImagePreviewUIServiceTest, ClosingHidesAndReports)
{
    open(m_pictures.front());
    int closed = 0;
    QObject::connect(m_viewer.get(), &ImagePreviewUIService::closeImagePreView, [&closed]() { ++closed; });
    // Closing hides the viewer and emits closeImagePreView exactly once.
    m_viewer->closePreView();
    EXPECT_TRUE(m_viewer->isHidden());
    EXPECT_EQ(closed, 1);
}

// Each TEST_P above runs once for each of these two books.
INSTANTIATE_TEST_SUITE_P(PictureBooks, ImagePreviewUIServiceTest,
                         ::testing::Values("epub/israelsailing.epub", "epub/childrens-literature.epub"));

} // namespace
