#include "VidivuVO/ui/FileShelfUIService.h"

#include <memory>

#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "VidivuVO/ui/BookShelfThemeService.h"
#include "VidivuVO/ui/MainWindowHandler.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/ui/DesktopUrlOpener.h"
#include "qtreader/common/src/ui/FramelessWindow.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/WindowsWindowManger.h"
#include "tests/VidivuVO/AppTestHome.h"
#include "tests/VidivuVO/ui/RecordingHandler.h"

namespace {

class FileShelfUIServiceTest : public AppTestHome
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(AppResourceService::initResources()); }

    void SetUp() override
    {
        AppTestHome::SetUp();
        m_config = std::make_unique<AppConfigService>();
        m_config->loadSettings(74);
        m_shelf = std::make_unique<FileShelfUIService>(m_config.get(), nullptr, &m_handler, &m_handler.window);
        setTitleBarLeftMargin(-1);
        m_area = m_shelf->createFileArea(&m_handler.window);
        setFileAreaWidth(1040);
    }

    void TearDown() override
    {
        DesktopUrlOpener::setOpenerForTest(nullptr);
        m_shelf.reset();
        m_config.reset();
        AppTestHome::TearDown();
    }

    // What the controller does on a resize: the file area's width is fixed, then the search line placed.
    void setFileAreaWidth(int width)
    {
        m_area->setFixedWidth(width);
        m_area->resize(width, 600);
        m_shelf->layoutSearchLine();
    }

    template<typename T>
    T* child(const char* name) const
    {
        auto* found = m_area->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    RecordingHandler m_handler;
    std::unique_ptr<AppConfigService> m_config;
    std::unique_ptr<FileShelfUIService> m_shelf;
    QWidget* m_area = nullptr;
};

TEST_F(FileShelfUIServiceTest, TheTitleBarHoldsLogoHiddenBatchButtonsInformationSearchAndWindowButtons)
{
    EXPECT_EQ(m_shelf->titleBar()->height(), 44);
    auto* logo = child<QPushButton>("shelfLogoButton");
    EXPECT_EQ(logo->geometry(), QRect(8, 0, 44, 44));
    EXPECT_EQ(logo->toolTip(), QStringLiteral("ClickEnterPortal"));
    EXPECT_FALSE(child<QLabel>("shelfLogo")->pixmap(Qt::ReturnByValue).isNull());
    // The caption starts right of the logo.
    EXPECT_EQ(titleBarLeftMargin(), 160 + 57);

    for (const char* name : {"batchDeleteButton", "batchCancelButton"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(child<QPushButton>(name)->isHidden());
    }
    EXPECT_EQ(child<QLabel>("batchDeleteButtonLabel")->text(), QStringLiteral("BatchDeletion"));
    EXPECT_EQ(child<QLabel>("batchCancelButtonLabel")->text(), QStringLiteral("Finish"));
    EXPECT_EQ(m_shelf->informationLabel()->text(), QString());
    EXPECT_EQ(m_shelf->informationLabel()->height(), 30);

    auto* search = qobject_cast<QLineEdit*>(m_shelf->searchLine());
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Search"));
    EXPECT_EQ(search->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(search->font().pointSize(), 11);
    EXPECT_EQ(search->font().family(), m_config->fontFamily());

    WindowsWindowManger* buttons = m_shelf->windowButtons();
    for (SvgWidget* button : {buttons->minButton(), buttons->maxButton(), buttons->closeButton()}) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_TRUE(m_shelf->titleBar()->isAncestorOf(button));
        EXPECT_EQ(button->size(), QSize(20, 20));
    }
}

TEST_F(FileShelfUIServiceTest, TheSearchLineKeepsItsDistanceFromTheRightEdgeAndOutOfTheCaption)
{
    for (int width : {340, 1040, 1440}) {
        SCOPED_TRACE(width);
        setFileAreaWidth(width);
        EXPECT_EQ(m_shelf->searchLine()->geometry(), QRect(width - 190, 10, 100, 20));
        // 2 x 100 + width - (width - 190).
        EXPECT_EQ(m_shelf->titleRightToolWidth(), 390);
        EXPECT_EQ(m_shelf->titleLeftToolWidth(), 52);
        EXPECT_FALSE(m_shelf->isBatchMode());
    }
}

TEST_F(FileShelfUIServiceTest, TheInformationLineShowsAMessageAndFadesItOut)
{
    QLabel* label = m_shelf->informationLabel();
    m_shelf->setInformationText(QStringLiteral("3 books deleted"));
    EXPECT_EQ(label->text(), QStringLiteral("3 books deleted"));
    EXPECT_EQ(label->graphicsEffect(), nullptr);

    m_shelf->startInformationTimer(1);
    ASSERT_TRUE(QTest::qWaitFor([label] { return label->graphicsEffect() != nullptr; }, 5000));
    auto* fade = label->findChild<QPropertyAnimation*>(QStringLiteral("informationFade"));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), 800);
    QSignalSpy finished(fade, &QAbstractAnimation::finished);
    ASSERT_TRUE(finished.wait(5000));
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(label->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->opacity(), 0.0);
    EXPECT_EQ(label->text(), QStringLiteral("3 books deleted")) << "the text stays, invisible";

    // The next message shows at full opacity at once, also while a fade runs.
    m_shelf->hideInformationAnimation();
    m_shelf->setInformationText(QStringLiteral("synchronised"));
    EXPECT_EQ(label->graphicsEffect(), nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("synchronised"));
}

TEST_F(FileShelfUIServiceTest, TheTitleBarButtonsReachTheirWindowTheTrayAndTheWebSite)
{
    QList<QUrl> opened;
    DesktopUrlOpener::setOpenerForTest([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    child<QPushButton>("shelfLogoButton")->click();
    EXPECT_EQ(opened, QList<QUrl>({QUrl(WebServiceConfig::webSiteUrl())}));

    emit m_shelf->windowButtons()->minButton()->clicked();
    EXPECT_EQ(m_handler.hides, 1);

    m_handler.window.show();
    emit m_shelf->windowButtons()->maxButton()->clicked();
    EXPECT_TRUE(m_handler.window.isMaximized());
    m_shelf->maxWindows();
    EXPECT_FALSE(m_handler.window.isMaximized());
}

TEST_F(FileShelfUIServiceTest, AThemeColoursTheTitleBarAndNamesTheWindowButtonIcons)
{
    m_handler.window.resize(1040, 600);
    for (const char* theme : {"day", "night"}) {
        SCOPED_TRACE(theme);
        m_handler.theme = QString::fromLatin1(theme);
        PageStyle* style = m_handler.currentPageStyle();
        m_shelf->updateStyleSheet(style);
        const QImage bar = m_shelf->titleBar()->grab().toImage();
        EXPECT_EQ(bar.pixelColor(500, 40), QColor(style->shelfBackgroundColor()));
        // Inside the search box, left of its placeholder.
        const QImage search = m_shelf->searchLine()->grab().toImage();
        const QColor box = search.pixelColor(10, 10);
        EXPECT_NE(box, QColor(style->shelfBackgroundColor()));
        EXPECT_TRUE(m_shelf->searchLine()->styleSheet().contains(style->searchBoxColor()));
        EXPECT_TRUE(m_shelf->informationLabel()->styleSheet().contains(style->menuTextColor));
        const QString folder = QStringLiteral(":/newbookshelf/newbookshelf/");
        EXPECT_EQ(m_shelf->windowButtons()->closeButton()->getNormalFile(),
                  folder + QStringLiteral("windows_close_%1.svg").arg(m_handler.theme));
        EXPECT_EQ(m_shelf->windowButtons()->minButton()->getNormalFile(),
                  folder + QStringLiteral("windows_min_%1.svg").arg(m_handler.theme));
        m_shelf->updateMaxButtonIcon();
        EXPECT_EQ(m_shelf->windowButtons()->maxButton()->getNormalFile(),
                  folder + QStringLiteral("windows_max_%1.svg").arg(m_handler.theme));
    }
}

} // namespace
