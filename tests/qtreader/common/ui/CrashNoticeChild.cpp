// A test program that stands in for the application in the crash tests: with "--crash-now" it installs the
// crash handler as main() does and crashes; with the notice-mode argument it shows the crash notice, writes the
// texts of the dialog to the file named by LUMIVEL_NOTICE_RECORD and closes it.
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

} // namespace

int main(int argc, char** argv)
{
    if (CrashUIService::isCrashNoticeMode(argc, argv)) {
        QApplication app(argc, argv);
        QTimer::singleShot(0, &app, recordNotice);
        return CrashUIService::runCrashNotice();
    }
    if (argc > 1 && std::strcmp(argv[1], "--crash-now") == 0) {
        if (!CrashUIService::installCrashHandler()) {
            std::fprintf(stderr, "install failed\n");
            return 2;
        }
        // A store to an unmapped low address: SIGSEGV with fault address 0x10.
        *reinterpret_cast<volatile int*>(static_cast<std::uintptr_t>(0x10)) = 1;
        return 3;
    }
    return 1;
}
