/*
 * Supplies windows with a shared loading animation and two modal dialogs built from the
 * hint-dialog parts. The setters only store the page style and font family. Each dialog reads them
 * when it is built, and styleInUse() falls back to theme "2" when no style is set. initLoading()
 * creates the animation once; showLoading() and hideLoading() drive it and do nothing before it
 * exists.
 */
#include "qtreader/common/src/ui/AppCommonUIService.h"

#include <QDialog>
#include <QFont>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/DialogParts.h"
#include "qtreader/common/src/ui/FramelessDialog.h"
#include "qtreader/common/src/ui/GIFAnimation.h"
#include "qtreader/common/src/ui/UiResources.h"

namespace {

// Resource path read twice by initLoading(): once by the animation itself and once for the size of
// its first frame.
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
    // The QPointer reads null if the animation was already deleted elsewhere, and deleting null
    // does nothing.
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
    return pageStyleOrDefault(pageStyle);
}

void AppCommonUIService::initLoading()
{
    if (loading != nullptr) {
        return;
    }
    const QString path = QString::fromLatin1(kLoadingGif);
    loading = new GIFAnimation(path);
    const QSize frameSize = QImageReader(path).size();
    // An unreadable image yields an invalid size, and the widget then keeps its default sizing.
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
    // The dialog's nested event loop may delete the content or its old parent. These guards then
    // read null, so the restore below is skipped or the widget is left without a parent.
    QPointer<QWidget> guarded(content);
    QPointer<QWidget> previousParent = content != nullptr ? content->parentWidget() : nullptr;
    if (content != nullptr) {
        // The layout reparents the widget into the dialog, which is why it is removed and handed
        // back after exec() returns.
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
    FramelessDialog dialog;
    QVBoxLayout* outer = createHintDialogFrame(dialog, *style, 10);

    QVBoxLayout* inner = nullptr;
    QWidget* panel = createHintPanel(*style, QStringLiteral("messagePanel"), QSize(300, 200), 10, 10, &inner);

    QFont font;
    font.setFamily(fontFamily);
    font.setPointSize(12);
    QWidget* titleRow
        = createHintTitleRow(*style, title, font, QStringLiteral("messageIcon"), QStringLiteral("messageTitle"));

    QFont bigFont = font;
    bigFont.setPointSize(13);
    QLabel* messageLabel = createHintMessageLabel(*style, message, bigFont, QStringLiteral("messageText"));
    // Wrapping plus adjustSize() lets a long message break into lines inside the fixed 300 x 200
    // panel rather than widening it.
    messageLabel->setWordWrap(true);
    messageLabel->adjustSize();

    QPushButton* closeButton = createHintCloseButton(dialog.dialog, *style, tr("CloseMessage"), bigFont,
                                                     QStringLiteral("messageCloseButton"));

    inner->addWidget(titleRow);
    inner->addWidget(messageLabel, 0, Qt::AlignHCenter);
    inner->addWidget(closeButton, 0, Qt::AlignHCenter | Qt::AlignBottom);
    outer->addWidget(panel, 0, Qt::AlignCenter);

    dialog.exec();
}
