// A test program that stands in for the application in the crash tests. It installs the crash handler as
// main() does; with "--crash-now" it crashes. With the notice-mode argument it shows the crash notice, writes the
// texts of the dialog to the file named by LUMIVEL_NOTICE_RECORD and closes it; when LUMIVEL_NOTICE_CRASHES is
// set, the notice process crashes instead, once its application object exists.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "qtreader/common/src/ui/CrashUIService.h"

namespace {

void recordNotice()
{
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) {
        QTimer::singleShot(10, qApp, recordNotice);
        return;
    }
    auto* title = dialog->findChild<QLabel*>(QStringLiteral("crashTitle"));
    auto* message = dialog->findChild<QLabel*>(QStringLiteral("crashMessage"));
    auto* close = dialog->findChild<QPushButton*>(QStringLiteral("crashCloseButton"));
    const QString text = (title != nullptr ? title->text() : QString()) + QLatin1Char('|')
        + (message != nullptr ? message->text() : QString()) + QLatin1Char('|')
        + (close != nullptr ? close->text() : QString()) + QLatin1Char('\n');
    // Written to a temporary name and renamed, so the test never reads half a record.
    const QString path = qEnvironmentVariable("LUMIVEL_NOTICE_RECORD");
    QFile file(path + QStringLiteral(".part"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
        file.close();
        QFile::rename(path + QStringLiteral(".part"), path);
    }
    if (close != nullptr) {
        close->click();
    }
}

// A store to the unmapped address 0x10 (SIGSEGV with that fault address), read through a volatile so that the
// optimiser cannot see (and warn about, or drop) the bad write.
void crash()
{
    volatile std::uintptr_t address = 0x10;
    *reinterpret_cast<volatile int*>(address) = 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (!CrashUIService::installCrashHandler(argc, argv)) {
        std::fprintf(stderr, "install failed\n");
        return 2;
    }
    if (CrashUIService::isCrashNoticeMode(argc, argv)) {
        QApplication app(argc, argv);
        if (!qEnvironmentVariableIsEmpty("LUMIVEL_NOTICE_CRASHES")) {
            crash();
        }
        QTimer::singleShot(0, &app, recordNotice);
        return CrashUIService::runCrashNotice();
    }
    if (argc > 1 && std::strcmp(argv[1], "--crash-now") == 0) {
        crash();
        return 3;
    }
    return 1;
}
