// Pushes COUNT marks of user 7 in book 42 (start numbers 100, 200, ..., whose rows the caller has written, not
// pushed yet) to the note service in one list push, and quits the application 50 ms later, as a user quitting in
// the middle of the push:
//
//   StressPushQuitChild DATABASE NOTE_BASE_URL COUNT
//
// The note service's application id and key and the user's session token come in the environment
// (LUMIVEL_NOTE_APP_ID, LUMIVEL_NOTE_APP_KEY, LUMIVEL_NOTE_TOKEN), never on the command line. Prints "quitting" when
// it quits; its exit code is then 0.
#include <cstdio>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QList>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/DataBase.h"
#include "qtreader/src/service/bookservice/StressBatchSaveService.h"
#include "qtreader/src/service/text/ReaderAccountInfo.h"
#include "qtreader/src/service/text/Stress.h"

namespace {

constexpr int kQuitAfterMs = 50;

std::unique_ptr<Stress> mark(int64_t start)
{
    auto stress = std::make_unique<Stress>();
    stress->userId = "7";
    stress->bookId = "42";
    stress->setStartNumber(start);
    stress->setEndNumber(start + 3);
    stress->stressType = 3;
    stress->content = "text";
    stress->commentcontent = "unsent";
    stress->times = 1000 + start;
    stress->upload = 0;
    return stress;
}

} // namespace

int main(int argc, char** argv)
{
    // The marks and the list outlive the application object: its destruction waits for the push's last request.
    std::vector<std::unique_ptr<Stress>> marks;
    QList<QPointer<Stress>> list;
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    if (argc != 4) {
        std::fprintf(stderr, "usage: StressPushQuitChild DATABASE NOTE_BASE_URL COUNT\n");
        return 2;
    }
    DataBase::setReaderDataBasePath(QString::fromLocal8Bit(argv[1]));
    WebServiceConfig::setNoteService(QString::fromLocal8Bit(argv[2]), qEnvironmentVariable("LUMIVEL_NOTE_APP_ID"),
                                     qEnvironmentVariable("LUMIVEL_NOTE_APP_KEY"));
    ReaderAccountInfo account(QStringLiteral("7"), qEnvironmentVariable("LUMIVEL_NOTE_APP_ID"),
                              qEnvironmentVariable("LUMIVEL_NOTE_APP_KEY"));
    account.token = qEnvironmentVariable("LUMIVEL_NOTE_TOKEN");

    const int count = QByteArray(argv[3]).toInt();
    for (int i = 1; i <= count; ++i) {
        marks.push_back(mark(100 * i));
        list.append(QPointer<Stress>(marks.back().get()));
    }

    auto* push = new StressBatchSaveService(QStringLiteral("42"), &list, account);
    push->save();
    QTimer::singleShot(kQuitAfterMs, &app, [&app] {
        std::printf("quitting\n");
        std::fflush(stdout);
        app.quit();
    });
    return QCoreApplication::exec();
}
