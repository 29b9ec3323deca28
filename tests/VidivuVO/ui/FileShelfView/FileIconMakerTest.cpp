/*
 * Checks the shelf's file icons and the maker that builds them in a thread pool. Direct renders
 * through FileShelfFileIcon and ShelfIconRecipe fix what an icon shows: which cover, whether the
 * suffix label is written on it, which badge disc and which batch-mode marks. The maker tests
 * start showings of ids with startReady, wait for buildingFinished and compare each item's
 * coverPixmap with a direct render, so both paths must agree pixel for pixel. Further cases cover
 * cancelling by a newer showing, the kept-icon capacity and a Worker that is cancelled before it
 * runs.
 */
#include "VidivuVO/ui/FileShelfView/FileIconMaker.h"

#include <memory>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "VidivuVO/ui/FileShelfView/FileShelfFileIcon.h"
#include "VidivuVO/ui/FileShelfView/Worker.h"
#include "tests/VidivuVO/ui/FileShelfView/ShelfItemsHome.h"

namespace {

// The cover's top-left corner in the icon. Subtracting it maps an icon pixel to the bare cover's
// pixel, e.g. kCoverMiddle (75, 60) reads cover pixel (67, 52).
const QPoint kCoverAt(8, 8);
// Inside the cover, clear of badge, marks and label.
const QPoint kCoverMiddle(75, 60);
// The suffix label's area: right part of the cover's bottom, above the baseline at y = 184.
const QRect kLabelArea(90, 170, 50, 15);

// Sums the absolute red, green and blue differences and ignores alpha. With the default 40, a
// difference of 40 in one channel, or one spread over all three, still counts as near.
bool near(QRgb a, QRgb b, int tolerance = 40)
{
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// How many pixels of `area` differ between the icon and the bare cover drawn at the cover's place.
int differingPixels(const QImage& icon, const QImage& cover, const QRect& area)
{
    int count = 0;
    // Both bounds are inclusive, as QRect's right and bottom are, so kLabelArea spans 50 x 15 =
    // 750 pixels, read from cover pixels (82..131, 162..176).
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!near(icon.pixel(x, y), cover.pixel(x - kCoverAt.x(), y - kCoverAt.y()), 30)) {
                ++count;
            }
        }
    }
    return count;
}

class FileIconMakerTest : public ShelfItemsHome
{
protected:
    void SetUp() override
    {
        ShelfItemsHome::SetUp();
        m_parts = ShelfIconParts::make(m_config->fontFamily());
        m_maker = std::make_unique<FileIconMaker>(&m_pool);
        m_maker->setFontFamily(m_config->fontFamily());
    }

    void TearDown() override
    {
        // The maker goes first and the pool is drained next, so no worker is still running when
        // the base fixture tears down.
        m_maker.reset();
        m_pool.waitForDone();
        ShelfItemsHome::TearDown();
    }

    // A cover picture of one colour below the storage folder; its relative path.
    QString storeCover(const QString& name, const QColor& colour) const
    {
        // 300 x 420 is not the 134 x 184 cover size, so the icon has to scale the picture. A
        // single colour keeps the middle pixel predictable after any scaling.
        QImage picture(300, 420, QImage::Format_RGB32);
        picture.fill(colour);
        const QString relative = QStringLiteral("/reader/btp/") + name;
        EXPECT_TRUE(picture.save(AppConfigService::storageLocation() + relative));
        return relative;
    }

    // Renders on the calling thread. The result is the reference that the maker's icons are
    // compared with, and ARGB32 makes pixel reads and image equality independent of the source
    // format.
    QImage iconOf(const FileEntity& item, bool batchMode = false) const
    {
        FileShelfFileIcon icon(*m_parts);
        return icon.makeIcon(ShelfIconRecipe::of(item, batchMode)).convertToFormat(QImage::Format_ARGB32);
    }

    QImage cover(const char* name) const
    {
        return m_parts->covers.value(QString::fromLatin1(name)).convertToFormat(QImage::Format_ARGB32);
    }

    // Starts a showing of `ids` and waits until its work has ended.
    void showAndWait(const QList<long long>& ids)
    {
        // The spy exists before startReady so that a quick finish is not missed. When startReady
        // starts nothing, as when every icon is kept, waiting would only time out.
        QSignalSpy finished(m_maker.get(), &FileIconMaker::buildingFinished);
        m_maker->startReady(ids);
        if (m_maker->isBuilding()) {
            ASSERT_TRUE(finished.wait(20000));
        }
    }

    // Declared before m_maker so that it is destroyed after it. TearDown also resets the maker and
    // drains the pool explicitly.
    QThreadPool m_pool;
    std::shared_ptr<const ShelfIconParts> m_parts;
    std::unique_ptr<FileIconMaker> m_maker;
};

// Each case renders one item and checks the cover's middle, whether the label area differs from
// the bare cover, and the zone below. Read together: only EPUB shows an existing cover file, a
// missing file falls back to the type cover, mind maps and fonts ignore the file, and fonts and
// other types get no label.
TEST_F(FileIconMakerTest, TheCoverAndItsLabelFollowTheFileType)
{
    const QString coverFile = storeCover(QStringLiteral("magenta.png"), QColor(Qt::magenta));
    const struct
    {
        const char* name;
        int fileType;
        QString coverPath;
        const char* expectedCover; // null: the cover file
        bool labelled;
    } kCases[] = {
        {"PDF without cover", 7, QString(), "pdf", true},
        {"PDF whose cover file is missing", 7, QStringLiteral("/reader/btp/gone.png"), "pdf", true},
        {"EPUB without cover", 5, QString(), "epub", true},
        {"EPUB with a cover file", 5, coverFile, nullptr, false},
        {"TXT", 6, QString(), "txt", true},
        {"Word document", 20, QString(), "docx", true},
        {"mind map, even with a cover file", 4, coverFile, "mind", true},
        {"font, even with a cover file", 2, coverFile, "docx", false},
        {"any other type", 3, QString(), "docx", false},
    };
    for (const auto& kind : kCases) {
        SCOPED_TRACE(kind.name);
        FileEntity* item = addItem(1, kind.fileType, 1, 1);
        item->coverPath = kind.coverPath;
        const QImage icon = iconOf(*item);
        ASSERT_EQ(icon.size(), QSize(150, 280));
        // A shown cover file is magenta both in the middle and in the label area, so no suffix is
        // written over it.
        if (kind.expectedCover == nullptr) {
            EXPECT_TRUE(near(icon.pixel(kCoverMiddle), QColor(Qt::magenta).rgb()));
            EXPECT_TRUE(near(icon.pixel(kLabelArea.center()), QColor(Qt::magenta).rgb())) << "no label";
        } else {
            const QImage expected = cover(kind.expectedCover);
            ASSERT_FALSE(expected.isNull());
            EXPECT_EQ(expected.size(), QSize(134, 184));
            EXPECT_TRUE(near(icon.pixel(kCoverMiddle), expected.pixel(kCoverMiddle - kCoverAt)));
            const int labelPixels = differingPixels(icon, expected, kLabelArea);
            if (kind.labelled) {
                // More than 10 of the 750 label pixels must change. A cover without a label must
                // match the bare cover in all of them.
                EXPECT_GT(labelPixels, 10) << "the suffix is written on the cover";
            } else {
                EXPECT_EQ(labelPixels, 0);
            }
        }
        // Below the cover the icon is transparent: the delegate writes the name there.
        EXPECT_EQ(qAlpha(icon.pixel(75, 240)), 0);
        m_items.clear();
        FileShelfItemMap.clear();
    }
}

// Reads one point of the badge disc for each combination of copies, then the delete and select
// marks on one item, in and out of batch mode. The two cloud-only rows show that more than one
// cloud copy keeps the same disc.
TEST_F(FileIconMakerTest, BadgeFollowsTheCopiesAndBatchModeAddsBothMarks)
{
    // Inside the badge's disc, clear of its glyph.
    const QPoint discLeft = kCoverAt + QPoint(6, 4);
    const struct
    {
        const char* name;
        int isDownLoad;
        int isUpLoad;
        QRgb disc; // 0: no badge
    } kCases[] = {
        {"local only: upload", 1, 0, qRgb(0x85, 0xC2, 0x53)},
        {"neither: not uploaded", 0, 0, qRgb(0x9A, 0xA0, 0xA6)},
        {"cloud only: download", 0, 1, qRgb(0x3D, 0x8F, 0xD9)},
        {"cloud only, several copies", 0, 2, qRgb(0x3D, 0x8F, 0xD9)},
        {"both: no badge", 1, 1, 0},
    };
    const QImage bare = cover("epub");
    for (const auto& copies : kCases) {
        SCOPED_TRACE(copies.name);
        FileEntity* item = addItem(1, 5, copies.isDownLoad, copies.isUpLoad);
        const QImage icon = iconOf(*item);
        if (copies.disc != 0) {
            EXPECT_TRUE(near(icon.pixel(discLeft), copies.disc)) << std::hex << icon.pixel(discLeft);
        } else {
            EXPECT_TRUE(near(icon.pixel(discLeft), bare.pixel(discLeft - kCoverAt)));
        }
        m_items.clear();
        FileShelfItemMap.clear();
    }

    FileEntity* item = addItem(2, 5, 1, 1);
    const QImage plain = iconOf(*item);
    const QImage unselected = iconOf(*item, true);
    item->selected = true;
    const QImage selected = iconOf(*item, true);
    // The delete mark at (134, 0), the select mark at (123, 173), both 16 x 16: points inside each circle, clear
    // of the cross, the tick and the cover.
    const QPoint deleteMark(134 + 8, 13);
    const QPoint selectMark(123 + 5, 173 + 5);
    // Outside batch mode, x 142 lies past the cover's right edge (8 + 134 = 142), so the pixel
    // there must be transparent margin.
    EXPECT_EQ(qAlpha(plain.pixel(deleteMark)), 0) << "outside batch mode no mark";
    EXPECT_TRUE(near(unselected.pixel(deleteMark), qRgb(0xE5, 0x53, 0x4B)));
    EXPECT_TRUE(near(selected.pixel(selectMark), qRgb(0x85, 0xC2, 0x53)));
    EXPECT_GT(qGray(unselected.pixel(selectMark)), 200) << "an empty white circle";
    // Both batch renders differ from the plain one at this point, so the select mark is drawn
    // whether or not the item is selected.
    EXPECT_NE(plain.pixel(selectMark), selected.pixel(selectMark));
    EXPECT_NE(plain.pixel(selectMark), unselected.pixel(selectMark));
}

// Six items alternate: TXT for odd ids and EPUB for even ids. A showing must emit iconReady once
// per id in display order and leave each item loaded with a pixmap equal to a direct render. The
// rest checks which later calls rebuild.
TEST_F(FileIconMakerTest, FinishedIconsReachTheirItemsOnTheInterfaceThread)
{
    for (int id = 1; id <= 6; ++id) {
        addItem(id, id % 2 == 0 ? 5 : 6, 1, 0);
    }
    QSignalSpy ready(m_maker.get(), &FileIconMaker::iconReady);
    showAndWait(shownIds());
    ASSERT_EQ(ready.size(), 6);
    for (int i = 0; i < ready.size(); ++i) {
        EXPECT_EQ(ready.at(i).at(0).toLongLong(), i + 1) << "rows in display order";
    }
    for (const auto& item : m_items) {
        SCOPED_TRACE(item->bookId);
        ASSERT_TRUE(item->coverLoaded);
        EXPECT_EQ(item->coverPixmap.toImage().convertToFormat(QImage::Format_ARGB32), iconOf(*item));
    }

    // The same showing again keeps every icon: nothing is built.
    ready.clear();
    m_maker->startReady(shownIds());
    EXPECT_FALSE(m_maker->isBuilding());
    // Batch mode changes every icon; one refreshed item is built again on its own.
    m_maker->setBatchMode(true);
    // The recipe now includes the marks, so all the same ids are rebuilt.
    showAndWait(shownIds());
    EXPECT_EQ(ready.size(), 6);
    EXPECT_EQ(m_items.front()->coverPixmap.toImage().convertToFormat(QImage::Format_ARGB32),
              iconOf(*m_items.front(), true));
    ready.clear();
    m_items.front()->selected = true;
    QSignalSpy finished(m_maker.get(), &FileIconMaker::buildingFinished);
    m_maker->refreshIcon(1);
    ASSERT_TRUE(finished.wait(20000));
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(m_items.front()->coverPixmap.toImage().convertToFormat(QImage::Format_ARGB32),
              iconOf(*m_items.front(), true));
}

// A showing of 200 items is started and, before it can end, replaced by three new items and a
// second showing. After the clear, only the new ids may reach iconReady.
TEST_F(FileIconMakerTest, ANewerShowingCancelsTheOlderAndItsItemsMayGoAtOnce)
{
    for (int id = 1; id <= 200; ++id) {
        addItem(id, 5, 1, 0);
    }
    QSignalSpy ready(m_maker.get(), &FileIconMaker::iconReady);
    QSignalSpy finished(m_maker.get(), &FileIconMaker::buildingFinished);
    m_maker->startReady(shownIds());

    // The shelf shows other items: the old ones are freed while their worker may still run. The worker only
    // has copies, so nothing touches the freed items (AddressSanitizer would tell).
    FileShelfItemMap.clear();
    m_items.clear();
    for (int id = 1001; id <= 1003; ++id) {
        addItem(id, 6, 0, 1);
    }
    ready.clear();
    m_maker->startReady(shownIds());
    // Waits through every buildingFinished until nothing builds, since the older showing's work
    // may end on its own.
    while (m_maker->isBuilding()) {
        ASSERT_TRUE(finished.wait(20000));
    }
    QList<qlonglong> built;
    for (const auto& args : ready) {
        built << args.at(0).toLongLong();
    }
    EXPECT_EQ(built, (QList<qlonglong> {1001, 1002, 1003})) << "no late icon of the older showing";
    for (const auto& item : m_items) {
        EXPECT_TRUE(item->coverLoaded);
    }
}

// With a capacity of 8 and 30 items, a showing must load exactly the first 8 rows. Later requests
// then evict.
TEST_F(FileIconMakerTest, OnlyAsManyIconsAsTheCapacityAreKept)
{
    m_maker->setIconCapacity(8);
    for (int id = 1; id <= 30; ++id) {
        addItem(id, 5, 1, 0);
    }
    showAndWait(shownIds());
    int loaded = 0;
    for (const auto& item : m_items) {
        loaded += item->coverLoaded ? 1 : 0;
    }
    EXPECT_EQ(loaded, 8) << "a showing builds the top rows up to the capacity";
    EXPECT_TRUE(m_items.at(0)->coverLoaded);
    EXPECT_FALSE(m_items.at(8)->coverLoaded);

    // Rows further down are built when they are painted; the icons built longest ago make room.
    QSignalSpy finished(m_maker.get(), &FileIconMaker::buildingFinished);
    for (int id = 21; id <= 26; ++id) {
        // Six more icons. Staying within 8 means that older icons lose their pixmap and
        // coverLoaded flag, id 1 among them.
        m_maker->requestIcon(id);
    }
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_LE(m_maker->keptIconCount(), 8);
    for (int id = 21; id <= 26; ++id) {
        EXPECT_TRUE(m_items.at(id - 1)->coverLoaded) << id;
    }
    EXPECT_FALSE(m_items.at(0)->coverLoaded) << "the oldest icon was dropped";
    EXPECT_TRUE(m_items.at(0)->coverPixmap.isNull());

    m_maker->clear();
    EXPECT_EQ(m_maker->keptIconCount(), 0);
    for (const auto& item : m_items) {
        EXPECT_FALSE(item->coverLoaded);
    }
}

// A Worker whose cancel flag is already true must emit finish once and readyOK never when it runs
// directly on the test thread.
TEST_F(FileIconMakerTest, ACancelledWorkerBuildsNothing)
{
    FileEntity* item = addItem(1);
    auto cancelled = std::make_shared<std::atomic<bool>>(true);
    // Run synchronously below, so no pool is involved. The worker takes a list of recipes, the
    // shared parts, the cancel flag and a fresh tally.
    Worker worker({ShelfIconRecipe::of(*item, false)}, m_parts, cancelled, 1, std::make_shared<Worker::Tally>());
    worker.setAutoDelete(false);
    QSignalSpy ready(&worker, &Worker::readyOK);
    QSignalSpy finished(&worker, &Worker::finish);
    worker.run();
    EXPECT_EQ(ready.size(), 0);
    EXPECT_EQ(finished.size(), 1);
}

} // namespace
