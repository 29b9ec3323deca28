// The shelf with many books: a temporary home folder is filled with N book rows of one logged-in user in one
// category (mixed file types, every tenth book with a cover picture), then the shelf page shows them in an
// offscreen window of 1200 x 768 (the shelf pane is 1040 wide beside the left pane), as the program does.
//
//   shelf_bench [--books N]... [--capacity C]
//
// --books     shelf sizes to measure, one run each in a fresh home (default 1000, 5000 and 10000)
// --capacity  icons kept at most (default: the shelf's own)
// Prints one JSON object per size:
//   load_ms              loadUserBooks: the rows read into the in-memory library
//   reset_ms             the showing: shown-item map, loader, model reset and the start of the icons
//   first_screen_ms      from the start of the showing until every item on the first screen has its icon and
//                        the window has been painted with them
//   listed_ms            load_ms + first_screen_ms: the books listed with the first screen's icons
//   eager_icons          icons built at once for the top rows, and eager_icons_ms until they are all done
//   all_icons_ms         icons of every row built as a scroll through the whole shelf asks for them
//   search_ms            a search by name ("book 0007": books 700 to 799 and 7000 to 7999), with the showing of
//                        the results
//   peak_rss_mb          the process's peak resident size; rss_after_scroll_mb the resident size after the scroll
// Exits with 1 when the first screen has no icons, a scroll leaves a row without one or the search misses.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QMutexLocker>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWidget>
#include <sys/resource.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/Library.h"
#include "VidivuVO/ui/BookShelfThemeService.h"
#include "VidivuVO/ui/FileShelfUIService.h"
#include "VidivuVO/ui/FileShelfView/FileIconMaker.h"
#include "VidivuVO/ui/FileShelfView/FileShelfFilesListView.h"
#include "VidivuVO/ui/FileShelfView/FileShelfFilesModel.h"
#include "VidivuVO/ui/FileShelfView/FileShelfItemMap.h"
#include "VidivuVO/ui/MainWindowHandler.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/User.h"

namespace {

const QString kUserId = QStringLiteral("7");
const int kCategoryId = 5;
const int kCovers = 20;
const int kFileTypes[] = {5, 6, 7, 5, 2, 4, 20, 6, 3, 5};
const char* const kSuffixes[] = {"epub", "txt", "pdf", "epub", "ttf", "mindz", "docx", "txt", "png", "epub"};

void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) { }

double peakRssMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double currentRssMb()
{
    FILE* statm = std::fopen("/proc/self/statm", "r");
    long pages = 0;
    long resident = 0;
    if (statm != nullptr) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024.0) / 1024.0;
}

// A logged-in user whose category 5 is selected; everything else does nothing.
class BenchHandler : public MainWindowHandler
{
public:
    BenchHandler() { m_themes.initPageStyles(); }
    void showHintMessage(const QString&) override { }
    User* currentUser() const override { return ::currentUser(); }
    void clearUserData() override { }
    void initUserData() override { }
    void setShelfPaintEnabled(bool) override { }
    void showLoginDialog() override { }
    void synUserHeadFinish() override { }
    QWidget* mainWindow() const override { return nullptr; }
    void showLoading() override { }
    void hideLoading() override { }
    PageStyle* currentPageStyle() const override { return m_themes.pageStyleMap().value(QStringLiteral("day")); }
    QThreadPool* threadPool() override { return &m_pool; }
    int leftPanelWidth() const override { return 160; }
    void hideMainWindow() override { }
    bool isLogin() const override { return true; }
    int selectedCategoryId() const override { return selected; }

    int selected = -2;

private:
    BookShelfThemeService m_themes;
    QThreadPool m_pool;
};

// N rows of the user in one category, every tenth with one of the cover pictures.
void fillLibrary(int books)
{
    BookDatabase database;
    database.createTable();
    const QString covers = AppConfigService::storageLocation() + QStringLiteral("/reader/btp/");
    for (int i = 0; i < kCovers; ++i) {
        QImage cover(600, 800, QImage::Format_RGB32);
        cover.fill(QColor::fromHsv(i * 360 / kCovers, 160, 200));
        cover.save(covers + QStringLiteral("cover%1.jpg").arg(i), "JPG", 85);
    }
    QList<FileEntity*> rows;
    for (int i = 0; i < books; ++i) {
        auto* book = new FileEntity;
        book->bookId = 1000 + i;
        book->times = 1000000 + i;
        book->categoryId = kCategoryId;
        book->bookName = QStringLiteral("Book %1").arg(i, 6, 10, QLatin1Char('0'));
        const int kind = i % 10;
        book->fileType = kFileTypes[kind];
        book->bookPath = QStringLiteral("/reader/bp/%1.%2").arg(i).arg(QString::fromLatin1(kSuffixes[kind]));
        book->isDownLoad = 1;
        book->isUpLoad = i % 3 == 0 ? 1 : 0;
        if (i % 10 == 0) {
            book->coverPath = QStringLiteral("/reader/btp/cover%1.jpg").arg((i / 10) % kCovers);
            book->coverStatus = 1;
        }
        rows << book;
    }
    static_cast<void>(database.saveBookListByUserId(&rows, kUserId)); // a failed row leaves the shelf shorter
    qDeleteAll(rows);
}

// The rows whose cells are inside the list's viewport now, found cell by cell as the view finds an item under
// the pointer.
QList<int> visibleRows(FileShelfFilesListView* list)
{
    QList<int> rows;
    const QRect viewport = list->viewport()->rect();
    const QSize grid = list->gridSize();
    for (int y = grid.height() / 2 - grid.height(); y < viewport.height() + grid.height(); y += grid.height() / 2) {
        for (int x = grid.width() / 2; x < viewport.width(); x += grid.width() / 2) {
            const QModelIndex index = list->indexAt(QPoint(x, y));
            if (index.isValid() && list->visualRect(index).intersects(viewport) && !rows.contains(index.row())) {
                rows << index.row();
            }
        }
    }
    return rows;
}

bool allLoaded(FileShelfFilesModel* model, const QList<int>& rows)
{
    for (int row : rows) {
        const FileEntity* item = model->index(row).data(Qt::DisplayRole).value<FileEntity*>();
        if (item == nullptr || !item->coverLoaded) {
            return false;
        }
    }
    return true;
}

// Processes events until `done` holds or 60 s have passed.
template<typename Done>
bool runUntil(Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

bool measure(int books, int capacity)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    AppConfigService config;
    config.loadSettings(74);
    fillLibrary(books);
    currentUser()->userId = kUserId;

    QElapsedTimer timer;
    timer.start();
    loadUserBooks(kUserId);
    const double loadMs = timer.nsecsElapsed() / 1e6;

    BenchHandler handler;
    QWidget window;
    window.resize(1200, 768);
    auto shelf = std::make_unique<FileShelfUIService>(&config, nullptr, &handler, &window);
    if (capacity > 0) {
        shelf->iconMaker()->setIconCapacity(capacity);
    }
    QWidget* area = shelf->createFileArea(&window);
    area->setGeometry(160, 0, 1040, 768);
    area->setFixedWidth(1040);
    shelf->layoutSearchLine();
    window.show();
    QCoreApplication::processEvents();
    FileShelfFilesListView* list = shelf->listView();
    FileShelfFilesModel* model = shelf->model();
    FileIconMaker* maker = shelf->iconMaker();

    timer.restart();
    handler.selected = kCategoryId;
    shelf->makeUserBookShelf(kCategoryId);
    const double resetMs = timer.nsecsElapsed() / 1e6;
    QList<int> firstScreen;
    const bool shown = runUntil([&] {
        firstScreen = visibleRows(list);
        return !firstScreen.isEmpty() && allLoaded(model, firstScreen);
    });
    window.grab();
    const double firstScreenMs = timer.nsecsElapsed() / 1e6;
    runUntil([&] { return !maker->isBuilding(); });
    const double eagerMs = timer.nsecsElapsed() / 1e6;
    const int eager = maker->keptIconCount();

    // A scroll through the whole shelf, a screen at a time: each screen's rows get their icons.
    timer.restart();
    bool scrolled = true;
    QScrollBar* bar = list->verticalScrollBar();
    for (int value = 0;; value += list->viewport()->height()) {
        bar->setValue(value);
        QCoreApplication::processEvents();
        list->viewport()->repaint();
        const QList<int> rows = visibleRows(list);
        scrolled = scrolled && runUntil([&] { return allLoaded(model, rows); });
        if (value >= bar->maximum()) {
            break;
        }
    }
    const double allIconsMs = timer.nsecsElapsed() / 1e6;
    const double rssAfterScroll = currentRssMb();

    timer.restart();
    shelf->seachFiles(QStringLiteral("book 0007"));
    const double searchMs = timer.nsecsElapsed() / 1e6;
    int expected = 0;
    for (int i = 0; i < books; ++i) {
        expected
            += QStringLiteral("Book %1").arg(i, 6, 10, QLatin1Char('0')).startsWith(QLatin1String("Book 0007")) ? 1 : 0;
    }
    // Without a match the shown items stay.
    const int hits = expected > 0 ? model->rowCount() : 0;

    std::printf("{\"books\":%d,\"load_ms\":%.1f,\"reset_ms\":%.1f,\"first_screen_ms\":%.1f,\"first_screen_rows\":%d,"
                "\"listed_ms\":%.1f,\"eager_icons\":%d,\"eager_icons_ms\":%.1f,\"all_icons_ms\":%.1f,"
                "\"search_ms\":%.1f,\"search_hits\":%d,\"peak_rss_mb\":%.1f,\"rss_after_scroll_mb\":%.1f}\n",
                books, loadMs, resetMs, firstScreenMs, static_cast<int>(firstScreen.size()), loadMs + firstScreenMs,
                eager, eagerMs, allIconsMs, searchMs, hits, peakRssMb(), rssAfterScroll);
    std::fflush(stdout);

    shelf->clearShelf();
    shelf.reset();
    handler.threadPool()->waitForDone();
    clearUserBooks();
    currentUser()->userId = User::NoneLoginUserId;
    if (!shown) {
        std::fprintf(stderr, "the first screen never got its icons\n");
    }
    if (!scrolled) {
        std::fprintf(stderr, "a row kept the default face during the scroll\n");
    }
    if (hits != expected) {
        std::fprintf(stderr, "the search found %d books, not %d\n", hits, expected);
    }
    return shown && scrolled && hits == expected;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    qInstallMessageHandler(dropMessages);
    AppResourceService::initResources();
    std::vector<int> sizes;
    int capacity = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--books") == 0 && i + 1 < argc) {
            sizes.push_back(std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--capacity") == 0 && i + 1 < argc) {
            capacity = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: shelf_bench [--books N]... [--capacity C]\n");
            return 2;
        }
    }
    if (sizes.empty()) {
        sizes = {1000, 5000, 10000};
    }
    bool ok = true;
    for (int books : sizes) {
        ok = measure(books, capacity) && ok;
    }
    return ok ? 0 : 1;
}
