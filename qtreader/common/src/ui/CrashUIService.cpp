/*
 * Implements the crash notice and the wiring that starts it. installCrashHandler() registers the
 * platform handler with this program plus the notice argument as the command to run after a crash.
 * isCrashNoticeMode() detects that argument in the new process, where runCrashNotice() builds the
 * dialog. The dialog reuses the hint-dialog parts and adds a row of two support contacts.
 */
#include "qtreader/common/src/ui/CrashUIService.h"

#include <cstring>
#include <string>
#include <vector>

#include <QDebug>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/crash/CrashHandler.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/DialogParts.h"
#include "qtreader/common/src/ui/FramelessDialog.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/UiResources.h"

namespace {

// Shared by every instance and read only when a notice is built; null lets pageStyleOrDefault()
// supply theme "2".
PageStyle* s_shelfPageStyle = nullptr;

const char* const kNoticeArgument = "--crash-notice";

// One column of the support-contact row: a 10-point caption over a 100 x 100 picture.
QWidget* contactColumn(const QString& caption, const QString& picture, const QString& textColor)
{
    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    QFont font;
    font.setPointSize(10);
    auto* label = new QLabel(caption);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("QLabel { background:transparent; color:") + textColor
                         + QStringLiteral("; } "));
    auto* image = new SvgWidget();
    image->setFixedSize(100, 100);
    image->setSvgFiles(picture, QString());
    layout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addWidget(image, 0, Qt::AlignHCenter);
    return column;
}

} // namespace

CrashUIService::CrashUIService(QObject* parent)
    : QObject(parent)
{
    initCommonUiResources();
}

void CrashUIService::setShelfPageStyle(PageStyle* style)
{
    s_shelfPageStyle = style;
}

QString CrashUIService::noticeModeArgument()
{
    return QString::fromLatin1(kNoticeArgument);
}

bool CrashUIService::isCrashNoticeMode(int argc, char** argv)
{
    // Starts at 1 to skip the program name; null entries are skipped, and the match must be exact.
    for (int i = 1; i < argc; ++i) {
        if (argv[i] != nullptr && std::strcmp(argv[i], kNoticeArgument) == 0) {
            return true;
        }
    }
    return false;
}

int CrashUIService::runCrashNotice()
{
    // A temporary instance is enough, because the dialog reads only the shared style pointer.
    CrashUIService notice;
    notice.showCrashDialog(QStringLiteral("软件遇到异常, 请联系客服"), QStringLiteral("温馨提示"));
    return 0;
}

bool CrashUIService::installCrashHandler(int argc, char** argv)
{
    CrashHandlerConfig config;
    // The dump folder is the home data root with "dmp/" appended.
    config.dumpFolder = (AppConfigService::homeDataRoot() + QStringLiteral("dmp/")).toStdString();
    const std::string program = currentProgramPath();
    // Both conditions must hold for a notice command; an empty program path also leaves it unset.
    if (!program.empty() && !isCrashNoticeMode(argc, argv)) {
        config.noticeCommand = {program, kNoticeArgument};
    }
    // The leading :: selects the platform's free function rather than this static member of the
    // same name, which would call itself.
    if (!::installCrashHandler(config)) {
        qDebug() << "CrashUIService::installCrashHandler the crash handler could not be installed";
        return false;
    }
    return true;
}

void CrashUIService::showCrashDialog(const QString& message, const QString& title)
{
    PageStyle* style = pageStyleOrDefault(s_shelfPageStyle);
    FramelessDialog dialog;
    // Spacing 3 and a 340 x 300 panel with bottom margin 5, against the message dialog's 10 and
    // 300 x 200.
    QVBoxLayout* outer = createHintDialogFrame(dialog, *style, 3);

    QVBoxLayout* inner = nullptr;
    QWidget* panel = createHintPanel(*style, QStringLiteral("crashPanel"), QSize(340, 300), 3, 5, &inner);

    QFont font;
    font.setPointSize(12);
    QWidget* titleRow
        = createHintTitleRow(*style, title, font, QStringLiteral("crashIcon"), QStringLiteral("crashTitle"));

    QLabel* messageLabel = createHintMessageLabel(*style, message, font, QStringLiteral("crashMessage"));

    // Height 140 fits each column: a 10-point caption, 5 px spacing and the 100 px picture.
    auto* contactRow = new QWidget();
    contactRow->setFixedHeight(140);
    auto* contactLayout = new QHBoxLayout(contactRow);
    contactLayout->setContentsMargins(0, 0, 0, 0);
    contactLayout->setSpacing(20);
    contactLayout->addWidget(contactColumn(QStringLiteral("客服邮箱(Mail)"),
                                           QStringLiteral(":/newbookshelf/newbookshelf/support_mail.svg"),
                                           style->dialogTextColor));
    contactLayout->addWidget(contactColumn(QStringLiteral("帮助中心(Help)"),
                                           QStringLiteral(":/newbookshelf/newbookshelf/support_help.svg"),
                                           style->dialogTextColor));

    QFont buttonFont;
    buttonFont.setPointSize(10);
    QPushButton* closeButton = createHintCloseButton(dialog.dialog, *style, QStringLiteral("关闭(Close)"), buttonFont,
                                                     QStringLiteral("crashCloseButton"));

    // Rows stack from top to bottom, and the close button sits at the bottom of the fixed-height
    // panel.
    inner->addWidget(titleRow);
    inner->addWidget(messageLabel, 0, Qt::AlignHCenter);
    inner->addWidget(contactRow, 0, Qt::AlignHCenter);
    inner->addWidget(closeButton, 0, Qt::AlignHCenter | Qt::AlignBottom);
    outer->addWidget(panel, 0, Qt::AlignCenter);

    // Blocks in a nested event loop until the dialog closes.
    dialog.exec();
}
