// Page turns in the reader window, from the key press to the painted page: a book opens in a reader window
// offscreen (one page, then two pages), and every turn is a Right key delivered to the reading area followed by
// its paint. Prints one JSON object per page mode with the median and 95th percentile in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QTimer>

#include "engine/qt/PlatformSingletons.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/ThemeService.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/src/page/ReaderWidget.h"
#include "qtreader/src/page/ReaderWindow.h"
#include "qtreader/src/page/widget/ReaderWindowHandler.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/ReaderService.h"
#include "qtreader/src/service/text/ReaderServiceFinal.h"

namespace {

using Clock = std::chrono::steady_clock;

// Stands in for the application around the window: a default-constructed user, null for the
// configuration, page style and recent list, position 0 for every book, and saves that do nothing.
class BenchHandler : public ReaderWindowHandler
{
public:
    // The const_cast is needed because the override is const but hands out a mutable pointer to
    // the member.
    User* currentUser() const override { return const_cast<User*>(&user); }
    AppConfigService* appConfig() const override { return nullptr; }
    PageStyle* currentPageStyle() const override { return nullptr; }
    qint64 readPosition(qint64) const override { return 0; }
    qint64 localReadPosition(qint64) const override { return 0; }
    void saveReadPosition(qint64, qint64) override { }
    void saveLocalReadPosition(qint64, qint64) override { }
    QList<FileEntity*>* recentReadList() override { return nullptr; }

    User user;
};

// Installed as the Qt message handler in main, so Qt and reader messages stay out of the timed
// runs and the printed JSON.
void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) { }

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    // Rounds to the nearest rank: for 100 samples and p 0.95, 0.95 * 99 + 0.5 = 94.55 truncates to
    // 94, the 95th smallest. The vector is taken by value, so sorting leaves the caller's copy
    // alone, and an empty one gives 0.0.
    const auto index = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// Opens the book in a fresh window with `pageMode` and times `turns` page turns; false when the book did not open.
bool runMode(const QString& book, int pageMode, int turns, const QSize& size)
{
    // The window keeps pointers to these locals, so it has to be gone before they leave scope.
    BenchHandler handler;
    AppConfigService appConfig;
    auto* window = new ReaderWindow(&handler, &appConfig, nullptr);
    window->setMessageShower([](const QString&) {});
    window->configCoreService()->setPageNum(pageMode);
    window->initTabWidget();
    window->resize(size);
    window->show();

    FileEntity file;
    file.bookId = 1;
    file.fileType = 5;
    file.bookName = QStringLiteral("bench");
    // Only the file name is given; main has already copied the book into the storage folder it
    // configured.
    file.bookPath = QFileInfo(book).fileName();
    window->openBook(&file);
    auto* area = window->currentTab() != nullptr ? dynamic_cast<ReaderWidget*>(window->currentTab()->area) : nullptr;
    if (area == nullptr) {
        std::fprintf(stderr, "no reading area\n");
        return false;
    }
    {
        // Waits for the area's finish signal, or 300000 ms at most; the timer is tied to the loop,
        // so it cannot quit a loop that no longer exists.
        QEventLoop loop;
        QObject::connect(area, &ReaderWidget::finish, &loop, &QEventLoop::quit);
        QTimer::singleShot(300000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!area->isBookParseFinished()) {
        std::fprintf(stderr, "the book was not laid out\n");
        return false;
    }
    // Page turns are taken only once the first spread's preparation has handed the pointer and keys back.
    {
        // Polls in 10 ms event slices under the same limit; an expired deadline falls through to
        // the turns without failing.
        QDeadlineTimer deadline(300000);
        while (!area->isInteractionOn() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }
    // repaint paints at once rather than scheduling, so the first spread is drawn before the probe
    // turn.
    area->repaint();

    // The reading core's own page turn; where it does not turn yet, the page preparation the reading core offers.
    const char* turner = "core";
    // One untimed probe turn: when the Right key leaves the read position unchanged, the keys are
    // rerouted to the prepare calls under the facade's mutex, and turner records which path the
    // timings measure.
    QKeyEvent probe(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    const qint64 start = area->getCurrentReadPosition();
    QApplication::sendEvent(area, &probe);
    area->repaint();
    if (area->getCurrentReadPosition() == start) {
        turner = "prepare";
        ReaderService* facade = area->readerService();
        area->shortKeyService()->setPageTurner(
            [facade]() {
                QMutexLocker lock(&facade->mutex);
                facade->getReaderServiceFinal()->nextPageAndPrepare();
            },
            [facade]() {
                QMutexLocker lock(&facade->mutex);
                facade->getReaderServiceFinal()->previousPageAndPrepare();
            });
    }

    std::vector<double> times;
    int moved = 0;
    for (int i = 0; i < turns; ++i) {
        const qint64 before = area->getCurrentReadPosition();
        const Clock::time_point t0 = Clock::now();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        // Each sample spans the key handling plus a synchronous repaint; moved counts turns whose
        // read position changed.
        QApplication::sendEvent(area, &key);
        area->repaint();
        const Clock::time_point t1 = Clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        moved += area->getCurrentReadPosition() != before ? 1 : 0;
    }
    std::printf("{\"book\": \"%s\", \"pageMode\": %d, \"turns\": %d, \"moved\": %d, \"turner\": \"%s\", "
                "\"median_ms\": %.3f, \"p95_ms\": %.3f}\n",
                QFileInfo(book).fileName().toUtf8().constData(), pageMode, turns, moved, turner, percentile(times, 0.5),
                percentile(times, 0.95));
    // Clearing WA_DeleteOnClose keeps close from scheduling its own deletion, so the explicit
    // delete below is the only one.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->close();
    delete window;
    // A mode in which no turn moved counts as failed.
    return moved > 0;
}

} // namespace

int main(int argc, char** argv)
{
    int turns = 100;
    QSize size(1400, 900);
    std::string book;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // atoi gives 0 for text that is not a number, so a bad --turns fails the check below; any
        // other argument, unknown options included, becomes the book, the last one winning.
        if (arg == "--turns" && i + 1 < argc) {
            turns = std::atoi(argv[++i]);
        } else if (arg == "--width" && i + 1 < argc) {
            size.setWidth(std::atoi(argv[++i]));
        } else if (arg == "--height" && i + 1 < argc) {
            size.setHeight(std::atoi(argv[++i]));
        } else {
            book = arg;
        }
    }
    if (book.empty() || turns < 1) {
        std::fprintf(stderr, "usage: reader_window_bench [--turns N] [--width W] [--height H] BOOK\n");
        return 2;
    }
    // Everything the window stores goes to a temporary home.
    QTemporaryDir home;
    // Set before the QApplication exists; the temporary directory is removed when home leaves
    // scope at the end of main.
    qputenv("HOME", home.path().toUtf8());
    // The offscreen platform is used only when the caller chose none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    qInstallMessageHandler(dropMessages);
    initPlatformSingletons();
    ThemeService().initPageStyles();

    const QString storage = home.path() + QStringLiteral("/storage");
    QDir().mkpath(storage);
    {
        AppConfigService config;
        if (!config.setStorageLocation(storage)) {
            return 1;
        }
    }
    const QString copy = storage + QStringLiteral("/") + QFileInfo(QString::fromStdString(book)).fileName();
    if (!QFile::copy(QString::fromStdString(book), copy)) {
        std::fprintf(stderr, "cannot copy %s\n", book.c_str());
        return 1;
    }
    bool ok = true;
    // One-page mode runs first, then two pages, each in a fresh window; runMode is called before
    // ok is tested, so the second mode runs even after the first failed, and either failure makes
    // the exit code 1.
    for (int mode : {1, 2}) {
        ok = runMode(copy, mode, turns, size) && ok;
    }
    return ok ? 0 : 1;
}
