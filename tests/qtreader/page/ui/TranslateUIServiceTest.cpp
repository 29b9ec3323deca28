/*
 * Drives TranslateUIService against a local translation server started on a free port. The service
 * config is pointed at that server with the same app id and secret. Each test builds a
 * TranslateTestHost, a RecordingStressManager over it, a fixed contents entry for chapter 3 and a
 * recording closer, then makes the popup. showAndTranslate shows a mark, starts the request and
 * waits for translateFinished. The tests then check the mark's text, the ticked items, and the
 * calls that reach the manager and the host when the popup closes or deletes. The popup must be
 * destroyed before the host and manager it points to are replaced.
 */
#include "qtreader/src/page/ui/TranslateUIService.h"

#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/server/LumivelServer.h"
#include "platform/server/ServerEndpoints.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "tests/qtreader/page/ui/TranslateTestHost.h"
#include "tests/qtreader/service/bookservice/LogCapture.h"

namespace {

constexpr const char* kAppId = "12345678901234567";
constexpr const char* kSecret = "ABCDEFGHIJ0123456789";
// The longest a test waits for a translation before it fails.
constexpr int kWaitMs = 30000;
constexpr qint64 kStart = 300000000012LL; // chapter 3, paragraph 0, element 12

// The phonetic line of "hello" as the stand-in's dictionary gives it (no interface translation installed).
const QString kHelloPhonetic = QStringLiteral("En:[həˈləʊ]Au:[həˈloʊ]");
// The expected first paraphrase item of "好". It holds a line break, and the expected shown texts
// join it to the other items with commas.
const QString kHaoFirstParaphrase = QStringLiteral("优点多的；使人满意的\n好人。好东西。");

class TranslateUIServiceTest : public ::testing::Test
{
protected:
    TranslateUIServiceTest()
        : m_server(makeConfig())
    { }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The endpoints must be added before start. Port 0 lets the system choose, and baseUrl
        // then reports the chosen port to the client config.
        addServerEndpoints(m_server);
        std::string error;
        ASSERT_TRUE(m_server.start(0, &error)) << error;
        WebServiceConfig::setTranslateService(QString::fromStdString(m_server.baseUrl()), QString::fromLatin1(kAppId),
                                              QString::fromLatin1(kSecret));
        m_area.resize(900, 700);
        m_area.show();
        makeHost(QStringLiteral("2"));
        // Index 3 is the block of kStart (300000000012 / 10^11), so marks with no chapter get it
        // from the contents.
        m_catalog.addEntry(3, "Chapter Three");
    }

    void TearDown() override
    {
        // The popup goes first, while the host, manager and area it was built over still exist.
        // The global service config is then emptied so that no later test reaches this server.
        m_popup.reset();
        WebServiceConfig::setTranslateService(QString(), QString(), QString());
    }

    static ServerConfig makeConfig()
    {
        ServerConfig config;
        config.signSalt = "test-salt";
        // The server's app id and secret are the ones SetUp gives the client.
        config.translateAppId = kAppId;
        config.translateSecret = kSecret;
        return config;
    }

    void makeHost(const QString& themeKey)
    {
        // The old popup holds the host and manager that are about to be replaced, so it is
        // destroyed before they are.
        m_popup.reset();
        m_host = std::make_unique<TranslateTestHost>(m_dir.path(), themeKey);
        m_manager = std::make_unique<RecordingStressManager>(m_host.get());
    }

    TranslateUIService* makePopup()
    {
        m_popup = std::make_unique<TranslateUIService>(m_host.get(), &m_catalog, &m_closer, m_manager.get(), &m_area);
        // Builds the dialog; tests reach translateDialog, itemCheckBoxes and the radio buttons
        // only after this.
        m_popup->initTranslateDialog();
        return m_popup.get();
    }

    // Shows the popup for `mark` and waits until the translation has been shown; false when it failed.
    bool showAndTranslate(Stress* mark)
    {
        QSignalSpy done(m_popup.get(), &TranslateUIService::translateFinished);
        m_popup->showTranslate(mark);
        m_popup->runTranslate();
        if (!done.wait(kWaitMs)) {
            ADD_FAILURE() << "no translation arrived";
            return false;
        }
        // The first argument of the first emission, which is the success flag of the translation.
        return done.first().first().toBool();
    }

    QStringList tickedTexts() const
    {
        QStringList ticked;
        const QList<QCheckBox*> boxes = m_popup->itemCheckBoxes();
        // Checkbox i belongs to item text i, so the result lists the ticked texts in item order,
        // not in tick order.
        for (int id = 0; id < boxes.size(); ++id) {
            if (boxes.at(id)->isChecked()) {
                ticked << m_popup->currentItemTexts().at(id);
            }
        }
        return ticked;
    }

    QTemporaryDir m_dir;
    LumivelServer m_server;
    QWidget m_area;
    std::unique_ptr<TranslateTestHost> m_host;
    std::unique_ptr<RecordingStressManager> m_manager;
    FixedCatalogService m_catalog;
    TranslatePopupCloser m_closer;
    std::unique_ptr<TranslateUIService> m_popup;
};

TEST_F(TranslateUIServiceTest, AFillTicksItemsAndSetsTheMarksTextByKindOfReply)
{
    struct Case
    {
        const char* name;
        std::string word;
        bool stored; // the mark was in the store before the popup showed
        QString commentcontent;
        QStringList ticked; // in item order
        int items;
    };
    const std::vector<Case> cases = {
        {"new English word: first paraphrase, then phonetic",
         "hello",
         false,
         QStringLiteral("喂,") + kHelloPhonetic,
         {kHelloPhonetic, QStringLiteral("喂")},
         5},
        {"new Chinese word: first paraphrase, then pinyin",
         "好",
         false,
         kHaoFirstParaphrase + QStringLiteral(",hǎo"),
         {QStringLiteral("hǎo"), kHaoFirstParaphrase},
         4},
        {"new Chinese word without explanations: the pinyin alone",
         "谢谢",
         false,
         QStringLiteral("xiè xie"),
         {QStringLiteral("xiè xie")},
         2},
        {"new sentence: only the translation, nothing ticked", "the cat sat on the mat", false, QString(), {}, 1},
        {"existing English word: bracketed symbol and first meaning",
         "hello",
         true,
         QStringLiteral("[həˈləʊ] 喂"),
         {QStringLiteral("喂")},
         5},
    };
    // Each case gets a fresh host and popup, so memory and counters start empty. m_closer is
    // shared by all cases, so only its latest registration is checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeHost(QStringLiteral("2"));
        makePopup();
        // A stored mark is in memory before showing, and the host owns it. A new mark is the
        // caller's until the popup puts it into memory.
        Stress* mark = c.stored ? m_host->storedMark(c.word, kStart, 3) : TranslateTestHost::newMark(c.word, kStart, 3);
        ASSERT_TRUE(showAndTranslate(mark));
        ASSERT_FALSE(m_popup->currentMark().isNull());
        // The kind is 6 after the fill for fresh and stored marks alike.
        EXPECT_EQ(mark->stressType, 6);
        EXPECT_EQ(mark->commentcontent, c.commentcontent.toStdString());
        EXPECT_EQ(m_popup->currentItemTexts().size(), c.items)
            << m_popup->currentItemTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(tickedTexts().join(QLatin1Char('|')).toStdString(), c.ticked.join(QLatin1Char('|')).toStdString());
        EXPECT_TRUE(mark->getSourceSoundUrl().contains(QStringLiteral("/api/trans/tts")));
        EXPECT_TRUE(m_popup->translateDialog()->isVisible());
        // The position comes from the host's placeForStress, which always answers (20, 30).
        EXPECT_EQ(m_popup->translateDialog()->pos(), QPoint(20, 30));
        EXPECT_EQ(m_closer.types.last(), 5);
        EXPECT_GE(m_host->selectionClears, 1);
    }
}

TEST_F(TranslateUIServiceTest, TheShownTextFollowsTheTickOrderAndUntickingKeepsLongerItemsWhole)
{
    makePopup();
    Stress* mark = TranslateTestHost::newMark("好", kStart, 3);
    ASSERT_TRUE(showAndTranslate(mark));
    // Items: 0 pinyin, 1 "good" (the translation), 2 and 3 the paraphrases, the second being "goodness".
    ASSERT_EQ(
        m_popup->currentItemTexts(),
        (QStringList {QStringLiteral("hǎo"), QStringLiteral("good"), kHaoFirstParaphrase, QStringLiteral("goodness")}));
    QList<QCheckBox*> boxes = m_popup->itemCheckBoxes();
    // After the fill, items 0 and 2 are ticked. Each new tick is appended to the shown text in the
    // order it happens, not in item order.
    boxes.at(3)->setChecked(true);
    boxes.at(1)->setChecked(true);
    EXPECT_EQ(m_popup->currentShownText(), kHaoFirstParaphrase + QStringLiteral(",hǎo,goodness,good"));
    // "good" is a prefix of "goodness"; unticking it must drop only the whole item.
    boxes.at(1)->setChecked(false);
    EXPECT_EQ(m_popup->currentShownText(), kHaoFirstParaphrase + QStringLiteral(",hǎo,goodness"));
    // The mark's text follows the shown text at once, with no close needed.
    EXPECT_EQ(QString::fromStdString(mark->commentcontent), m_popup->currentShownText());
    boxes.at(2)->setChecked(false);
    boxes.at(0)->setChecked(false);
    // Only item 3 is still ticked, so the text is that item alone, with no commas.
    EXPECT_EQ(QString::fromStdString(mark->commentcontent), QStringLiteral("goodness"));
}

TEST_F(TranslateUIServiceTest, ASecondFillReplacesTheItemsOfTheFirst)
{
    makePopup();
    Stress* mark = TranslateTestHost::newMark("hello", kStart, 3);
    ASSERT_TRUE(showAndTranslate(mark));
    ASSERT_TRUE(showAndTranslate(mark));
    // Five items and five boxes, not ten, so the second fill drops the first one's widgets.
    EXPECT_EQ(m_popup->currentItemTexts().size(), 5);
    EXPECT_EQ(m_popup->itemCheckBoxes().size(), 5);
    // The first showing put the mark into the store, so the second fill treats it as an existing mark.
    EXPECT_EQ(mark->commentcontent, "[həˈləʊ] 喂");
    EXPECT_EQ(m_popup->currentShownText(), QStringLiteral("喂"));
}

TEST_F(TranslateUIServiceTest, ClosingSavesANewMarkAndUpdatesAStoredOne)
{
    makePopup();
    // Chapter -1 leaves the chapter to the contents, which map kStart to entry 3.
    Stress* fresh = TranslateTestHost::newMark("hello", kStart, -1);
    ASSERT_TRUE(showAndTranslate(fresh));
    m_popup->closeTranslate();
    EXPECT_FALSE(m_popup->translateDialog()->isVisible());
    // One save only: closing records the mark once.
    ASSERT_EQ(m_manager->calls.size(), 1);
    EXPECT_EQ(m_manager->calls.at(0).kind, QStringLiteral("save"));
    EXPECT_EQ(m_manager->calls.at(0).commentcontent, (QStringLiteral("喂,") + kHelloPhonetic).toStdString());
    EXPECT_EQ(fresh->catalogId, 3) << "the chapter comes from the contents when the mark has none";

    // Shown again, the mark is in the store now: closing updates it.
    ASSERT_TRUE(showAndTranslate(fresh));
    m_popup->closeTranslate();
    ASSERT_EQ(m_manager->calls.size(), 2);
    // The mark entered memory at the first showing, so closing now updates it instead of saving
    // it.
    EXPECT_EQ(m_manager->calls.at(1).kind, QStringLiteral("update"));
}

TEST_F(TranslateUIServiceTest, AGuestsMarkIsNeverStored)
{
    // The user id "-1" is what these tests treat as a guest.
    m_host->user = QStringLiteral("-1");
    makePopup();
    Stress* mark = TranslateTestHost::newMark("hello", kStart, 3);
    ASSERT_TRUE(showAndTranslate(mark));
    const int clears = m_host->selectionClears;
    m_popup->closeTranslate();
    EXPECT_TRUE(m_manager->calls.isEmpty());
    // Closing still clears the selection once more, though nothing is saved.
    EXPECT_EQ(m_host->selectionClears, clears + 1);

    // Deleting a guest's existing mark only hides the popup; the mark stays in memory.
    Stress* stored = m_host->storedMark("good", kStart + 5, 3);
    // No translation is run here; deleting needs only the shown mark.
    m_popup->showTranslate(stored);
    m_popup->deleteTranslate();
    EXPECT_TRUE(m_manager->calls.isEmpty());
    EXPECT_FALSE(m_popup->translateDialog()->isVisible());
    EXPECT_TRUE(m_host->memory.contains(kStart + 5));
}

TEST_F(TranslateUIServiceTest, DeletingANewMarkDropsItFromThePageAndSendsNothing)
{
    makePopup();
    // Held by QPointer so the test can see the mark being destroyed.
    QPointer<Stress> mark = TranslateTestHost::newMark("hello", kStart, 3);
    ASSERT_TRUE(showAndTranslate(mark));
    m_popup->deleteTranslate();
    EXPECT_TRUE(mark.isNull()) << "the mark left the highlight memory";
    EXPECT_FALSE(m_popup->translateDialog()->isVisible());
    m_popup->closeTranslate();
    EXPECT_TRUE(m_manager->calls.isEmpty());
    // A mark that was never stored is not deleted through the manager or the host's deleteStress.
    EXPECT_TRUE(m_host->deletions.isEmpty());
}

TEST_F(TranslateUIServiceTest, DeletingAStoredMarkGoesThroughTheManagerAndClosesThePopups)
{
    makePopup();
    Stress* mark = m_host->storedMark("hello", kStart, 3);
    m_popup->showTranslate(mark);
    // The last SvgWidget in the dialog is clicked; the checks below show that it deletes the mark.
    QTest::mouseClick(m_popup->translateDialog()->findChildren<SvgWidget*>().last(), Qt::LeftButton);
    ASSERT_EQ(m_manager->calls.size(), 1);
    EXPECT_EQ(m_manager->calls.at(0).kind, QStringLiteral("delete"));
    EXPECT_EQ(m_host->deletions, QList<qint64> {kStart});
    // Host popups is null here, so this call only proves that the hide was asked for once.
    EXPECT_EQ(m_host->hideTranslateCalls, 1);
    EXPECT_FALSE(m_popup->translateDialog()->isVisible());
    m_popup->closeTranslate();
    // After the delete, the mark is neither in memory nor saved when the popup closes.
    EXPECT_EQ(m_manager->calls.size(), 1) << "a deleted mark is not saved on close";
}

TEST_F(TranslateUIServiceTest, AFailedRequestLeavesTheBodyEmptyAndStillSavesOnClose)
{
    // Port 1 on the local host: the request fails, so translateFinished reports false.
    WebServiceConfig::setTranslateService(QStringLiteral("http://127.0.0.1:1"), QString::fromLatin1(kAppId),
                                          QString::fromLatin1(kSecret));
    makePopup();
    Stress* mark = TranslateTestHost::newMark("hello", kStart, 3);
    mark->commentcontent = "kept";
    EXPECT_FALSE(showAndTranslate(mark));
    EXPECT_TRUE(m_popup->currentItemTexts().isEmpty());
    m_popup->closeTranslate();
    ASSERT_EQ(m_manager->calls.size(), 1);
    EXPECT_EQ(m_manager->calls.at(0).kind, QStringLiteral("save"));
    // The text set before showing survives the failed translation and is what the save carries.
    EXPECT_EQ(m_manager->calls.at(0).commentcontent, "kept");
}

TEST_F(TranslateUIServiceTest, AMarkDestroyedElsewhereIsNeitherTouchedNorSaved)
{
    makePopup();
    Stress* mark = TranslateTestHost::newMark("hello", kStart, 3);
    ASSERT_TRUE(showAndTranslate(mark));
    // Deleting the overlay destroys the mark, which the popup sees as a null current mark.
    m_host->removeStressFromMemory(kStart);
    EXPECT_TRUE(m_popup->currentMark().isNull());
    // A tick after the mark is gone must neither touch it nor lead to a save.
    m_popup->itemCheckBoxes().at(1)->setChecked(true);
    m_popup->closeTranslate();
    EXPECT_TRUE(m_manager->calls.isEmpty());
}

TEST_F(TranslateUIServiceTest, TheModeSwitchStoresTheSelectionModeForTheNextSelection)
{
    makePopup();
    auto buttons = m_popup->translateDialog()->findChildren<QRadioButton*>();
    // The first button is the translate mode and the second the menu mode.
    ASSERT_EQ(buttons.size(), 2);
    QRadioButton* translateMode = buttons.at(0);
    QRadioButton* menuMode = buttons.at(1);
    EXPECT_TRUE(menuMode->isChecked()) << "MenuMode is the configuration's default";
    translateMode->click();
    EXPECT_EQ(m_host->config->getSelectionShowMode(), 2);
    m_host->settings->sync();
    // A second QSettings reads the synced file, proving the mode reached disk and not just the
    // in-memory config.
    QSettings stored(m_host->settings->fileName(), QSettings::IniFormat);
    EXPECT_TRUE(stored.allKeys().size() > 0);
    bool found = false;
    // The key's name is not fixed here, so any key holding "TranslateMode" counts.
    for (const QString& key : stored.allKeys()) {
        found = found || stored.value(key).toString() == QStringLiteral("TranslateMode");
    }
    EXPECT_TRUE(found) << "the reader configuration holds TranslateMode";
    menuMode->click();
    EXPECT_EQ(m_host->config->getSelectionShowMode(), 1);
}

TEST_F(TranslateUIServiceTest, NoLogLineHoldsTheSecretOrASignature)
{
    LogCapture log;
    makePopup();
    ASSERT_TRUE(showAndTranslate(TranslateTestHost::newMark("hello", kStart, 3)));
    m_popup->closeTranslate();
    // The result line proves that logging ran during the request, so the checks below are not
    // passing on an empty log.
    EXPECT_TRUE(LogCapture::contains(QStringLiteral("translate result")));
    for (const QString& line : LogCapture::lines()) {
        EXPECT_FALSE(line.contains(QLatin1String(kSecret))) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1String("sign="))) << line.toStdString();
    }
}

TEST_F(TranslateUIServiceTest, ThePopupIsPaintedInTheColoursOfEveryTheme)
{
    const QByteArray shotDir = qgetenv("LUMIVEL_SHOT_DIR");
    // The style is chosen when the host is built, so each theme needs a new host and popup.
    for (const char* key : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(key);
        makeHost(QString::fromLatin1(key));
        makePopup();
        ASSERT_TRUE(showAndTranslate(TranslateTestHost::newMark("do", kStart, 3)));
        QDialog* dialog = m_popup->translateDialog();
        const QImage image = dialog->grab().toImage();
        // A picture is saved only when LUMIVEL_SHOT_DIR is set; the checks below run either way.
        if (!shotDir.isEmpty()) {
            image.save(QString::fromLocal8Bit(shotDir) + QStringLiteral("/translate_popup_") + QLatin1String(key)
                       + QStringLiteral(".png"));
        }
        const PageStyle* style = m_host->style;
        // The frame's border runs 5 pixels in; the body inside it has the popup background.
        EXPECT_EQ(image.pixelColor(5, 200).name().toStdString(), QColor(style->color12).name().toStdString());
        EXPECT_EQ(image.pixelColor(8, 390).name().toStdString(),
                  QColor(style->popupBackgroundColor).name().toStdString());
    }
}

} // namespace
