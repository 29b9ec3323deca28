/*
 * Builds and runs the upgrade dialog of the shelf window. checkVersion() starts an
 * UpGradeUIService check, and its finish signal hands a heap copy of the record to
 * loadUpGradeInfoFinish(). That method keeps the record and, only when it reports a newer version,
 * builds a frameless fixed-width dialog in the current theme's colours: a title row with a close
 * icon, the description, and two buttons. The dialog is run through m_runDialog and deleted as
 * soon as the runner returns, so dialog() is non-null only during the run.
 */
#include "VidivuVO/ui/VersionService.h"

#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "VidivuVO/service/UpGradeUIService.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/DesktopUrlOpener.h"
#include "qtreader/common/src/ui/FramelessWindow.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/WindowCommonService.h"

// Q_INIT_RESOURCE must be used at global scope: the close icons live in a static library.
static void initVersionResources()
{
    Q_INIT_RESOURCE(lumivel_ui);
}

namespace {

const int kDialogWidth = 400;
const int kRowHeight = 30;

// A positive pixel size wins over the point size: fontOf(f, 13, 0) gives a 13 pt font and
// fontOf(f, 0, 12) a 12 px one.
QFont fontOf(const QString& family, int pointSize, int pixelSize)
{
    QFont font;
    font.setFamily(family);
    if (pixelSize > 0) {
        font.setPixelSize(pixelSize);
    } else {
        font.setPointSize(pointSize);
    }
    return font;
}

} // namespace

VersionService::VersionService(PageStyle* style, const QString& fontFamily, QWidget* mainWindow, QObject* parent)
    : QObject(parent)
    , m_style(style)
    , m_fontFamily(fontFamily)
    , m_mainWindow(mainWindow)
    , m_runDialog([](QDialog* dialog) { dialog->exec(); })
{
    // Registers the icon resources before any dialog asks for a close icon path.
    initVersionResources();
}

VersionService::~VersionService() = default;

void VersionService::checkVersion()
{
    // Each call makes a new checker, and each finish it emits leads to one call of
    // loadUpGradeInfoFinish().
    auto* check = new UpGradeUIService;
    // The record arrives by reference, so a heap copy is made for loadUpGradeInfoFinish(), which
    // takes ownership of it.
    connect(check, &UpGradeUIService::finish, this,
            [this](const UpGrade& upGrade) { loadUpGradeInfoFinish(new UpGrade(upGrade)); });
    check->checkUpGrade();
}

void VersionService::downloadNewVersionFromWeb()
{
    DesktopUrlOpener::openUrl(QUrl(WebServiceConfig::webSiteUrl() + QStringLiteral("/downloads.html")));
}

void VersionService::loadUpGradeInfoFinish(UpGrade* upGrade)
{
    // Replaces and frees the previous record even when the new one is null, so upGrade() reports
    // the last reply received.
    m_upGrade.reset(upGrade);
    // A null record or one without a newer version shows nothing; the record is still kept.
    if (upGrade == nullptr || !upGrade->hasNewVersion) {
        return;
    }
    const PageStyle& style = *m_style;
    const QString background = style.shelfBackgroundColor();
    const QString& textColor = style.menuTextColor;

    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("upgradeDialog"));
    dialog->setWindowFlags(dialog->windowFlags() | Qt::FramelessWindowHint);
    dialog->setStyleSheet(QStringLiteral(" QDialog { background:") + background + QStringLiteral(";}"));
    dialog->setFixedWidth(kDialogWidth);
    m_windowService = new WindowCommonService(dialog, 200, 3, true, false, dialog->size(), dialog);

    QVBoxLayout* layout = nullptr;
    if (AppConfigService::systemType() == QLatin1String("WINDOWS")) {
        // The frame gets a drop shadow: the content sits in an inner widget inside a margin.
        dialog->setAttribute(Qt::WA_TranslucentBackground, true);
        auto* outer = new QGridLayout(dialog);
        // The 10 px margin on each side leaves room around the inner widget for its shadow, which
        // the translucent dialog background lets show through.
        outer->setContentsMargins(10, 10, 10, 10);
        outer->setSpacing(0);
        auto* inner = new QWidget(dialog);
        // Lets the inner widget paint its style-sheet background colour over the translucent
        // dialog.
        inner->setAttribute(Qt::WA_StyledBackground, true);
        inner->setStyleSheet(QStringLiteral(" QWidget { background:") + background + QStringLiteral(";}"));
        addShadow(20, QColor(QStringLiteral("#414141")), inner);
        outer->addWidget(inner);
        layout = new QVBoxLayout(inner);
    } else {
        layout = new QVBoxLayout(dialog);
    }
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(5);

    auto* titleRow = new QWidget(dialog);
    titleRow->setFixedHeight(kRowHeight);
    titleRow->setStyleSheet(QStringLiteral("QWidget { background:") + background + QStringLiteral(";  }"));
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(3, 3, 3, 3);
    titleLayout->setSpacing(0);
    auto* title = new QLabel(tr("New version available"), titleRow);
    title->setObjectName(QStringLiteral("upgradeTitle"));
    title->setFont(fontOf(m_fontFamily, 13, 0));
    title->setStyleSheet(QStringLiteral("QLabel { color:") + textColor + QStringLiteral(";}"));
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The theme's key picks the icon file, one SVG per theme; the same path serves as both the
    // normal and the hover image.
    const QString closeIcon = QStringLiteral(":/newbookshelf/newbookshelf/close_") + style.key + QStringLiteral(".svg");
    auto* close = new SvgWidget(QVariant(), closeIcon, closeIcon, titleRow);
    close->setObjectName(QStringLiteral("upgradeClose"));
    close->setFixedSize(16, 16);
    // The close icon accepts the dialog just as "Continue to use" does, so both end the run the
    // same way.
    connect(close, qOverload<>(&SvgWidget::clicked), dialog, &QDialog::accept);
    titleLayout->addWidget(title);
    titleLayout->addWidget(close, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(titleRow);

    auto* textLayout = new QHBoxLayout;
    auto* description = new QLabel(upGrade->description, dialog);
    description->setObjectName(QStringLiteral("upgradeDescription"));
    description->setFont(fontOf(m_fontFamily, 0, 12));
    description->setStyleSheet(QStringLiteral("QLabel { color:") + textColor + QStringLiteral(";  }"));
    description->setWordWrap(true);
    textLayout->addStretch();
    textLayout->addWidget(description);
    textLayout->addStretch();
    layout->addLayout(textLayout);

    auto* buttonRow = new QWidget(dialog);
    buttonRow->setFixedHeight(kRowHeight);
    auto* buttonLayout = new QHBoxLayout(buttonRow);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(20);
    const QString buttonStyle = QStringLiteral("QPushButton { background:") + style.selectedColor
        + QStringLiteral("; color:#FFFFFF; border-radius:2px; } ");
    // The width rule in numbers: a text 120 px wide gives a button of 136 px, while one 70 px wide
    // still gets 100 px.
    const auto makeButton = [&](const QString& text, const char* name) {
        auto* button = new QPushButton(text, buttonRow);
        button->setObjectName(QString::fromLatin1(name));
        button->setFont(fontOf(m_fontFamily, 0, 12));
        // 100 px wide, or as wide as a longer translation needs.
        button->setFixedSize(qMax(100, button->fontMetrics().horizontalAdvance(text) + 16), 24);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(buttonStyle);
        return button;
    };
    QPushButton* download = makeButton(tr("Go to the website to download"), "upgradeDownload");
    QPushButton* keep = makeButton(tr("Continue to use"), "upgradeContinue");
    // Downloading opens the browser but leaves the dialog open; only the keep button and the close
    // icon end it.
    connect(download, &QPushButton::clicked, this, &VersionService::downloadNewVersionFromWeb);
    connect(keep, &QPushButton::clicked, dialog, &QDialog::accept);
    buttonLayout->addStretch();
    buttonLayout->addWidget(download);
    buttonLayout->addWidget(keep);
    buttonLayout->addStretch();
    layout->addWidget(buttonRow);

    m_dialog = dialog;
    // With the default runner this returns only once the dialog has closed; a test runner decides
    // for itself when to return.
    m_runDialog(dialog);
    // Cleared before the dialog is deleted so the member keeps no pointer into it; m_dialog, a
    // QPointer, turns null by itself.
    m_windowService = nullptr;
    delete dialog;
}
