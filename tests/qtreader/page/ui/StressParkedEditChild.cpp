// The session of a book that is killed while a list push runs: it holds the underline of user 7 in book 42 at START
// with the note "v1" (a row not pushed yet), pushes the book's rows not pushed as the opening does after its fetch,
// and, on each line "edit" on standard input, changes the note to "v2" through the mark actions and writes
// "edited" to standard output once they have returned:
//
//   StressParkedEditChild DATABASE NOTE_BASE_URL FOLDER START
//
// The note service's application id and key and the user's session token come in the environment
// (LUMIVEL_NOTE_APP_ID, LUMIVEL_NOTE_APP_KEY, LUMIVEL_NOTE_TOKEN), never on the command line. It runs until it is
// killed.
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QLoggingCategory>
#include <QMutex>
#include <QPointer>
#include <QSettings>
#include <QSocketNotifier>

#include "engine/foundation/text/BookInfo.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/DataBase.h"
#include "qtreader/src/page/ui/StressUIService.h"
#include "qtreader/src/service/bookservice/StressDBService.h"
#include "qtreader/src/service/bookservice/StressServiceImpl.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/ReaderAccountInfo.h"
#include "tests/qtreader/service/bookservice/StoreReadService.h"
#include "tests/support/RecordingReaderHandler.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    if (argc != 5) {
        std::fprintf(stderr, "usage: StressParkedEditChild DATABASE NOTE_BASE_URL FOLDER START\n");
        return 2;
    }
    DataBase::setReaderDataBasePath(QString::fromLocal8Bit(argv[1]));
    const QString appId = qEnvironmentVariable("LUMIVEL_NOTE_APP_ID");
    const QString appKey = qEnvironmentVariable("LUMIVEL_NOTE_APP_KEY");
    WebServiceConfig::setNoteService(QString::fromLocal8Bit(argv[2]), appId, appKey);
    ReaderAccountInfo account(QStringLiteral("7"), appId, appKey);
    account.token = qEnvironmentVariable("LUMIVEL_NOTE_TOKEN");
    const std::string folder(argv[3]);
    const int64_t start = QByteArray(argv[4]).toLongLong();

    BookInfo book;
    book.bookId = "42";
    StoreReadService reading(folder);
    StressServiceImpl store(&book, reading.getReaderAccountInfo(), &reading);
    QMutex pageMutex;
    store.setPageMutex(&pageMutex);
    QSettings settings(QString::fromStdString(folder + "/ChildConfig.ini"), QSettings::IniFormat);
    ConfigCoreService config(QStringLiteral("7"), &settings);
    config.load();
    RecordingReaderHandler handler(&config);
    StressUIService marks(QStringLiteral("42"), &account, &store, &config, &handler, nullptr);

    auto made = std::make_unique<Stress>();
    made->userId = "7";
    made->bookId = "42";
    made->setStartNumber(start);
    made->setEndNumber(start + 3);
    made->stressType = 2;
    made->content = "text";
    made->commentcontent = "v1";
    made->catalogId = 2;
    made->times = 1000;
    const QPointer<Stress> mark(made.release());
    marks.addStressToMemory(mark);
    if (!StressDBService().saveOrUpdateStress(*mark)) {
        std::fprintf(stderr, "StressParkedEditChild: cannot write the row\n");
        return 3;
    }
    StressUIService::pushRowsNotPushed(QStringLiteral("42"), account);

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[64];
        if (std::fgets(line, sizeof line, stdin) == nullptr) {
            input.setEnabled(false);
            return;
        }
        mark->commentcontent = "v2";
        marks.updateStress(mark, nullptr, nullptr);
        std::printf("edited\n");
        std::fflush(stdout);
    });
    return QApplication::exec();
}
