/*
 * Tests InfoUIService's dialogs for settings, help, user information and invitation, and its
 * sign-in and invite actions. The fixture installs the English translations so texts can be
 * compared. It records every URL handed to the desktop opener and reports hints, logins and other
 * outward calls through a RecordingHandler. withDialog replaces the modal run with a runner that
 * shows the dialog and acts on it while it is open. Tests that change the user's login call
 * makeService again, so the service is built for that state. Some tests talk to a local HTTP
 * server through signed requests and wait for background work such as cache sizing and storage
 * moves.
 */
#include "VidivuVO/ui/InfoUIService.h"

#include <functional>
#include <httplib.h>
#include <memory>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTranslator>
#include <QUrl>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "VidivuVO/service/BookDownLoadService.h"
#include "VidivuVO/service/TypeFace.h"
#include "VidivuVO/ui/QRCodeService.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/DesktopUrlOpener.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "tests/VidivuVO/service/AccountTestHome.h"
#include "tests/VidivuVO/ui/RecordingHandler.h"

namespace {

// A home with loaded settings, the stand-in server, the English interface texts, the desktop opener recording and
// an InfoUIService for the current user.
class InfoUIServiceTest : public AccountTestHome
{
protected:
    // Loads the resources once for the suite, because dialog icons, the default face and
    // translations are read from them.
    static void SetUpTestSuite() { ASSERT_TRUE(AppResourceService::initResources()); }

    void SetUp() override
    {
        AccountTestHome::SetUp();
        ASSERT_TRUE(m_english.load(QStringLiteral(":/language/language/lang_English.qm")));
        QCoreApplication::installTranslator(&m_english);
        // URLs the dialogs open are recorded instead of launched, and the opener reports success.
        DesktopUrlOpener::setOpenerForTest([this](const QUrl& url) {
            m_opened << url.toString();
            return true;
        });
        // The starting storage location is kept, cleaned, so tests can check that a refused or
        // failed move leaves it unchanged.
        m_oldLocation = QDir::cleanPath(AppConfigService::storageLocation());
        m_handler.qrCode = QString::fromStdString(m_files.filePath("qr2.png"));
        makeService();
    }

    void TearDown() override
    {
        // The service goes first, then background jobs in the handler's pool get up to 60 s to
        // finish, so none still writes while the home is torn down.
        m_info.reset();
        ASSERT_TRUE(m_handler.pool.waitForDone(60000));
        // Several rounds are run because deleting one object can post further deferred deletions.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The test hooks for the opener and the system type are reset, so later tests get the
        // normal behaviour.
        DesktopUrlOpener::setOpenerForTest({});
        AppConfigService::setSystemTypeForTest(QString());
        QCoreApplication::removeTranslator(&m_english);
        AccountTestHome::TearDown();
    }

    void makeService() { m_info = std::make_unique<InfoUIService>(currentUser(), m_config.get(), &m_handler); }

    // Opens a dialog with `act` running while it is open (in place of the modal run).
    void withDialog(const std::function<void()>& show, const std::function<void(QDialog*)>& act)
    {
        bool ran = false;
        // `ran` shows that show() reached the runner; a dialog that never opened fails the test
        // instead of skipping `act` silently.
        m_info->setDialogRunner([&](QDialog* dialog) {
            ran = true;
            dialog->show();
            act(dialog);
        });
        show();
        EXPECT_TRUE(ran);
    }
    void withSettings(const std::function<void(QDialog*)>& act)
    {
        withDialog([this] { m_info->showSettingDialog(); }, act);
    }
    void withUserInfo(const std::function<void(QDialog*)>& act)
    {
        withDialog([this] { m_info->showUserInfoDialog(); }, act);
    }

    template<typename T>
    static T* child(QWidget* parent, const char* name)
    {
        // A missing child is reported as a non-fatal failure and null is still returned, so the
        // caller must cope with null.
        T* found = parent->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    static void click(QWidget* parent, const char* name)
    {
        QTest::mouseClick(child<QPushButton>(parent, name), Qt::LeftButton);
    }

    static void clickIcon(SvgWidget* icon)
    {
        // A press and a release at the same point inside the icon, as a real click would send.
        QTest::mousePress(icon, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseRelease(icon, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        // Parent folders are made first, so any nested path under the storage location can be
        // written.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Signs the user "7" in locally (no server account).
    static void logInLocally()
    {
        // Only the user fields are set, with no server account behind them, so server calls with
        // this token are rejected.
        User* user = currentUser();
        user->userId = QStringLiteral("7");
        user->nickName = QStringLiteral("Seven");
        user->userToken = QStringLiteral("token-7");
    }

    // Posts a signed envelope to the stand-in server; the reply envelope.
    QJsonObject post(const char* path, const QJsonObject& param, const std::string& token = std::string())
    {
        // The envelope holds commonData (terminal and a millisecond timestamp) and the request's
        // param, and it is signed as the exact compact bytes that are sent.
        const QJsonObject envelope {
            {QStringLiteral("commonData"),
             QJsonObject {{QStringLiteral("terminal"), QStringLiteral("UnKnow")},
                          {QStringLiteral("timestamp"), QString::number(QDateTime::currentMSecsSinceEpoch())}}},
            {QStringLiteral("param"), param}};
        const QByteArray body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
        httplib::Headers headers {{"sign", LumivelServer::signatureOf(kSalt, body)}};
        // The token header is added only when a token is given, as the first call of
        // registerAndLogIn needs.
        if (!token.empty()) {
            headers.emplace("token", token);
        }
        httplib::Client client("127.0.0.1", m_server->port());
        auto result = client.Post(path, headers, body.toStdString(), "application/json");
        EXPECT_TRUE(result);
        // A failed request gives an empty object after the failed expectation, so callers read
        // empty values instead of crashing.
        return result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object() : QJsonObject();
    }

    // Registers an account on the stand-in server and makes it the current, logged-in user.
    void registerAndLogIn(const char* phone)
    {
        // Registration takes three steps: get a temporary token, request an SMS code with it, and
        // register with the code taken from the outbox. The returned token and uid become the
        // current user's.
        const std::string temp = post("/api/token/v1/temp", {{QStringLiteral("data"), QStringLiteral("1")}})
                                     .value(QStringLiteral("data"))
                                     .toString()
                                     .toStdString();
        post("/api/sms/v1/sendrigstersms",
             {{QStringLiteral("countryCode"), QStringLiteral("0086")}, {QStringLiteral("phone"), QLatin1String(phone)}},
             temp);
        const QJsonObject data = post("/api/user/v1/register",
                                      {{QStringLiteral("channel"), QStringLiteral("1")},
                                       {QStringLiteral("countryCode"), QStringLiteral("0086")},
                                       {QStringLiteral("nickName"), QStringLiteral("Reader Nine")},
                                       {QStringLiteral("phone"), QLatin1String(phone)},
                                       {QStringLiteral("smsCode"), outboxCode(phone)}})
                                     .value(QStringLiteral("data"))
                                     .toObject();
        User* user = currentUser();
        user->userToken = data.value(QStringLiteral("token")).toString();
        user->userId = data.value(QStringLiteral("uid")).toVariant().toString();
        user->nickName = QStringLiteral("Reader Nine");
        ASSERT_FALSE(user->userToken.isEmpty());
        addSecret(user->userToken);
    }

    // The storage location as a test tree: a book, a dot-less book and a hidden file, a cover and parse data.
    void fillStorage()
    {
        // The dot-less file and the hidden file check that a move copies names without an
        // extension and hidden names. The 3000-byte parse file is the whole cache, so the cache
        // size reads "2 K" (3000 / 1024 rounded down).
        writeFile(m_oldLocation + "/reader/bp/a.epub",
                  QByteArray::fromStdString(readWholeFile(testDataPath("epub/childrens-literature.epub"))));
        writeFile(m_oldLocation + "/reader/bp/NOTES", "no dot");
        writeFile(m_oldLocation + "/reader/bp/.secret", "hidden");
        writeFile(m_oldLocation + "/reader/btp/a.jpg", "cover");
        writeFile(m_oldLocation + "/reader/bookdata/a/parse.bin", QByteArray(3000, 'p'));
    }

    QTranslator m_english;
    RecordingHandler m_handler;
    std::unique_ptr<InfoUIService> m_info;
    QStringList m_opened;
    QString m_oldLocation;
};

// ---- Settings ----------------------------------------------------------------------------------------------------

TEST_F(InfoUIServiceTest, CacheSizesShowInWholeUnits)
{
    const struct
    {
        quint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},       {1023, "1023 B"},       {1024, "1 K"},       {1048575, "1023 K"},
        {1048576, "1 M"}, {1073741823, "1023 M"}, {1073741824, "1 G"}, {5368709120ULL, "5 G"},
    };
    withSettings([&](QDialog* dialog) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.bytes);
            EXPECT_EQ(InfoUIService::cacheSizeText(c.bytes), QString::fromLatin1(c.text));
            // finishDirSize puts the same text into the open dialog's label as cacheSizeText
            // returns.
            m_info->finishDirSize(c.bytes);
            EXPECT_EQ(child<QLabel>(dialog, "cacheSize")->text(), QString::fromLatin1(c.text));
        }
    });
}

TEST_F(InfoUIServiceTest, ClearEmptiesTheCacheAndCountsAgain)
{
    fillStorage();
    const QString cache = m_info->cachePath();
    EXPECT_TRUE(cache.endsWith(QStringLiteral("//reader/bookdata/")));
    withSettings([&](QDialog* dialog) {
        QLabel* size = child<QLabel>(dialog, "cacheSize");
        // Waits for the background count of the cache that opened with the dialog, that is the
        // 3000-byte parse file.
        ASSERT_TRUE(QTest::qWaitFor([&] { return size->text() == QStringLiteral("2 K"); }, 30000))
            << size->text().toStdString();
        click(dialog, "clearCache");
        // Clearing empties the cache folder but keeps it, and then starts a new count that reaches
        // "0 B".
        EXPECT_TRUE(QFileInfo(cache).isDir());
        EXPECT_TRUE(QDir(cache).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        EXPECT_EQ(m_handler.hints, QStringList {QStringLiteral("Clear finish !!")});
        EXPECT_TRUE(QTest::qWaitFor([&] { return size->text() == QStringLiteral("0 B"); }, 30000));
    });
    EXPECT_EQ(QFile(m_oldLocation + "/reader/bp/NOTES").size(), 6) << "only the cache goes";
}

TEST_F(InfoUIServiceTest, TheFontBoxFollowsTheSettingAndStoresTheChoice)
{
    withSettings([&](QDialog* dialog) {
        QComboBox* box = child<QComboBox>(dialog, "fontBox");
        // The typeface list loaded with the dialog has filled the box once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->count() > 0; }, 60000));
        // The shared typeface list is replaced after the first fill. Re-running initFontCombBox
        // then shows a fixed list with "Beta Sans" in it twice.
        QList<TypeFace*>& faces = typeFaceList();
        qDeleteAll(faces);
        faces.clear();
        for (const char* family : {"Alpha Serif", "Beta Sans", "Gamma", "Beta Sans"}) {
            auto* face = new TypeFace;
            face->name = QString::fromLatin1(family) + QStringLiteral(" (shown)");
            face->family = QString::fromLatin1(family);
            faces.append(face);
        }
        const struct
        {
            const char* setting;
            int current;
        } cases[] = {{"No Such Family", 0}, {"Gamma", 3}, {"Beta Sans", 4}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.setting);
            m_config->setFontFamily(QString::fromLatin1(c.setting));
            m_handler.fontFamilies.clear();
            m_info->initFontCombBox();
            EXPECT_EQ(box->count(), 5);
            EXPECT_EQ(box->currentIndex(), c.current);
            EXPECT_TRUE(box->itemText(0).endsWith(QStringLiteral("   (default)")));
            // Filling the box must not pass through the change handler, or each refresh would
            // store a font choice.
            EXPECT_TRUE(m_handler.fontFamilies.isEmpty()) << "filling the box chooses nothing";
        }
        box->setCurrentIndex(1);
        EXPECT_EQ(appSetting(QStringLiteral("FontFamily")).toString(), QStringLiteral("Alpha Serif"));
        // Choosing the default entry stores the default family's name, not an empty value.
        box->setCurrentIndex(0);
        EXPECT_FALSE(AppConfigService::defaultFamily().isEmpty());
        EXPECT_EQ(appSetting(QStringLiteral("FontFamily")).toString(), AppConfigService::defaultFamily());
        EXPECT_EQ(m_handler.fontFamilies,
                  (QStringList {QStringLiteral("Alpha Serif"), AppConfigService::defaultFamily()}));
        // The dialog's own title font follows the chosen family.
        EXPECT_EQ(child<QLabel>(dialog, "dialogTitle")->font().family(), AppConfigService::defaultFamily());
    });
}

TEST_F(InfoUIServiceTest, ScrollBarSettingsAreStoredAndReachTheShelf)
{
    withSettings([&](QDialog* dialog) {
        QSpinBox* width = child<QSpinBox>(dialog, "scrollBarWidth");
        // The width starts at 8, and the box allows at most 99.
        EXPECT_EQ(width->value(), 8);
        EXPECT_EQ(width->maximum(), 99);
        width->setValue(14);
        // The setting key is spelled "ScrollBarWith"; each width change triggers one restyle of
        // the shelf.
        EXPECT_EQ(appSetting(QStringLiteral("ScrollBarWith")).toInt(), 14);
        EXPECT_EQ(m_handler.scrollBarRestyles, 1);
        QCheckBox* show = child<QCheckBox>(dialog, "scrollBarShow");
        EXPECT_FALSE(show->isChecked());
        show->setChecked(true);
        show->setChecked(false);
        EXPECT_FALSE(appSetting(QStringLiteral("ScrollBarIsShow")).toBool());
        // Both toggles reach the shelf in order, and the stored value follows the last one.
        EXPECT_EQ(m_handler.scrollBarsVisible, (QList<bool> {true, false}));
    });
}

TEST_F(InfoUIServiceTest, OnlyALoggedInUserCanMoveTheStorage)
{
    for (bool guest : {true, false}) {
        SCOPED_TRACE(guest ? "guest" : "logged in");
        if (!guest) {
            logInLocally();
            makeService();
        }
        withSettings([&](QDialog* dialog) {
            // For a guest the storage-move controls are disabled and the path field is read-only;
            // the other settings stay usable.
            EXPECT_EQ(child<QPushButton>(dialog, "choosePath")->isEnabled(), !guest);
            EXPECT_EQ(child<QPushButton>(dialog, "runCopy")->isEnabled(), !guest);
            EXPECT_EQ(child<QLineEdit>(dialog, "pathEdit")->isReadOnly(), guest);
            EXPECT_TRUE(child<QSpinBox>(dialog, "scrollBarWidth")->isEnabled()) << "the rest works for everyone";
            EXPECT_TRUE(child<QPushButton>(dialog, "clearCache")->isEnabled());
            EXPECT_EQ(child<QLabel>(dialog, "currentPath")->text(), AppConfigService::storageLocation());
        });
    }
}

TEST_F(InfoUIServiceTest, RunMovesTheStorageAndReportsEachStep)
{
    logInLocally();
    makeService();
    fillStorage();
    TempFolder target;
    const QString newLocation = QString::fromStdString(target.path());
    withSettings([&](QDialog* dialog) {
        QLineEdit* edit = child<QLineEdit>(dialog, "pathEdit");
        // Spaces and a tab around the path are trimmed before the path is used.
        edit->setText(QStringLiteral("  ") + newLocation + QStringLiteral(" \t"));
        click(dialog, "runCopy");
        QLabel* status = child<QLabel>(dialog, "copyStatus");
        EXPECT_TRUE(status->isVisible());
        EXPECT_TRUE(child<QProgressBar>(dialog, "copyProgress")->isVisible());
        // The run button stays disabled until the move ends, so a second move cannot start during
        // a copy.
        EXPECT_FALSE(child<QPushButton>(dialog, "runCopy")->isEnabled()) << "one move at a time";
        ASSERT_TRUE(QTest::qWaitFor([&] { return status->text().contains(QStringLiteral("Delete file")); }, 60000));
        // Each step adds a line: data, books and covers are copied, the whole copy is reported,
        // and then the old files are deleted.
        EXPECT_EQ(status->text(),
                  QStringLiteral("Copy data file success !!\nCopy EBook file success !!\nCopy cover success !!"
                                 "\nCopy success !!\nDelete file success"));
        // Every line is inside the label, the last one too.
        EXPECT_LE(status->heightForWidth(status->width()), status->height());
        QProgressBar* progress = child<QProgressBar>(dialog, "copyProgress");
        EXPECT_EQ(progress->value(), progress->maximum());
        // After a successful move the path label, the stored location and the files all point at
        // the new folder, and the old reader folder is gone.
        EXPECT_EQ(child<QLabel>(dialog, "currentPath")->text(), newLocation);
        EXPECT_TRUE(child<QPushButton>(dialog, "runCopy")->isEnabled());
    });
    EXPECT_EQ(AppConfigService::storageLocation(), newLocation);
    EXPECT_EQ(readWholeFile(target.filePath("reader/bp/NOTES")), "no dot");
    EXPECT_EQ(readWholeFile(target.filePath("reader/bp/.secret")), "hidden");
    EXPECT_EQ(readWholeFile(target.filePath("reader/btp/a.jpg")), "cover");
    EXPECT_EQ(readWholeFile(target.filePath("reader/bp/a.epub")),
              readWholeFile(testDataPath("epub/childrens-literature.epub")));
    EXPECT_FALSE(QFileInfo::exists(m_oldLocation + "/reader"));
    EXPECT_TRUE(m_handler.hints.isEmpty());
}

TEST_F(InfoUIServiceTest, AFailedCopyKeepsTheLocationAndTheOldFiles)
{
    logInLocally();
    makeService();
    fillStorage();
    TempFolder target;
    // A folder takes the place of one book in the target.
    QDir().mkpath(QString::fromStdString(target.filePath("reader/bp/a.epub/x")));
    withSettings([&](QDialog* dialog) {
        child<QLineEdit>(dialog, "pathEdit")->setText(QString::fromStdString(target.path()));
        click(dialog, "runCopy");
        QLabel* status = child<QLabel>(dialog, "copyStatus");
        ASSERT_TRUE(QTest::qWaitFor([&] { return status->text().contains(QStringLiteral("fail")); }, 60000));
        // The status stops at the first failure, the location stays the same, and no old file is
        // deleted, including the cache.
        EXPECT_EQ(status->text(), QStringLiteral("Copy data file success !!\nCopy EBook file fail..."));
        EXPECT_TRUE(QTest::qWaitFor([&] { return child<QPushButton>(dialog, "runCopy")->isEnabled(); }, 10000));
        EXPECT_EQ(QDir::cleanPath(child<QLabel>(dialog, "currentPath")->text()), m_oldLocation);
    });
    EXPECT_EQ(QDir::cleanPath(AppConfigService::storageLocation()), m_oldLocation);
    EXPECT_EQ(readWholeFile((m_oldLocation + "/reader/bp/NOTES").toStdString()), "no dot");
    EXPECT_EQ(readWholeFile((m_oldLocation + "/reader/btp/a.jpg").toStdString()), "cover");
    EXPECT_TRUE(QFileInfo::exists(m_oldLocation + "/reader/bookdata/a/parse.bin"));
}

TEST_F(InfoUIServiceTest, RunRefusesMissingAndNestedTargets)
{
    logInLocally();
    makeService();
    fillStorage();
    QDir().mkpath(m_oldLocation + "/elsewhere-inside");
    const struct
    {
        const char* name;
        QString path;
        const char* hint;
    } cases[] = {
        {"empty", QStringLiteral("   "), "path does not exist!"},
        {"no such folder", m_oldLocation + "/absent", "path does not exist!"},
        {"inside the current location", m_oldLocation + "/elsewhere-inside",
         "Please choose a folder outside the current storage location !!"},
        {"the book folder", m_oldLocation + "/reader/bp",
         "Please choose a folder outside the current storage location !!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_handler.hints.clear();
        withSettings([&](QDialog* dialog) {
            child<QLineEdit>(dialog, "pathEdit")->setText(c.path);
            click(dialog, "runCopy");
            EXPECT_EQ(m_handler.hints, QStringList {QString::fromLatin1(c.hint)});
            EXPECT_FALSE(child<QLabel>(dialog, "copyStatus")->isVisible());
        });
    }
    EXPECT_EQ(QDir::cleanPath(AppConfigService::storageLocation()), m_oldLocation);
    EXPECT_EQ(readWholeFile((m_oldLocation + "/reader/bp/NOTES").toStdString()), "no dot");
}

TEST_F(InfoUIServiceTest, NoMoveStartsWhileABookDownloads)
{
    logInLocally();
    makeService();
    fillStorage();
    TempFolder target;
    FileEntity book;
    {
        // A download under way (made, not yet ended) would store its file in the old folders after their copy.
        BookDownLoadService download(&book);
        withSettings([&](QDialog* dialog) {
            child<QLineEdit>(dialog, "pathEdit")->setText(QString::fromStdString(target.path()));
            click(dialog, "runCopy");
            EXPECT_EQ(m_handler.hints,
                      QStringList {QStringLiteral("Books are being downloaded; please move the "
                                                  "storage folder when the downloads have finished.")});
            EXPECT_FALSE(child<QLabel>(dialog, "copyStatus")->isVisible());
            EXPECT_TRUE(child<QPushButton>(dialog, "runCopy")->isEnabled());
        });
    }
    EXPECT_EQ(QDir::cleanPath(AppConfigService::storageLocation()), m_oldLocation);
    EXPECT_EQ(readWholeFile((m_oldLocation + "/reader/bp/NOTES").toStdString()), "no dot");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target.filePath("reader"))));
}

TEST_F(InfoUIServiceTest, ChoosePathWarnsThenFillsThePath)
{
    logInLocally();
    makeService();
    QStringList answers {QStringLiteral("/media/books"), QString()};
    QString title;
    // The chooser is injected in place of a file dialog. It checks that the hint was given before
    // it is asked and starts at the home folder.
    m_info->setDirectoryChooser([&](QWidget*, const QString& caption, const QString& start) {
        title = caption;
        EXPECT_EQ(start, QDir::homePath());
        EXPECT_EQ(m_handler.hints.size(), 1) << "the hint comes first";
        return answers.takeFirst();
    });
    withSettings([&](QDialog* dialog) {
        QLineEdit* edit = child<QLineEdit>(dialog, "pathEdit");
        click(dialog, "choosePath");
        EXPECT_EQ(edit->text(), QStringLiteral("/media/books"));
        m_handler.hints.clear();
        click(dialog, "choosePath");
        // An empty answer, as from a cancelled dialog, clears the field instead of keeping the
        // last path.
        EXPECT_EQ(edit->text(), QString()) << "a cancelled choice empties the path";
    });
    EXPECT_EQ(title, QStringLiteral("Open Directory"));
    EXPECT_EQ(m_handler.hints, QStringList {QStringLiteral("Only support English path, please know !!")});
}

// ---- Help ----------------------------------------------------------------------------------------------------------

TEST_F(InfoUIServiceTest, HelpShowsTheVersionOnEverySystemAndOpensTheLogPage)
{
    const struct
    {
        const char* system;
        const char* version;
        const char* logPage;
    } cases[] = {
        {"UnKnow", "Linux v4.3.3", "/log.html?type=mac"},
        {"MAC", "Mac v4.3.3", "/log.html?type=mac"},
        {"WINDOWS", "Windows v4.3.3", "/log.html?type=win"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        AppConfigService::setSystemTypeForTest(QString::fromLatin1(c.system));
        m_opened.clear();
        withDialog([this] { m_info->showHelpDialog(); },
                   [&](QDialog* dialog) {
                       EXPECT_EQ(dialog->size(), QSize(350, 450));
                       EXPECT_EQ(child<QLabel>(dialog, "versionText")->text(), QString::fromLatin1(c.version));
                       click(dialog, "updateLogButton");
                       click(dialog, "portalButton");
                   });
        // The update-log button opens the site's log page for the system, and the portal button
        // opens the site root, in click order.
        EXPECT_EQ(m_opened,
                  (QStringList {WebServiceConfig::webSiteUrl() + QString::fromLatin1(c.logPage),
                                WebServiceConfig::webSiteUrl() + QStringLiteral("/")}));
    }
}

// ---- User information ----------------------------------------------------------------------------------------

TEST_F(InfoUIServiceTest, TheStorageBarShowsMegabytesOrGigabytesAndTurnsRedBelow100Free)
{
    logInLocally();
    const qint64 mega = 1048576;
    const struct
    {
        qint64 used;
        qint64 total;
        const char* text;
        bool red;
    } cases[] = {
        {0, 1023, "0/1023M", false},     {900, 1023, "900/1023M", false},     {924, 1024, "0.90/1.00G", false},
        {925, 1024, "0.90/1.00G", true}, {1536, 10240, "1.50/10.00G", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        currentUser()->usedSize = c.used * mega + 5;
        currentUser()->totalSize = c.total * mega + 7;
        withUserInfo([&](QDialog* dialog) {
            QProgressBar* bar = child<QProgressBar>(dialog, "storageBar");
            EXPECT_EQ(bar->format(), QString::fromLatin1(c.text));
            EXPECT_EQ(bar->maximum(), c.total);
            EXPECT_EQ(bar->value(), c.used);
            EXPECT_EQ(bar->styleSheet().contains(QStringLiteral("rgb(255, 00, 00)")), c.red);
        });
    }
}

TEST_F(InfoUIServiceTest, MemberLevelsChooseTextBadgeAndButtons)
{
    logInLocally();
    const QString plain = QStringLiteral("QLabel { color:#5C5B5C; }");
    const struct
    {
        int level;
        const char* expiry;
        const char* text;
        QString style;
        const char* badge;
        const char* expiryText;
        bool memberButton;
    } cases[] = {
        {0, "2030-01-01", "Free", plain, "member_free_icon.svg", "Free, no time limit", true},
        {1, "", "Free", QStringLiteral("QLabel { color:#36cc3d;  }"), "member_free_icon.svg", "Free, no time limit",
         true},
        {2, "2030-01-01", "Standard", QStringLiteral("QLabel  { color:#1492c9;  }"), "member_common_icon.svg",
         "2030-01-01 Expire", true},
        {3, "", "Gold", QStringLiteral("QLabel { color:#e51354;  }"), "member_gold_icon.svg", "", true},
        {4, "2031-05-05", "Diamond", QStringLiteral("QLabel { color:#f4c620;  }"), "member_diamond.svg",
         "2031-05-05 Expire", false},
        {7, "2030-01-01", "Free", plain, "member_free_icon.svg", "2030-01-01 Expire", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        currentUser()->memberId = c.level;
        currentUser()->expireTime = QString::fromLatin1(c.expiry);
        withUserInfo([&](QDialog* dialog) {
            QLabel* level = child<QLabel>(dialog, "memberLevel");
            EXPECT_EQ(level->text(), QString::fromLatin1(c.text));
            EXPECT_EQ(level->styleSheet(), c.style);
            EXPECT_EQ(child<SvgWidget>(dialog, "levelIcon")->getNormalFile(),
                      QStringLiteral(":/newbookshelf/newbookshelf/") + QString::fromLatin1(c.badge));
            EXPECT_EQ(child<QLabel>(dialog, "expiry")->text(), QString::fromLatin1(c.expiryText));
            EXPECT_EQ(child<QPushButton>(dialog, "memberButton")->isVisible(), c.memberButton);
            EXPECT_EQ(child<QLabel>(dialog, "nickName")->text(), QStringLiteral("Seven"));
        });
    }
}

TEST_F(InfoUIServiceTest, TheHeadPictureIsTheDownloadedOneOrTheDefault)
{
    logInLocally();
    withUserInfo([&](QDialog* dialog) {
        EXPECT_TRUE(child<SvgWidget>(dialog, "headIcon")->isVisible());
        // Without a downloaded picture the default head icon shows and the picture button is
        // hidden.
        EXPECT_EQ(child<SvgWidget>(dialog, "headIcon")->getNormalFile(),
                  QStringLiteral(":/head/newbookshelf/head/b_1.svg"));
        EXPECT_FALSE(child<QPushButton>(dialog, "headButton")->isVisible());
    });
    QImage head(80, 60, QImage::Format_RGB32);
    head.fill(Qt::darkCyan);
    QDir().mkpath(AppConfigService::bookImageFolder());
    // The picture is looked for as "<userId>.icon" in the book image folder, and the 80x60 image
    // is shown scaled to 46x46.
    ASSERT_TRUE(head.save(AppConfigService::bookImageFolder() + QStringLiteral("7.icon"), "PNG"));
    withUserInfo([&](QDialog* dialog) {
        EXPECT_FALSE(child<SvgWidget>(dialog, "headIcon")->isVisible());
        EXPECT_TRUE(child<QPushButton>(dialog, "headButton")->isVisible());
        EXPECT_EQ(child<QLabel>(dialog, "headLabel")->pixmap(Qt::ReturnByValue).size(), QSize(46, 46));
    });
}

TEST_F(InfoUIServiceTest, SwitchEditAndTheMembershipPages)
{
    logInLocally();
    currentUser()->infoToken = QStringLiteral("web-token");
    withUserInfo([&](QDialog* dialog) {
        click(dialog, "memberButton");
        click(dialog, "howToGetMember");
        // The member button passes the user's info token to the page; the second button opens the
        // member-interests anchor without a token.
        EXPECT_EQ(
            m_opened,
            (QStringList {WebServiceConfig::webSiteUrl() + QStringLiteral("/cloud_storage.html?ut=web-token"),
                          WebServiceConfig::webSiteUrl() + QStringLiteral("/cloud_storage.html#member_interests")}));
        // Switching user closes the dialog, stops painting and logs out once.
        click(dialog, "switchUser");
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(m_handler.paintEnabled);
        EXPECT_EQ(m_handler.logouts, 1);
    });
    withUserInfo([&](QDialog* dialog) {
        // The edit icon closes the dialog and starts one registration.
        clickIcon(child<SvgWidget>(dialog, "editUser"));
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(m_handler.registers, 1);
    });
}

TEST_F(InfoUIServiceTest, AGuestIsAskedToLogInBeforeSigningInOrInviting)
{
    // For a guest both actions only give a hint and ask for a login; no sign-in request reaches
    // the server.
    m_info->reportGift();
    m_info->invitUser();
    EXPECT_EQ(m_handler.hints,
              (QStringList {QStringLiteral("Please, Login first !"),
                            QStringLiteral(
                                "Please, Login first to Invite friends to sign up for more cloud storage space !! ")}));
    EXPECT_EQ(m_handler.logins, 2);
    EXPECT_EQ(m_server->requestCount("/api/user/v1/dailyClick"), 0);
}

TEST_F(InfoUIServiceTest, SignInRewardsOnceADayAndRefreshesTheStorageBar)
{
    // A real server account is needed, because the sign-in request is checked against the
    // registered token.
    registerAndLogIn("13900000009");
    withUserInfo([&](QDialog* dialog) {
        QProgressBar* bar = child<QProgressBar>(dialog, "storageBar");
        click(dialog, "signButton");
        ASSERT_TRUE(waitFor([&] { return !m_handler.hints.isEmpty(); }));
        EXPECT_EQ(m_handler.hints.last(), QStringLiteral("SignSuccess : you get 10M cloud space"));
        // A successful sign-in asks the handler once for fresh user information, with this service
        // as the receiver.
        ASSERT_EQ(m_handler.userInfoRequests, 1);
        EXPECT_EQ(m_handler.userInfoReceiver, m_info.get());
        // The refreshed user information reaches the open dialog.
        m_handler.userInfoFinished(QStringLiteral("link"));
        EXPECT_EQ(bar->format(), QStringLiteral("0.00/1.01G"));

        // The second sign-in the same day reaches the server, but it only says it is done and asks
        // for no new user information.
        clickIcon(child<SvgWidget>(dialog, "signIcon"));
        ASSERT_TRUE(waitFor([&] { return m_handler.hints.size() == 2; }));
        EXPECT_EQ(m_handler.hints.last(), QStringLiteral("Sign finish !!"));
        EXPECT_EQ(m_handler.userInfoRequests, 1);
    });
    EXPECT_EQ(m_server->requestCount("/api/user/v1/dailyClick"), 2);
}

TEST_F(InfoUIServiceTest, AFailedSignInShowsTheServersMessage)
{
    logInLocally();
    makeService();
    m_info->reportGift();
    ASSERT_TRUE(waitFor([&] { return !m_handler.hints.isEmpty(); }));
    // The token set by logInLocally is unknown to the server, so the server's message is shown and
    // no refresh is asked for.
    EXPECT_FALSE(m_handler.hints.last().isEmpty()) << "the unknown token's message";
    EXPECT_EQ(m_handler.userInfoRequests, 0);
}

// ---- Invitation ----------------------------------------------------------------------------------------------

TEST_F(InfoUIServiceTest, TheInvitationPutsThePosterOnTheClipboard)
{
    logInLocally();
    currentUser()->defaultInvitationSize = QStringLiteral("150M");
    QApplication::clipboard()->clear();
    withDialog([this] { m_info->invitUser(); },
               [&](QDialog* dialog) {
                   const QImage poster = QApplication::clipboard()->image();
                   // The poster is copied to the clipboard at 600x1060, and the dialog shows it at
                   // a third of that size, 200x353.
                   EXPECT_EQ(poster.size(), QSize(600, 1060));
                   EXPECT_EQ(child<QLabel>(dialog, "posterPicture")->pixmap(Qt::ReturnByValue).size(), QSize(200, 353));
                   clickIcon(child<SvgWidget>(dialog, "closeIcon"));
                   EXPECT_FALSE(dialog->isVisible());
               });
    EXPECT_TRUE(m_handler.hints.isEmpty());
}

// ---- Looking at it ---------------------------------------------------------------------------------------------

// Renders every dialog in both shelf themes (into LUMIVEL_RENDER_DIR when it is set, to look at them) and checks
// that each panel shows its theme's background.
TEST_F(InfoUIServiceTest, TheDialogsRenderInTheDayAndNightThemes)
{
    logInLocally();
    User* user = currentUser();
    user->memberId = 2;
    user->expireTime = QStringLiteral("2030-06-30");
    user->usedSize = 318LL * 1048576;
    user->totalSize = 2048LL * 1048576;
    user->defaultInvitationSize = QStringLiteral("150M");
    fillStorage();
    // The invitation's QR code, made as the controller makes it.
    ASSERT_TRUE(
        QRCodeService::makeImage(QStringLiteral("http://127.0.0.1:8090/register.html?ic=K7PQ2M&terminal=UnKnow"))
            .save(m_handler.qrCode));
    // Built after the QR code file exists at the path the handler gives the invitation.
    makeService();
    const QString folder = qEnvironmentVariableIsSet("LUMIVEL_RENDER_DIR") ? qEnvironmentVariable("LUMIVEL_RENDER_DIR")
                                                                           : QString::fromStdString(m_home.path());
    const struct
    {
        const char* name;
        std::function<void()> show;
    } dialogs[] = {
        {"settings", [this] { m_info->showSettingDialog(); }},
        {"help", [this] { m_info->showHelpDialog(); }},
        {"userinfo", [this] { m_info->showUserInfoDialog(); }},
        {"invite", [this] { m_info->invitUser(); }},
    };
    for (const char* theme : {"day", "night"}) {
        m_handler.theme = QString::fromLatin1(theme);
        // Each theme's popup background color is taken from the handler's page style, so the pixel
        // check follows the theme.
        const QColor background(m_handler.currentPageStyle()->popupBackgroundColor);
        for (const auto& d : dialogs) {
            SCOPED_TRACE(std::string(d.name) + " " + theme);
            withDialog(d.show, [&](QDialog* dialog) {
                // Only the settings dialog has the font box; the test waits for its font list and
                // cache size, so the image shows the filled dialog.
                if (QComboBox* box = dialog->findChild<QComboBox*>(QStringLiteral("fontBox"))) {
                    EXPECT_TRUE(QTest::qWaitFor([&] { return box->count() > 0; }, 60000));
                    EXPECT_TRUE(
                        QTest::qWaitFor([&] { return !child<QLabel>(dialog, "cacheSize")->text().isEmpty(); }, 30000));
                }
                QApplication::processEvents();
                QWidget* panel = child<QWidget>(dialog, "infoPanel");
                const QImage image = panel->grab().toImage();
                // A pixel in the middle of the panel, 3 px above its bottom edge, must show the
                // theme's background.
                EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() - 3).rgb(), background.rgb());
                dialog->grab().save(folder + QStringLiteral("/info-") + QString::fromLatin1(d.name) + QLatin1Char('-')
                                    + QString::fromLatin1(theme) + QStringLiteral(".png"));
                // The invitation dialog also saves the poster placed on the clipboard.
                if (dialog->objectName() == QLatin1String("inviteDialog")) {
                    QApplication::clipboard()->image().save(folder + QStringLiteral("/info-poster.png"));
                }
            });
        }
    }
}

} // namespace
