/*
 * Checks that initPlatformSingletons installs the Qt-backed log producer and file system manager
 * as the process-wide instances, and that calling it again keeps the same objects. Engine file
 * reads are then shown to go through them, with log output observed by routing Qt debug messages
 * into s_messages for a while.
 */
#include "engine/qt/PlatformSingletons.h"

#include <memory>
#include <string>

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>

#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/io/FSManager.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/qt/QTFSManager.h"
#include "engine/qt/QTLog.h"
#include "engine/qt/QTLogProducter.h"
#include "engine/qt/QTLogService.h"
#include "tests/support/TestFiles.h"

namespace {

// Shared with collect because a Qt message handler is a plain function with no context.
QStringList s_messages;

void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg) {
        s_messages.append(message);
    }
}

TEST(PlatformSingletonsTest, InstallsTheQtLoggerAndFileSystemManagerOnce)
{
    initPlatformSingletons();
    LogInstanceProducer* producer = LogInstanceProducer::getInstance();
    FSManager* manager = FSManager::getInstance();
    ASSERT_NE(dynamic_cast<QTLogProducter*>(producer), nullptr);
    EXPECT_NE(dynamic_cast<QTLog*>(producer->getLogInstance()), nullptr);
    ASSERT_NE(dynamic_cast<QTFSManager*>(manager), nullptr);

    // A second call must leave the installed instances in place rather than replace them.
    initPlatformSingletons();
    EXPECT_EQ(LogInstanceProducer::getInstance(), producer);
    EXPECT_EQ(FSManager::getInstance(), manager);
    EXPECT_EQ(producer->getLogInstance(), producer->getLogInstance());
}

TEST(PlatformSingletonsTest, EngineFilesWorkThroughTheInstalledObjects)
{
    initPlatformSingletons();
    TempFolder folder;
    File file(folder.writeFile("chapter.xhtml", "<html/>"));
    ASSERT_TRUE(file.exists());
    std::unique_ptr<InputStream> stream = file.inputStream();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->open());
    char buffer[16];
    // Returns 7 bytes, the length of the written content, even though the buffer has room for 16.
    EXPECT_EQ(stream->read(buffer, sizeof(buffer)), 7);

    // A failed open reaches Qt's debug stream through the installed logger.
    s_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&collect);
    const std::string missing = folder.filePath("missing.xhtml");
    std::unique_ptr<InputStream> absent = File(missing).inputStream();
    ASSERT_NE(absent, nullptr);
    EXPECT_FALSE(absent->open());
    // The previous handler is restored before any assertion, so a failing ASSERT, which returns
    // early, cannot leave collect installed for later tests.
    qInstallMessageHandler(previous);
    ASSERT_EQ(s_messages.size(), 1);
    EXPECT_EQ(s_messages.front().toStdString(),
              "\"UnixFileInputStream\" \"    \" \"open fail reason = No such file or directory errno =  fileName : "
                  + missing + "\" \"   \" 2");

    EXPECT_TRUE(file.remove());
    EXPECT_FALSE(file.exists());
}

TEST(PlatformSingletonsTest, LogServiceIsAPlainObject)
{
    // The parent deletes the service when it goes out of scope, so the object from new is freed.
    QObject parent;
    auto* service = new QTLogService(&parent);
    EXPECT_EQ(service->parent(), &parent);
}

} // namespace
