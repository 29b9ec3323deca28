#include "qtreader/common/src/ui/AppCommonUIService.h"

#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/ThemeService.h"
#include "qtreader/common/src/ui/FramelessDialog.h"
#include "qtreader/common/src/ui/GIFAnimation.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/UiResources.h"
#include "qtreader/common/src/ui/WindowCommonService.h"

namespace {

const char* const kLoadingGif = ":/newbookshelf/newbookshelf/loading.gif";

} // namespace

AppCommonUIService::AppCommonUIService(QWidget* parent)
    : QObject(parent)
    , parentWidget(parent)
{
    initCommonUiResources();
}

AppCommonUIService::~AppCommonUIService()
{
    delete loading.data();
}

void AppCommonUIService::setPageStyle(PageStyle* style)
{
    pageStyle = style;
}

void AppCommonUIService::setFontFamily(const QString& family)
{
    fontFamily = family;
}

PageStyle* AppCommonUIService::styleInUse() const
{
    if (pageStyle != nullptr) {
        return pageStyle;
    }
    ThemeService themes;
    themes.initPageStyles();
    return themes.pageStyle(QStringLiteral("2"));
}

void AppCommonUIService::initLoading()
{
    if (loading != nullptr) {
        return;
    }
    const QString path = QString::fromLatin1(kLoadingGif);
    loading = new GIFAnimation(path);
    const QSize frameSize = QImageReader(path).size();
    if (frameSize.isValid()) {
        loading->setFixedSize(frameSize);
    }
    loading->setContentsMargins(0, 0, 0, 0);
}

void AppCommonUIService::showLoading()
{
    if (loading != nullptr) {
        loading->start();
    }
}

void AppCommonUIService::hideLoading()
{
    if (loading != nullptr) {
        loading->stop();
    }
}

void AppCommonUIService::showContentDialog(QWidget* content)
{
    PageStyle* style = styleInUse();
    auto* layout = new QVBoxLayout();
    layout->setContentsMargins(30, 30, 30, 30);
    layout->setSpacing(10);
    FramelessDialog dialog;
    dialog.create(layout,
                  QStringLiteral(" { border:0px solid #DDDDDD; background: ") + style->backgroundColor
                      + QStringLiteral("; } "),
                  nullptr, false, 40, false);
    QPointer<QWidget> guarded(content);
    QPointer<QWidget> previousParent = content != nullptr ? content->parentWidget() : nullptr;
    if (content != nullptr) {
        layout->addWidget(content, 0, Qt::AlignCenter);
        content->show();
    }
    dialog.exec();
    if (guarded != nullptr) {
        layout->removeWidget(guarded);
        guarded->hide();
        guarded->setParent(previousParent);
    }
}

void AppCommonUIService::showMessageDialog(const QString& message, const QString& title)
{
    PageStyle* style = styleInUse();
    auto* outer = new QVBoxLayout();
    outer->setContentsMargins(5, 5, 5, 5);
    outer->setSpacing(10);
    FramelessDialog dialog;
    dialog.create(
        outer, QStringLiteral(" { border-radius:5px; background: ") + style->backgroundColor + QStringLiteral("; } "),
        nullptr, false, 40, false);
    auto* dragService = new WindowCommonService(dialog.dialog, 200, 0, true, false, QSize(), dialog.dialog);
    Q_UNUSED(dragService)

    const QString text = message + QStringLiteral("\n");

    auto* panel = new QWidget();
    panel->setObjectName(QStringLiteral("messagePanel"));
    panel->setFixedSize(300, 200);
    panel->setStyleSheet(QStringLiteral("QWidget { background: %1; border-radius:5px; } ").arg(style->backgroundColor));
    auto* inner = new QVBoxLayout(panel);
    inner->setSpacing(10);
    inner->setContentsMargins(10, 5, 10, 10);

    QFont font;
    font.setFamily(fontFamily);
    font.setPointSize(12);

    auto* titleRow = new QWidget();
    titleRow->setFixedHeight(20);
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(5);
    auto* icon = new SvgWidget();
    icon->setObjectName(QStringLiteral("messageIcon"));
    icon->setFixedSize(18, 18);
    icon->setSvgFiles(QStringLiteral(":/newbookshelf/newbookshelf/error_hint_") + style->key + QStringLiteral(".svg"),
                      QString());
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("messageTitle"));
    titleLabel->setFont(font);
    titleLabel->setStyleSheet(QStringLiteral("QLabel { color : ") + style->dialogTextColor + QStringLiteral("; }"));
    titleLayout->addWidget(icon);
    titleLayout->addWidget(titleLabel);
    titleLayout->addStretch();

    QFont bigFont = font;
    bigFont.setPointSize(13);
    auto* messageLabel = new QLabel(text);
    messageLabel->setObjectName(QStringLiteral("messageText"));
    messageLabel->setStyleSheet(QStringLiteral("QLabel { background:transparent; color:") + style->dialogTextColor
                                + QStringLiteral("; } "));
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setFont(bigFont);
    messageLabel->setWordWrap(true);
    messageLabel->adjustSize();

    auto* closeButton = new QPushButton(tr("CloseMessage"));
    closeButton->setObjectName(QStringLiteral("messageCloseButton"));
    closeButton->setFixedSize(280, 24);
    closeButton->setFont(bigFont);
    closeButton->setStyleSheet(QStringLiteral("QPushButton { background:") + style->accentColor
                               + QStringLiteral("; color: ") + style->dialogButtonTextColor + QStringLiteral("; }"));
    QDialog* window = dialog.dialog;
    connect(closeButton, &QPushButton::clicked, window, &QDialog::accept);

    inner->addWidget(titleRow);
    inner->addWidget(messageLabel, 0, Qt::AlignHCenter);
    inner->addWidget(closeButton, 0, Qt::AlignHCenter | Qt::AlignBottom);
    outer->addWidget(panel, 0, Qt::AlignCenter);

    dialog.exec();
}
