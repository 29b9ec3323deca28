/*
 * Drives the real reading core without a window. openBook runs the facade's open on the
 * single-thread pool, and the open report queues the first parse on that same pool. The engine
 * calls finishPart and parseFinished from parse threads; finishPart creates the paragraph builder
 * once and hands page preparation to the five-thread pool. Results come back as queued calls on
 * the interface thread, where counters feed the waits. Page state changes under the facade's
 * mutex, and the finish-part records under their own mutex. closeReaderWindow must run before the
 * pools and the facade go.
 */
#include "tests/support/HeadlessReadingArea.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPainter>
#include <QRunnable>
#include <QThread>
#include <QtTest/QTest>

#include "engine/formats/client/EngineSettings.h"
#include "engine/qt/PlatformSingletons.h"
#include "qtreader/common/src/service/DataBase.h"
#include "qtreader/common/src/service/FilePathHelpers.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/PainterService.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/ReaderService.h"
#include "qtreader/src/service/text/ReaderServiceFinal.h"

namespace {

QString resourcePath(const QString& name)
{
    // LUMIVEL_SOURCE_DIR is pasted in front of the literal at build time, so resources are read
    // from the source tree.
    return QStringLiteral(LUMIVEL_SOURCE_DIR "/engine/formats/txt/resources/") + name;
}

} // namespace

// Opens the book in the engine and reads its package; reports to the interface thread.
class HeadlessReadingArea::ReaderParseInitThread : public QRunnable
{
public:
    ReaderParseInitThread(HeadlessReadingArea* area, ReaderService* facade)
        : m_area(area)
        , m_facade(facade)
    { }

    void run() override
    {
        std::string error;
        // This runs on a pool thread. The result is copied into the queued lambda, so
        // readerParseInitFinish runs on the area's thread after run() returns.
        const bool ok = m_facade->open(&error);
        HeadlessReadingArea* area = m_area;
        QMetaObject::invokeMethod(
            area, [area, ok, error]() { area->readerParseInitFinish(ok, error); }, Qt::QueuedConnection);
    }

private:
    HeadlessReadingArea* const m_area;
    ReaderService* const m_facade;
};

// One parse: clears the flags, paginates (the engine calls finishPart and parseFinished meanwhile), marks the
// task ended and reports the result code to the interface thread.
class HeadlessReadingArea::ReaderParseThread : public QRunnable
{
public:
    ReaderParseThread(HeadlessReadingArea* area, ReaderService* facade, int64_t position, std::string address,
                      int64_t ticket)
        : m_area(area)
        , m_facade(facade)
        , m_position(position < 0 ? 0 : position)
        , m_address(std::move(address))
        , m_ticket(ticket)
    { }

    void run() override
    {
        {
            // The reading core's flag is page state: it changes under the lock, like everything painting reads.
            QMutexLocker lock(&m_facade->mutex);
            m_facade->getReaderServiceFinal()->setParseFinished(false);
        }
        // These flags change outside the lock. isParseFinish goes true after startParse returns,
        // whatever code it returns.
        m_facade->isParseFinish = false;
        m_facade->isParsePartFinish = false;
        // An address takes precedence over the position; a fresh ticket from newParseTicket goes
        // with each parse.
        const int32_t code = m_address.empty() ? m_facade->startParse(m_position, m_ticket)
                                               : m_facade->startParseByFileName(m_address, m_ticket);
        m_facade->isParseFinish = true;
        HeadlessReadingArea* area = m_area;
        // The worker's thread id is captured so tests can check which thread ran the parse.
        const Qt::HANDLE thread = QThread::currentThreadId();
        QMetaObject::invokeMethod(
            area, [area, code, thread]() { area->parseTaskEnded(code, thread); }, Qt::QueuedConnection);
    }

private:
    HeadlessReadingArea* const m_area;
    ReaderService* const m_facade;
    const int64_t m_position;
    const std::string m_address;
    const int64_t m_ticket;
};

// Prepares the target page of a finished part under the facade's lock, unless a re-parse cleared the part flag
// or the book was closed meanwhile.
class HeadlessReadingArea::UpdateReaderThread : public QRunnable
{
public:
    UpdateReaderThread(HeadlessReadingArea* area, ReaderService* facade, const PageAddress& page)
        : m_area(area)
        , m_facade(facade)
        , m_page(page)
    { }

    void run() override
    {
        {
            QMutexLocker lock(&m_facade->mutex);
            // Checked under the lock: a re-parse or close between finishPart and this run skips
            // preparation and sends no page report.
            if (!m_facade->isParsePartFinish || m_facade->isOver()) {
                return;
            }
            AbstractReadPaintService* readService = m_facade->getReaderServiceFinal();
            // The page index is set and the page prepared in one lock hold, so painting never sees
            // one without the other.
            readService->setPageIndex(m_page);
            readService->preparePageByPageIndex();
        }
        HeadlessReadingArea* area = m_area;
        // Only a prepared page is reported, and waitForPages counts these reports.
        QMetaObject::invokeMethod(
            area, [area]() { area->updateReaderContent(); }, Qt::QueuedConnection);
    }

private:
    HeadlessReadingArea* const m_area;
    ReaderService* const m_facade;
    const PageAddress m_page;
};

HeadlessReadingArea::HeadlessReadingArea(const std::string& bookPath, const QString& dataFolder, int32_t pageMode,
                                         const QSize& areaSize, const QString& styleKey, const std::string& bookId)
    : RecordingReaderHandler(nullptr, styleKey)
    , m_pageMode(pageMode)
    , m_areaSize(areaSize)
{
    // What the application's start-up installs before any book opens.
    initPlatformSingletons();
    // mkpath also makes missing parent folders and succeeds when the folder already exists.
    QDir().mkpath(dataFolder);
    // The reader's tables (the highlight store's) live in the data folder.
    DataBase::setReaderDataBasePath(dataFolder + QStringLiteral("/lumivel.db"));
    // Without an id, the object's address makes one, so areas that are alive at the same time get
    // distinct ids.
    m_book.bookId = bookId.empty() ? "headless-" + std::to_string(reinterpret_cast<quintptr>(this)) : bookId;
    m_book.bookPath = bookPath;
    // The cache folder is named after the book file's base name, under the data folder, and ends
    // in "/".
    m_cacheFolder
        = dataFolder + QStringLiteral("/") + getFileBaseName(QString::fromStdString(bookPath)) + QStringLiteral("/");
    QDir().mkpath(m_cacheFolder);
    m_templatePath = resourcePath(QStringLiteral("xhtml.temp"));
    // Removed first because QFile::copy does not overwrite an existing file, so each area gets a
    // fresh copy of the stylesheet.
    QFile::remove(m_cacheFolder + QStringLiteral("Txt.css"));
    QFile::copy(resourcePath(QStringLiteral("Txt.css")), m_cacheFolder + QStringLiteral("Txt.css"));
    // The chapter words of the program's TXT configuration.
    EngineSettings::setTxtParseConfig("第", {"节", "章", "篇", "卷", "部"},
                                      {"上卷", "中卷", "下卷", "上篇", "中篇", "下篇"});

    // Settings live in an INI file in the data folder, so areas that share a folder also share
    // settings.
    m_settings = std::make_unique<QSettings>(dataFolder + QStringLiteral("/ReaderConfig.ini"), QSettings::IniFormat);
    m_config = std::make_unique<ConfigCoreService>(QStringLiteral("-1"), m_settings.get());
    // The loaded values are then overridden for this area.
    m_config->load();
    m_config->setPageNum(pageMode);
    m_config->setIsShowBookMarkHelp(false);
    // With pageMode 2 the reader area is half as wide: an 800x600 area gives 400x600.
    m_config->setReaderAreaSize(pageMode == 2 ? QSize(areaSize.width() / 2, areaSize.height()) : areaSize);
    setConfig(m_config.get());
    m_account = std::make_unique<ReaderAccountInfo>(QStringLiteral("-1"), QString(), QString());
    // poolA prepares pages, up to five at a time. poolB has one thread, so opening and parses run
    // strictly one after another.
    m_poolA.setMaxThreadCount(5);
    m_poolB.setMaxThreadCount(1);

    m_facade = std::make_unique<ReaderService>(this, &m_book, m_cacheFolder, m_templatePath, m_account.get(),
                                               m_config.get(), &m_popups, &m_poolA, false);
    // Borrowed from the facade; closeReaderWindow clears it before the facade is destroyed.
    m_readService = m_facade->getReaderServiceFinal();
    m_readService->getPageIndexRecord()->setPageMode(pageMode);
    m_facade->setCancelRequested(false);
    m_facade->setLineBreakPunctuation();
}

HeadlessReadingArea::~HeadlessReadingArea()
{
    // Closing first stops and joins the workers, which still point at this object, before any
    // member is destroyed.
    closeReaderWindow();
    // Resets the process-wide database path set in the constructor.
    DataBase::setReaderDataBasePath(QString());
}

void HeadlessReadingArea::openBook(int64_t position)
{
    if (m_facade == nullptr) {
        return;
    }
    // Kept for readerParseInitFinish, which starts the first parse from it once opening succeeds.
    m_startPosition = position;
    // This opening's outcome, not an earlier one's, ends the waits.
    m_openReported = false;
    m_opened = false;
    m_openError.clear();
    // The pool deletes the runnable after running it, as autoDelete is on by default for a
    // QRunnable.
    m_poolB.start(new ReaderParseInitThread(this, m_facade.get()));
}

void HeadlessReadingArea::readerParseInitFinish(bool ok, const std::string& error)
{
    m_openReported = true;
    m_opened = ok;
    m_openError = error;
    // A failed open stops here; waitFor then ends early because m_openReported is set and m_opened
    // is false.
    if (!ok || m_facade == nullptr) {
        return;
    }
    queueParse(m_startPosition, std::string());
}

void HeadlessReadingArea::queueParse(int64_t position, const std::string& address)
{
    if (m_facade == nullptr) {
        return;
    }
    // Counted here and matched by parseTaskEnded; waitForParseTask compares the two counts.
    ++m_parseTasksQueued;
    m_poolB.start(new ReaderParseThread(this, m_facade.get(), position, address, m_facade->newParseTicket()));
}

void HeadlessReadingArea::startChangeConfig(int64_t position)
{
    if (m_facade == nullptr) {
        return;
    }
    {
        QMutexLocker lock(&m_facade->mutex);
        // Cleared under the lock first, so painting stops drawing the old part and pending
        // UpdateReaderThread runs skip it.
        m_facade->isParsePartFinish = false;
    }
    // cancel stops the running parse, clear drops parses still queued in poolB, and only then is
    // the new parse queued. On the one-thread pool, the new parse therefore runs after the
    // cancelled one.
    m_facade->cancel();
    m_poolB.clear();
    queueParse(position, std::string());
}

void HeadlessReadingArea::startParseByFileName(const std::string& address)
{
    if (m_facade == nullptr) {
        return;
    }
    {
        QMutexLocker lock(&m_facade->mutex);
        m_facade->isParsePartFinish = false;
    }
    m_facade->cancel();
    m_poolB.clear();
    // ReaderParseThread clamps -1 to 0, but the non-empty address makes it parse by file name
    // instead.
    queueParse(-1, address);
}

void HeadlessReadingArea::finishPart(const PageAddress& page)
{
    // The test hook runs first, on the parse thread, before anything is recorded or locked.
    if (m_finishPartHook) {
        m_finishPartHook(page);
    }
    {
        // The records use their own mutex, so tests can read them without taking the facade's
        // lock.
        QMutexLocker record(&m_recordMutex);
        m_finishPartThreads.push_back(QThread::currentThreadId());
        m_finishedParts.push_back(page);
    }
    {
        QMutexLocker lock(&m_facade->mutex);
        // The paragraph builder is created on the first finished part while m_builderCreated is
        // false; later parts reuse it.
        if (!m_builderCreated) {
            m_readService->createParagraphBuilder();
            m_builderCreated = true;
            ++m_builderCreations;
        }
        // Set in the same lock hold as the builder creation, so painting never sees a finished
        // part without a builder.
        m_facade->isParsePartFinish = true;
    }
    // Preparation goes to poolA, so the parse thread continues at once.
    m_poolA.start(new UpdateReaderThread(this, m_facade.get(), page));
}

void HeadlessReadingArea::parseFinished(int32_t /*code*/)
{
    {
        QMutexLocker lock(&m_facade->mutex);
        // A parse that ended before any part finished, with no builder yet, leaves m_bookParsed
        // false.
        if (!m_builderCreated) {
            return;
        }
        m_readService->setParseFinished(true);
    }
    // m_bookParsed is written only on the interface thread, where waitForBookParsed reads it.
    QMetaObject::invokeMethod(
        this, [this]() { m_bookParsed = true; }, Qt::QueuedConnection);
}

void HeadlessReadingArea::updateReaderContent()
{
    ++m_pagesReported;
}

// Runs on the interface thread through the queued call; the codes collect in the order the parses
// ended.
void HeadlessReadingArea::parseTaskEnded(int32_t code, Qt::HANDLE thread)
{
    ++m_parseTasksEnded;
    m_parseCodes.push_back(code);
    m_lastParseThread = thread;
}

void HeadlessReadingArea::entryPageByPageIndex(int32_t pageNumber)
{
    // The base class records the request first. The page then turns under the lock, and the area
    // repaints only when the core found the page.
    RecordingReaderHandler::entryPageByPageIndex(pageNumber);
    bool found = false;
    {
        QMutexLocker lock(&m_facade->mutex);
        found = m_readService->entryPageByPageIndex(pageNumber);
    }
    if (found) {
        repaintReader();
    }
}

bool HeadlessReadingArea::waitForOpening(int32_t timeoutMs)
{
    // qWaitFor processes events while it waits, and that is what delivers the queued reports.
    return QTest::qWaitFor([this]() { return m_openReported; }, timeoutMs);
}

bool HeadlessReadingArea::waitFor(const std::function<bool()>& done, int32_t timeoutMs)
{
    // A book that did not open never parses: the wait ends there, and the caller shows openError().
    static_cast<void>(QTest::qWaitFor([this, &done]() { return done() || (m_openReported && !m_opened); }, timeoutMs));
    // The result is the condition itself, so a failed opening or a timeout gives false unless
    // `done` already holds.
    return done();
}

bool HeadlessReadingArea::waitForPages(int32_t count, int32_t timeoutMs)
{
    return waitFor([this, count]() { return m_pagesReported >= count; }, timeoutMs);
}

bool HeadlessReadingArea::waitForParseTask(int32_t timeoutMs)
{
    // Requires at least one queued parse, since with none queued 0 >= 0 would report success at
    // once.
    return waitFor([this]() { return m_parseTasksQueued > 0 && m_parseTasksEnded >= m_parseTasksQueued; }, timeoutMs);
}

bool HeadlessReadingArea::waitForBookParsed(int32_t timeoutMs)
{
    return waitFor([this]() { return m_bookParsed; }, timeoutMs);
}

QImage HeadlessReadingArea::paint()
{
    // The image starts uninitialised; paintWith draws a rectangle over the whole area before the
    // page.
    QImage image(m_areaSize, QImage::Format_ARGB32);
    QPainter painter(&image);
    PainterService adapter(&painter);
    paintWith(&adapter);
    // The painter must end before the image is returned.
    painter.end();
    return image;
}

void HeadlessReadingArea::paintWith(PainterService* painter)
{
    const PageStyle* theme = pageStyle();
    if (m_facade == nullptr) {
        return;
    }
    // Everything below runs under the facade's lock, so no worker changes the page mid-paint.
    QMutexLocker lock(&m_facade->mutex);
    painter->setPenColor(QColor(Qt::transparent));
    painter->setBrushColor(QColor(theme != nullptr ? theme->splitterColor : QString()));
    painter->drawRect(0, 0, m_areaSize.width(), m_areaSize.height());
    // Until a part has finished, only the background is drawn.
    if (!m_facade->isParsePartFinish) {
        return;
    }
    m_readService->paintPage(painter, m_pageMode);
}

void HeadlessReadingArea::closeReaderWindow()
{
    if (m_facade == nullptr) {
        return;
    }
    // The test hook runs while the facade is still open.
    if (m_closeHook) {
        m_closeHook();
    }
    // Close first, then drop queued tasks, then wait for both pools, so no worker still uses the
    // facade when it is destroyed.
    m_facade->close();
    m_poolB.clear();
    m_poolB.waitForDone();
    m_poolA.waitForDone();
    // The borrowed pointer is cleared before its owner is destroyed.
    m_readService = nullptr;
    m_facade.reset();
    // The store's own records went with the reading core; what is left was made for the menu, which owns it.
    for (const QPointer<Stress>& record : shownRecords) {
        // QPointer yields null for records already deleted, and deleting null does nothing.
        delete record.data();
    }
    shownRecords.clear();
}

std::vector<Qt::HANDLE> HeadlessReadingArea::finishPartThreads() const
{
    QMutexLocker record(&m_recordMutex);
    return m_finishPartThreads;
}

std::vector<PageAddress> HeadlessReadingArea::finishedParts() const
{
    QMutexLocker record(&m_recordMutex);
    return m_finishedParts;
}

Qt::HANDLE HeadlessReadingArea::lastParseThread() const
{
    // Written only by parseTaskEnded on the interface thread, so read it on that thread.
    return m_lastParseThread;
}
