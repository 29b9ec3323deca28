#include "qtreader/common/src/ui/CrashUIService.h"

#include <QDebug>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crash/CrashHandler.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/ThemeService.h"
#include "qtreader/common/src/ui/FramelessDialog.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/UiResources.h"
#include "qtreader/common/src/ui/WindowCommonService.h"

namespace {

PageStyle* s_shelfPageStyle = nullptr;

const char* const kNoticeArgument = "--crash-notice";

PageStyle* noticeStyle()
{
    if (s_shelfPageStyle != nullptr) {
        return s_shelfPageStyle;
    }
    ThemeService themes;
    themes.initPageStyles();
    return themes.pageStyle(QStringLiteral("2"));
}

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
    for (int i = 1; i < argc; ++i) {
        if (argv[i] != nullptr && std::strcmp(argv[i], kNoticeArgument) == 0) {
            return true;
        }
    }
    return false;
}

int CrashUIService::runCrashNotice()
{
    CrashUIService notice;
    notice.showCrashDialog(QStringLiteral("软件遇到异常, 请联系客服"), QStringLiteral("温馨提示"));
    return 0;
}

bool CrashUIService::installCrashHandler()
{
    CrashHandlerConfig config;
    config.dumpFolder = (AppConfigService::homeDataRoot() + QStringLiteral("dmp/")).toStdString();
    const std::string program = currentProgramPath();
    if (!program.empty()) {
        config.noticeCommand = {program, kNoticeArgument};
    }
    if (!::installCrashHandler(config)) {
        qDebug() << "CrashUIService::installCrashHandler the crash handler could not be installed";
        return false;
    }
    return true;
}

void CrashUIService::showCrashDialog(const QString& message, const QString& title)
{
    PageStyle* style = noticeStyle();
    auto* outer = new QVBoxLayout();
    outer->setContentsMargins(5, 5, 5, 5);
    outer->setSpacing(3);
    FramelessDialog dialog;
    dialog.create(
        outer, QStringLiteral(" { border-radius:5px; background: ") + style->backgroundColor + QStringLiteral("; } "),
        nullptr, false, 40, false);
    auto* dragService = new WindowCommonService(dialog.dialog, 200, 0, true, false, QSize(), dialog.dialog);
    Q_UNUSED(dragService)

    const QString text = message + QStringLiteral("\n");

    auto* panel = new QWidget();
    panel->setObjectName(QStringLiteral("crashPanel"));
    panel->setFixedSize(340, 300);
    panel->setStyleSheet(QStringLiteral("QWidget { background: %1; border-radius:5px; } ").arg(style->backgroundColor));
    auto* inner = new QVBoxLayout(panel);
    inner->setSpacing(3);
    inner->setContentsMargins(10, 5, 10, 5);

    QFont font;
    font.setPointSize(12);

    auto* titleRow = new QWidget();
    titleRow->setFixedHeight(20);
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(5);
    auto* icon = new SvgWidget();
    icon->setObjectName(QStringLiteral("crashIcon"));
    icon->setFixedSize(18, 18);
    icon->setSvgFiles(QStringLiteral(":/newbookshelf/newbookshelf/error_hint_") + style->key + QStringLiteral(".svg"),
                      QString());
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("crashTitle"));
    titleLabel->setFont(font);
    titleLabel->setStyleSheet(QStringLiteral("QLabel { color : ") + style->dialogTextColor + QStringLiteral("; }"));
    titleLayout->addWidget(icon);
    titleLayout->addWidget(titleLabel);
    titleLayout->addStretch();

    auto* messageLabel = new QLabel(text);
    messageLabel->setObjectName(QStringLiteral("crashMessage"));
    messageLabel->setStyleSheet(QStringLiteral("QLabel { background:transparent; color:") + style->dialogTextColor
                                + QStringLiteral("; } "));
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setFont(font);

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
    auto* closeButton = new QPushButton(QStringLiteral("关闭(Close)"));
    closeButton->setObjectName(QStringLiteral("crashCloseButton"));
    closeButton->setFixedSize(280, 24);
    closeButton->setFont(buttonFont);
    closeButton->setStyleSheet(QStringLiteral("QPushButton { background:") + style->accentColor
                               + QStringLiteral("; color: ") + style->dialogButtonTextColor + QStringLiteral("; }"));
    QDialog* window = dialog.dialog;
    connect(closeButton, &QPushButton::clicked, window, &QDialog::accept);

    inner->addWidget(titleRow);
    inner->addWidget(messageLabel, 0, Qt::AlignHCenter);
    inner->addWidget(contactRow, 0, Qt::AlignHCenter);
    inner->addWidget(closeButton, 0, Qt::AlignHCenter | Qt::AlignBottom);
    outer->addWidget(panel, 0, Qt::AlignCenter);

    dialog.exec();
}
