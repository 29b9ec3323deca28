/*
 * Exercises WordSettingUIService, the reader's text settings panel, for a guest user whose values
 * live under the "-1/" group of a temporary "ReaderConfig.ini". open() builds a fresh
 * ConfigCoreService, a RecordingReaderHandler and the panel. It installs a dialog runner that
 * notes which keys and calls opening produced, clears the call list, shows the dialog and runs the
 * test's actions inside it. The tests click and type into the panel's widgets. They then check
 * what reached the settings file, the configuration and the handler: layout requests, page mode,
 * repaints and messages. The typeface source maker is a static setting; the fixture puts back the
 * default when each test ends.
 */
#include "qtreader/src/page/ui/WordSettingUIService.h"

#include <memory>

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTranslator>
#include <QWidget>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/ButtonIconTextIcon.h"
#include "qtreader/common/src/ui/IconSvgWidget.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "tests/support/RecordingPopupCloser.h"
#include "tests/support/RecordingReaderHandler.h"
#include "tests/support/TestFiles.h"

namespace {

// A typeface list handed over at once, as the shelf's would be after gathering.
class ListTypeFaceSource : public TypeFaceSource
{
public:
    explicit ListTypeFaceSource(QList<TypeFaceEntry> faces)
        : m_faces(std::move(faces))
    { }
    // finish is emitted during load, so the panel gets the whole list without waiting.
    void load() override { emit finish(); }
    QList<TypeFaceEntry> typeFaces() const override { return m_faces; }

private:
    QList<TypeFaceEntry> m_faces;
};

// A guest's reader configuration in a fresh "ReaderConfig.ini", a recording reading area on a 1200 x 800 surface
// and the panel. open() runs the panel; the test acts on the dialog while it is "modal" through `whileOpen`.
class WordSettingUIServiceTest : public ::testing::Test
{
protected:
    WordSettingUIServiceTest()
        : m_settings(QString::fromStdString(m_folder.filePath("ReaderConfig.ini")), QSettings::IniFormat)
    {
        m_surface.resize(1200, 800);
    }

    // The maker is static and outlives the fixture; an empty maker is put back so that later tests
    // do not get a list source.
    ~WordSettingUIServiceTest() override { WordSettingUIService::setTypeFaceSourceMaker(TypeFaceSourceMaker()); }

    // Every value goes under "-1/", the guest user id that open() gives the configuration.
    void store(const QString& key, const QString& value) { m_settings.setValue(QStringLiteral("-1/") + key, value); }

    // Loads the configuration, then opens the panel in the stored theme and runs `whileOpen` while it shows.
    void open(const std::function<void(WordSettingUIService&)>& whileOpen)
    {
        // Each open replaces the configuration, handler and panel, so values stored since the last
        // open are read fresh.
        m_config = std::make_unique<ConfigCoreService>(QStringLiteral("-1"), &m_settings);
        m_config->load();
        m_handler = std::make_unique<RecordingReaderHandler>(m_config.get(), m_config->getStyleName());
        m_panel = std::make_unique<WordSettingUIService>(m_handler.get(), &m_closer, &m_surface, &m_container);
        m_panel->setDialogRunner([this, whileOpen](QDialog* dialog) {
            // Taken before the dialog shows, so these record only what building and opening the
            // panel did.
            m_keysAfterOpening = m_settings.allKeys();
            m_callsAfterOpening = m_handler->calls;
            // Cleared so that whileOpen sees only the calls its own actions cause.
            m_handler->calls.clear();
            dialog->show();
            whileOpen(*m_panel);
        });
        // The runner above does the actual showing; showWordSetting returns once whileOpen has
        // finished.
        m_panel->showWordSetting(m_handler->pageStyle());
    }

    // Counts exact matches only, so the argument must include any ":value" suffix.
    int calls(const QString& name) const { return m_handler->calls.count(name); }

    TempFolder m_folder;
    QSettings m_settings;
    QWidget m_surface;
    QWidget m_container;
    RecordingPopupCloser m_closer;
    std::unique_ptr<ConfigCoreService> m_config;
    std::unique_ptr<RecordingReaderHandler> m_handler;
    std::unique_ptr<WordSettingUIService> m_panel;
    QStringList m_keysAfterOpening;
    QStringList m_callsAfterOpening;
};

// How the handler records a layout request for user -1.
const QString kLayOut = QStringLiteral("startChangeConfig:-1");

TEST_F(WordSettingUIServiceTest, OpeningLaysNothingOutAndRewritesOnlyTheMenuMode)
{
    store(QStringLiteral("SelectionMenuMode"), QStringLiteral("Right"));
    store(QStringLiteral("pageNum"), QStringLiteral("1"));
    open([](WordSettingUIService& panel) {
        // Values never stored come from the configuration's defaults.
        EXPECT_EQ(panel.textSizeSpinBox()->value(), 18);
        EXPECT_EQ(panel.lineSpaceSpinBox()->value(), 25);
        EXPECT_EQ(panel.leftMarginEdit()->text(), "60");
        EXPECT_EQ(panel.rightMarginEdit()->text(), "60");
        // The right margin follows the left one and cannot be edited on its own.
        EXPECT_FALSE(panel.rightMarginEdit()->isEnabled());
        EXPECT_TRUE(panel.singlePageRadio()->isChecked());
        EXPECT_TRUE(panel.rightMenuRadio()->isChecked());
        EXPECT_EQ(panel.selectedLineSpacePreset(), 0);
    });
    // Only the two keys stored before opening exist, so opening wrote no new value.
    EXPECT_EQ(m_keysAfterOpening, (QStringList {"-1/SelectionMenuMode", "-1/pageNum"}));
    EXPECT_EQ(m_settings.value("-1/SelectionMenuMode").toString(), "Right");
    EXPECT_FALSE(m_callsAfterOpening.contains(kLayOut));
    EXPECT_FALSE(m_callsAfterOpening.contains("repaintReader"));
    // Opening runs the popup closer once, with close type 8 registered.
    EXPECT_EQ(m_closer.closeRuns, 1);
    EXPECT_EQ(m_closer.types, QList<int> {8});
}

TEST_F(WordSettingUIServiceTest, LineSpacePresetsWriteOnlyChanges)
{
    open([this](WordSettingUIService& panel) {
        // 25 is already the line space, so the click writes nothing and causes no layout.
        QTest::mouseClick(panel.lineSpacePreset(25), Qt::LeftButton);
        EXPECT_EQ(calls(kLayOut), 0);
        EXPECT_FALSE(m_settings.contains("-1/lineSpace"));

        QTest::mouseClick(panel.lineSpacePreset(35), Qt::LeftButton);
        EXPECT_EQ(m_config->getLineSpace(), 35);
        EXPECT_EQ(m_settings.value("-1/lineSpace").toInt(), 35);
        EXPECT_EQ(calls(kLayOut), 1);
        EXPECT_EQ(panel.selectedLineSpacePreset(), 35);
        // The chosen preset shows its hover icon.
        EXPECT_TRUE(panel.lineSpacePreset(35)->styleSheet().contains("lineSpace_more_hover.svg"));

        // Typing one key at a time writes and lays out after each key; 20 is no preset.
        m_handler->calls.clear();
        panel.lineSpaceSpinBox()->setFocus();
        panel.lineSpaceSpinBox()->selectAll();
        QStringList written;
        // Each key is written at once: after "2" the line space is 2, and after "0" it is 20, with
        // one layout each.
        for (const char* key : {"2", "0"}) {
            QTest::keyClicks(panel.lineSpaceSpinBox(), key);
            written.append(QString::number(m_config->getLineSpace()));
        }
        EXPECT_EQ(written, (QStringList {"2", "20"}));
        EXPECT_EQ(calls(kLayOut), 2);
        // 20 matches no preset, so none is selected and 35 loses its check.
        EXPECT_EQ(panel.selectedLineSpacePreset(), 0);
        EXPECT_FALSE(panel.lineSpacePreset(35)->isChecked());

        // The preset that was left behind sets its value again.
        QTest::mouseClick(panel.lineSpacePreset(35), Qt::LeftButton);
        EXPECT_EQ(m_config->getLineSpace(), 35);
    });
}

TEST_F(WordSettingUIServiceTest, MarginsAreSharedAndAnEmptyEditStoresZero)
{
    open([this](WordSettingUIService& panel) {
        QLineEdit* left = panel.leftMarginEdit();
        left->setFocus();
        left->selectAll();
        // The third digit is refused, so "600" leaves "60" in the edit.
        QTest::keyClicks(left, "600");
        EXPECT_EQ(left->text(), "60");
        EXPECT_EQ(panel.rightMarginEdit()->text(), "60");

        left->selectAll();
        QTest::keyClick(left, Qt::Key_Backspace);
        // The right edit mirrors the left one, even when it is empty.
        EXPECT_EQ(panel.rightMarginEdit()->text(), "");
        QTest::mouseClick(panel.marginOkButton(), Qt::LeftButton);
        // An empty margin is stored as 0 when OK is clicked; the up-down space keeps its 60.
        EXPECT_EQ(m_settings.value("-1/LeftRightSpace").toInt(), 0);
        EXPECT_EQ(m_config->getUpDownSpace(), 60);
        EXPECT_EQ(calls(kLayOut), 1);

        // "OK" lays out again even without a change.
        QTest::mouseClick(panel.marginOkButton(), Qt::LeftButton);
        EXPECT_EQ(calls(kLayOut), 2);
    });
}

TEST_F(WordSettingUIServiceTest, PagesSetTheModeAndTheReaderAreaSize)
{
    store(QStringLiteral("pageNum"), QStringLiteral("1"));
    open([this](WordSettingUIService& panel) {
        QTest::mouseClick(panel.doublePageRadio(), Qt::LeftButton);
        EXPECT_EQ(m_config->getPageNum(), 2);
        // Two pages split the 1200-pixel surface, so each is 1200 / 2 = 600 wide.
        EXPECT_EQ(m_config->getReadAreaConfig().screenWidth, 600);
        // The page mode is set before the layout is requested.
        EXPECT_EQ(m_handler->calls, (QStringList {"setPageMode:2", kLayOut}));

        m_handler->calls.clear();
        // Asking for the mode already in force sends nothing.
        panel.doublePage();
        EXPECT_TRUE(m_handler->calls.isEmpty());

        QTest::mouseClick(panel.singlePageRadio(), Qt::LeftButton);
        EXPECT_EQ(m_config->getPageNum(), 1);
        EXPECT_EQ(m_config->getReadAreaConfig().screenWidth, 1200);
        EXPECT_EQ(m_handler->calls, (QStringList {"setPageMode:1", kLayOut}));
    });
}

TEST_F(WordSettingUIServiceTest, TypefaceEntriesFollowTheStoredFamily)
{
    WordSettingUIService::setTypeFaceSourceMaker([](const QString&, QThreadPool*) {
        // Each entry pairs a display name with the family that the setting stores.
        return std::make_unique<ListTypeFaceSource>(
            QList<TypeFaceEntry> {{"Serif One", "SerifOne"}, {"Sans Two", "SansTwo"}});
    });
    const struct
    {
        const char* stored;
        int entry;
    } cases[] = {{"SansTwo", 2}, {"SerifOne", 1}, {"NoSuchFamily", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        store(QStringLiteral("fontName"), c.stored);
        open([&c](WordSettingUIService& panel) {
            EXPECT_EQ(panel.fontComboBox()->count(), 3);
            EXPECT_EQ(panel.fontComboBox()->currentIndex(), c.entry);
        });
        // A family that is not in the list is still kept in the configuration as stored.
        EXPECT_EQ(m_config->getFontName(), c.stored);
        EXPECT_FALSE(m_callsAfterOpening.contains(kLayOut));
    }

    open([this](WordSettingUIService& panel) {
        panel.fontComboBox()->setCurrentIndex(1);
        // Picking entry 1 stores its family, not its display name, and lays out once.
        EXPECT_EQ(m_settings.value("-1/fontName").toString(), "SerifOne");
        EXPECT_EQ(calls(kLayOut), 1);
    });
}

TEST_F(WordSettingUIServiceTest, SelectionMenuNeitherLaysOutNorRepaints)
{
    open([this](WordSettingUIService& panel) {
        QTest::mouseClick(panel.rightMenuRadio(), Qt::LeftButton);
        EXPECT_EQ(m_settings.value("-1/SelectionMenuMode").toString(), "Right");
        QTest::mouseClick(panel.followMenuRadio(), Qt::LeftButton);
        EXPECT_EQ(m_config->getSelectionMenuMode(), 1);
        // The menu mode is written to the settings only; the handler hears nothing.
        EXPECT_TRUE(m_handler->calls.isEmpty()) << m_handler->calls.join(", ").toStdString();
    });
}

TEST_F(WordSettingUIServiceTest, ThemeButtonsMarkTheStoredThemeAndApplyAPick)
{
    store(QStringLiteral("StyleName"), QStringLiteral("3"));
    store(QStringLiteral("CustomBackground"), QStringLiteral("#123456"));
    QList<PageStyle*> emitted;
    open([this, &emitted](WordSettingUIService& panel) {
        QObject::connect(&panel, &WordSettingUIService::setCurrentPageStyle,
                         [&emitted](PageStyle* style) { emitted.append(style); });
        const QList<ButtonIconTextIcon*> buttons = panel.themeButtons();
        ASSERT_EQ(buttons.size(), 4);
        for (int i = 0; i < buttons.size(); ++i) {
            SCOPED_TRACE(i);
            // A custom background is stored, so no theme button is checked, though theme 3's
            // button still shows its mark icon.
            EXPECT_FALSE(buttons[i]->isChecked());
            EXPECT_EQ(buttons[i]->rightIcon->getNormalFile(),
                      i == 2 ? QString(":/newreader/newreader/all_right_orange.svg") : QString());
        }

        QTest::mouseClick(buttons[2], Qt::LeftButton);
        EXPECT_EQ(m_config->getStyleName(), "3");
        // Choosing a theme empties the custom background.
        EXPECT_EQ(m_settings.value("-1/CustomBackground").toString(), "");
        ASSERT_EQ(emitted.size(), 1);
        // The chosen theme's style is announced once, with its key.
        EXPECT_EQ(emitted[0]->key, "3");
        EXPECT_EQ(calls("clearSeachResultUI"), 1);

        QTest::mouseClick(buttons[0], Qt::LeftButton);
        EXPECT_EQ(m_config->getStyleName(), "1");
        EXPECT_EQ(buttons[0]->rightIcon->getNormalFile(), ":/newreader/newreader/all_right_black.svg");
        // The mark icon moves to the new theme's button and leaves the old one blank.
        EXPECT_EQ(buttons[2]->rightIcon->getNormalFile(), "");
    });
}

TEST_F(WordSettingUIServiceTest, CustomColoursRepaintOnceEachAndAThemeRemovesThem)
{
    open([this](WordSettingUIService& panel) {
        // Sets two colours and then cancels: each change is applied as it happens, and cancelling
        // keeps the last one.
        panel.setColorDialogRunner([](QDialog* dialog) {
            auto* colours = qobject_cast<QColorDialog*>(dialog);
            ASSERT_NE(colours, nullptr);
            colours->setCurrentColor(QColor(0x12, 0xAB, 0xEF));
            colours->setCurrentColor(QColor(0x20, 0x30, 0x40));
            colours->reject();
        });
        QTest::mouseClick(panel.customBackgroundButton(), Qt::LeftButton);
        // One repaint for each colour change.
        EXPECT_EQ(calls("repaintReader"), 2);
        EXPECT_EQ(m_config->getCustomBackground(), "#203040");
        // The theme name stays at its default of "2" while a custom background is in use.
        EXPECT_EQ(m_config->getStyleName(), "2");
        EXPECT_TRUE(panel.dialog()->findChild<QWidget*>("wordSettingPanel")->styleSheet().contains("#203040"));

        QTest::mouseClick(panel.themeButtons()[3], Qt::LeftButton);
        EXPECT_EQ(m_config->getCustomBackground(), "");
        const QString sheet = panel.dialog()->findChild<QWidget*>("wordSettingPanel")->styleSheet();
        EXPECT_FALSE(sheet.contains("#203040"));
        // Theme 4's own panel background replaces the custom colour.
        EXPECT_TRUE(sheet.contains("background-color:#3B3A3B"));
    });
}

TEST_F(WordSettingUIServiceTest, EveryThemeHasItsIcons)
{
    for (const char* key : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(key);
        store(QStringLiteral("StyleName"), key);
        open([key](WordSettingUIService& panel) {
            // Set LUMIVEL_SHOT_DIR to keep a picture of the panel in each style.
            const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
            if (!shots.isEmpty()) {
                panel.dialog()->grab().save(shots + QStringLiteral("/settings-panel-%1.png").arg(key));
            }
            const QStringList files = panel.iconFiles();
            // At least 14 icons, each named after the theme key and present in the resources.
            EXPECT_GE(files.size(), 14);
            for (const QString& file : files) {
                EXPECT_TRUE(file.endsWith(QStringLiteral("_%1.svg").arg(key))) << file.toStdString();
                EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
            }
            for (int preset : {35, 25, 15}) {
                const QString sheet = panel.lineSpacePreset(preset)->styleSheet();
                const int at = sheet.indexOf("hover.svg");
                ASSERT_GE(at, 0);
                // The path runs from just after "url(" to the end of "hover.svg", whose 9
                // characters give the length: for "url(a_hover.svg)" with "url(" at 0, from is 4,
                // at is 6, and the mid is 6 + 9 - 4 = 11 characters, "a_hover.svg".
                const int from = sheet.lastIndexOf("url(", at) + 4;
                EXPECT_TRUE(QFile::exists(sheet.mid(from, at + 9 - from))) << sheet.toStdString();
            }
        });
    }
    // The mark icons and the style icons are shared by all themes, so they are checked once,
    // outside the loop.
    for (const char* mark : {"all_right_black", "all_right_green", "all_right_orange", "EInk", "moon"}) {
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/newreader/newreader/%1.svg").arg(mark))) << mark;
    }
    store(QStringLiteral("StyleName"), "4");
    open([](WordSettingUIService& panel) {
        // Theme 4's panel uses its own text colour.
        EXPECT_TRUE(panel.dialog()->findChild<QWidget*>("wordSettingPanel")->styleSheet().contains("color:#AAA;"));
    });
}

// The chosen radio button is filled with the theme's mark colour and the other is an empty ring on the panel, in
// every theme: at night the chosen one used to vanish into the panel while the other shone white.
TEST_F(WordSettingUIServiceTest, TheChosenRadioButtonIsFilledAndTheOtherEmptyInEveryTheme)
{
    for (const char* key : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(key);
        store(QStringLiteral("StyleName"), key);
        open([this](WordSettingUIService& panel) {
            const PageStyle* style = m_handler->pageStyle();
            const QList<QRadioButton*> radios = panel.dialog()->findChildren<QRadioButton*>();
            ASSERT_GE(radios.size(), 4);
            for (QRadioButton* radio : radios) {
                SCOPED_TRACE(radio->text().toStdString());
                QStyleOptionButton option;
                // The option is filled as the button fills it for painting, so the style gives the
                // same indicator rectangle that was drawn.
                option.initFrom(radio);
                option.text = radio->text();
                option.icon = radio->icon();
                option.iconSize = radio->iconSize();
                const QRect mark = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
                // The centre of the indicator tells a filled mark from an empty ring.
                const QColor centre = radio->grab().toImage().pixelColor(mark.center());
                const QString expected
                    = radio->isChecked() ? style->color40 : QColor(style->panelBackgroundColor).name();
                EXPECT_EQ(centre.name().toStdString(), QColor(expected).name().toStdString());
            }
        });
    }
}

TEST_F(WordSettingUIServiceTest, TheCloseButtonEndsTheDialogAndAddFontHints)
{
    bool stillOpen = true;
    open([&stillOpen, this](WordSettingUIService& panel) {
        // The dialog's first push button is its close button.
        QTest::mouseClick(panel.dialog()->findChildren<QPushButton*>().first(), Qt::LeftButton);
        // Read inside the runner, because the panel and dialog are rebuilt by the next open.
        stillOpen = panel.dialog()->isVisible();
        panel.showUsrAddTypeHint();
        EXPECT_EQ(m_handler->calls.last(), "showMessage:Please, Typeface file add to bookshelf !!");
    });
    // The click ended the dialog while whileOpen was still running.
    EXPECT_FALSE(stillOpen);
}

// In English and in Chinese the panel's texts are words, and no title, button or entry of the font list is cut.
TEST_F(WordSettingUIServiceTest, TextsAreWordsThatFitInBothLanguages)
{
    // Called before the ":/language" translation files are loaded.
    AppResourceService::initResources();
    WordSettingUIService::setTypeFaceSourceMaker([](const QString&, QThreadPool*) {
        return std::make_unique<ListTypeFaceSource>(
            QList<TypeFaceEntry> {{"Noto Serif Display Condensed Light Italic", "Noto Serif"}});
    });
    const struct
    {
        const char* translation;
        const char* margins;
        const char* custom;
    } cases[] = {
        {":/language/language/lang_English.qm", "Page margins", "Custom background"},
        {":/language/language/lang_Chinses.qm", "页边距", "自定义背景"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.translation);
        QTranslator translator;
        ASSERT_TRUE(translator.load(QString::fromUtf8(c.translation)));
        // Installed before open, so the panel is built with this language's texts.
        QCoreApplication::installTranslator(&translator);
        open([&c](WordSettingUIService& panel) {
            QCoreApplication::processEvents();
            bool marginsFound = false;
            for (QLabel* label : panel.dialog()->findChildren<QLabel*>()) {
                // Hidden or empty labels are skipped; every other label must be at least as wide
                // as its text needs.
                if (label->isVisible() && !label->text().isEmpty()) {
                    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
                    marginsFound = marginsFound || label->text() == QString::fromUtf8(c.margins);
                }
            }
            EXPECT_TRUE(marginsFound);
            QPushButton* custom = panel.customBackgroundButton();
            EXPECT_EQ(custom->text(), QString::fromUtf8(c.custom));
            for (QPushButton* button : panel.dialog()->findChildren<QPushButton*>()) {
                if (!button->text().isEmpty()) {
                    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
                        << button->text().toStdString();
                }
            }
            QComboBox* fonts = panel.fontComboBox();
            ASSERT_EQ(fonts->count(), 2);
            // Entry 0 must show translated text, not the untranslated key.
            EXPECT_FALSE(fonts->itemText(0).contains(QStringLiteral("DefaultFamily")));
            for (int i = 0; i < fonts->count(); ++i) {
                // The drop-down list must be wide enough for the longest entry.
                EXPECT_GE(fonts->view()->minimumWidth(), fonts->fontMetrics().horizontalAdvance(fonts->itemText(i)))
                    << fonts->itemText(i).toStdString();
            }
        });
        // Removed before the translator goes out of scope, so the next language starts with only
        // its own translator.
        QCoreApplication::removeTranslator(&translator);
    }
}

} // namespace
