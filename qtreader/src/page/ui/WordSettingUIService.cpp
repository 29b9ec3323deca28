/*
 * Builds and runs the reading settings panel: rows for text size and typeface, page margins,
 * single or double page, line space with three presets, page themes with a custom background
 * colour, and the selection menu's placement. showWordSetting builds the widgets, styles them
 * through updateStyle, loads the stored values, fills the font box and then runs the dialog
 * through m_runDialog, which by default blocks in exec. Each control's slot writes its value to
 * the ConfigCoreService that the handler returns, and most then ask the handler to lay the book
 * out again with startChangeConfig(-1). The typeface list comes from a maker shared by the whole
 * process; each finish of its source refills the font box. Choosing a theme or a custom colour
 * emits setCurrentPageStyle and styles the panel again.
 */
#include "qtreader/src/page/ui/WordSettingUIService.h"

#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSize>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/ThemeService.h"
#include "qtreader/common/src/ui/ButtonIconTextIcon.h"
#include "qtreader/common/src/ui/IconSvgWidget.h"
#include "qtreader/src/page/PopupCloseService.h"
#include "qtreader/src/page/widget/AppConfigProxy.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PaginationFonts.h"
#include "qtreader/src/service/text/ReaderHandler.h"

namespace {

// The widest the font box may grow in its 500-pixel row beside the size box and the add button.
const int kFontBoxMaxWidth = 240;

// Icon paths are this folder, an icon prefix, the theme key and ".svg"; for example, prefix
// "arrow_up_" with key k gives ":/newreader/newreader/arrow_up_k.svg".
const QString kIconFolder = QStringLiteral(":/newreader/newreader/");
// The settings panel's close type with the popup closer.
constexpr int kSettingPanelCloseType = 8;
// Line-space presets, top to bottom of the row: more, middle, less space.
constexpr int kPresets[] = {35, 25, 15};

// A function-local static, so one maker serves every panel. It stays empty until
// setTypeFaceSourceMaker runs, and while it is empty showWordSetting makes no source and the font
// box holds only the default entry.
TypeFaceSourceMaker& typeFaceSourceMaker()
{
    static TypeFaceSourceMaker maker;
    return maker;
}

// Values other than 35 and 25 get the "less" prefix, which includes the preset 15.
QString presetIconName(int preset)
{
    switch (preset) {
    case 35:
        return QStringLiteral("lineSpace_more_");
    case 25:
        return QStringLiteral("linespace_middle_");
    default:
        return QStringLiteral("linespace_less_");
    }
}

// Whole numbers of at most `top`: a longer or larger number cannot even be typed (the toolkit's validator lets
// "600" through as an intermediate value when the top has three digits too).
class MarginValidator : public QIntValidator
{
public:
    MarginValidator(int bottom, int top, QObject* parent)
        : QIntValidator(bottom, top, parent)
    { }

    // With top 500, typing "600" makes the base class answer Intermediate; the value is above top,
    // so Invalid is returned and the keystroke is rejected. "5" is below the bottom of 10 but is
    // not above top, so it stays Intermediate and the user can go on to type "50".
    State validate(QString& input, int& pos) const override
    {
        const State state = QIntValidator::validate(input, pos);
        bool number = false;
        const int value = input.toInt(&number);
        if (state == Intermediate && number && value > top()) {
            return Invalid;
        }
        return state;
    }
};

// The default runner for both dialogs: exec blocks until the dialog closes, while the event loop
// keeps delivering signals such as the typeface source's finish.
void runModally(QDialog* dialog)
{
    dialog->exec();
}

} // namespace

// The panel has no QObject parent. The first keys of the page style map, at most four and in the
// order keys() returns them, are paired with check icons, so index i of m_themeKeys matches index
// i of m_checkIcons. buildThemeRow and themeButtongGroupToggled use that index as the button id.
// Keys beyond the fourth get no button.
WordSettingUIService::WordSettingUIService(ReaderHandler* handler, PopupCloseService* closer, QWidget* readerArea,
                                           QWidget* container)
    : QObject(nullptr)
    , m_handler(handler)
    , m_closer(closer)
    , m_readerArea(readerArea)
    , m_container(container)
    , m_runDialog(runModally)
    , m_runColorDialog(runModally)
{
    ThemeService themes;
    themes.initPageStyles();
    const QStringList checks = {QStringLiteral("all_right_black.svg"), QStringLiteral("all_right_green.svg"),
                                QStringLiteral("all_right_orange.svg"), QStringLiteral("all_right_green.svg")};
    const QList<QString> keys = themes.pageStyleMap()->keys();
    for (int i = 0; i < keys.size() && i < checks.size(); ++i) {
        m_themeKeys.append(keys[i]);
        m_checkIcons.append(kIconFolder + checks[i]);
    }
}

WordSettingUIService::~WordSettingUIService() = default;

// Replaces the shared maker. showWordSetting reads the maker each time it builds a panel, so the
// new maker applies to panels built from then on; a panel that is already open keeps its source.
void WordSettingUIService::setTypeFaceSourceMaker(TypeFaceSourceMaker maker)
{
    typeFaceSourceMaker() = std::move(maker);
}

// May be null; every slot that writes a setting checks for null first.
ConfigCoreService* WordSettingUIService::config() const
{
    return m_handler->configCoreService();
}

// The interface font: the app config proxy's family, or the default family when the handler has no
// proxy.
QString WordSettingUIService::fontFamily() const
{
    AppConfigProxy* app = m_handler->appConfig();
    const QString family = app != nullptr ? app->fontFamily() : AppConfigService::defaultFamily();
    // Without a registered interface font the application's own font stands in (an empty family would fall back
    // to an arbitrary one).
    return family.isEmpty() ? QApplication::font().family() : family;
}

QDialog* WordSettingUIService::dialog() const
{
    return m_dialog.dialog;
}

// Button ids equal preset values, so 25 returns the middle button. A value that is not a preset,
// or a call before the panel is built, returns null.
QPushButton* WordSettingUIService::lineSpacePreset(int value) const
{
    if (m_lineSpaceGroup == nullptr) {
        return nullptr;
    }
    return qobject_cast<QPushButton*>(m_lineSpaceGroup->button(value));
}

// Makes a 500-pixel row with an icon and a title, then a stretch. The layout goes back through
// `controls`, so the caller's widgets follow the stretch and sit at the right end. Rows, titles
// and icons are appended in build order, and updateStyle relies on that order: title indexes 0, 2
// and 4, and row icons matched against its list of six prefixes.
QWidget* WordSettingUIService::makeRow(int height, QLabel** title, IconSvgWidget** icon, QHBoxLayout** controls)
{
    auto* row = new QWidget(m_panel);
    row->setObjectName(QStringLiteral("settingRow"));
    row->setAttribute(Qt::WA_StyledBackground, true);
    row->setFixedSize(500, height);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    *icon = new IconSvgWidget(QString(), row);
    (*icon)->setFixedSize(30, 30);
    *title = new QLabel(row);
    // 80 pixels hold the titles in Chinese; longer translations widen their title rather than cut it (updateStyle
    // sets each title's width from its text in its font).
    (*title)->setMinimumWidth(80);
    layout->addWidget(*icon);
    layout->addWidget(*title);
    layout->addStretch();
    *controls = layout;
    m_rows.append(row);
    m_titles.append(*title);
    m_rowIcons.append(*icon);
    return row;
}

// Builds a new panel on every call and replaces m_panel. The order matters: the widgets exist
// before updateStyle styles them, the connections exist before initValues, and the dialog runs
// last.
void WordSettingUIService::showWordSetting(PageStyle* style)
{
    m_style = style;
    m_panel = new QWidget;
    m_panel->setObjectName(QStringLiteral("wordSettingPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground, true);
    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(10, 10, 10, 30);
    panelLayout->setSpacing(5);

    // Other popups close first; only then does this panel register its own close type.
    if (m_closer != nullptr) {
        m_closer->runClose();
        m_closer->addCloseType(kSettingPanelCloseType);
    }

    // Title row: only the close button at the right end.
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addStretch();
    m_closeButton = new QPushButton(m_panel);
    m_closeButton->setFixedSize(14, 14);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    titleRow->addWidget(m_closeButton);
    connect(m_closeButton, &QPushButton::clicked, this, &WordSettingUIService::closeWindow);
    panelLayout->addLayout(titleRow);

    QLabel* title = nullptr;
    IconSvgWidget* icon = nullptr;
    QHBoxLayout* controls = nullptr;

    // Typeface: text size, typeface, "Add font".
    panelLayout->addWidget(makeRow(100, &title, &icon, &controls));
    title->setText(tr("Word"));
    m_textSize = new QSpinBox(m_panel);
    m_textSize->setFixedSize(50, 30);
    m_textSize->setSuffix(QStringLiteral("px"));
    // Below 8 pixels the layout draws nothing readable; 0 would draw nothing at all.
    m_textSize->setRange(8, 99);
    m_textSize->setSingleStep(1);
    m_fontBox = new QComboBox(m_panel);
    m_fontBox->setFixedHeight(26);
    m_fontBox->setFixedWidth(180);
    m_fontBox->setView(new QListView(m_fontBox));
    m_addFont = new QPushButton(tr("Add font"), m_panel);
    m_addFont->setFixedHeight(24);
    m_addFont->setMinimumWidth(70);
    m_addFont->setCursor(Qt::PointingHandCursor);
    controls->addWidget(m_textSize);
    controls->addWidget(m_fontBox);
    controls->addWidget(m_addFont);

    // Page margins: left/right and top/bottom share one value each.
    panelLayout->addWidget(makeRow(60, &title, &icon, &controls));
    title->setText(tr("Page margin"));
    auto makeEdit = [this](bool enabled) {
        auto* edit = new QLineEdit(m_panel);
        edit->setFixedSize(35, 26); // room for three digits
        // A range of 10 to 500, at most three digits, which fits the 35-pixel edit.
        edit->setValidator(new MarginValidator(10, 500, edit));
        edit->setEnabled(enabled);
        if (!enabled) {
            edit->setFocusPolicy(Qt::NoFocus);
        }
        return edit;
    };
    m_leftEdit = makeEdit(true);
    // The right and bottom edits are disabled mirrors. updateRightLineEdit and updateDownLineEdit
    // copy the left and top text into them, and finishPageMagin reads only the left and top edits.
    m_rightEdit = makeEdit(false);
    m_upEdit = makeEdit(true);
    m_downEdit = makeEdit(false);
    const QList<QPair<QString, QLineEdit*>> margins = {
        {tr("PSLeft"), m_leftEdit}, {tr("PSRight"), m_rightEdit}, {tr("PSUp"), m_upEdit}, {tr("PSDown"), m_downEdit}};
    for (const auto& margin : margins) {
        auto* label = new QLabel(margin.first, m_panel);
        controls->addWidget(label);
        controls->addWidget(margin.second);
    }
    m_marginOk = new QPushButton(tr("OK"), m_panel);
    m_marginOk->setFixedSize(34, 24);
    m_marginOk->setCursor(Qt::PointingHandCursor);
    controls->addWidget(m_marginOk);

    // Pages per spread.
    panelLayout->addWidget(makeRow(60, &title, &icon, &controls));
    title->setText(tr("Double column"));
    m_pageGroup = new QButtonGroup(m_panel);
    m_single = new QRadioButton(tr("Single"), m_panel);
    m_double = new QRadioButton(tr("Double"), m_panel);
    // Ids 1 and 2 are the page counts that singlePage and doublePage store and pass to
    // setPageMode.
    m_pageGroup->addButton(m_single, 1);
    m_pageGroup->addButton(m_double, 2);
    controls->addWidget(m_single);
    controls->addSpacing(20);
    controls->addWidget(m_double);

    // Line space: spin box and three presets.
    panelLayout->addWidget(makeRow(60, &title, &icon, &controls));
    title->setText(tr("Line space"));
    m_lineSpace = new QSpinBox(m_panel);
    m_lineSpace->setFixedSize(50, 30);
    m_lineSpace->setSuffix(QStringLiteral("px"));
    m_lineSpace->setRange(0, 99);
    m_lineSpace->setSingleStep(1);
    controls->addWidget(m_lineSpace);
    m_lineSpaceGroup = new QButtonGroup(m_panel);
    // Each preset button's id is its line-space value, so lineSpaceButtonGroupToggled can hand the
    // id straight to the spin box.
    for (int preset : kPresets) {
        auto* button = new QPushButton(m_panel);
        button->setObjectName(QStringLiteral("lineSpace%1").arg(preset));
        button->setFixedSize(30, 30);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        m_lineSpaceGroup->addButton(button, preset);
        controls->addWidget(button);
    }

    // Themes.
    panelLayout->addWidget(makeRow(60, &title, &icon, &controls));
    title->setText(tr("Switch theme"));
    buildThemeRow(controls);

    // Selection menu placement.
    panelLayout->addWidget(makeRow(60, &title, &icon, &controls));
    title->setText(tr("Word Menu"));
    m_menuGroup = new QButtonGroup(m_panel);
    m_follow = new QRadioButton(tr("Follow"), m_panel);
    m_right = new QRadioButton(tr("Right"), m_panel);
    // Ids 1 and 2 are the selection menu modes. initValues checks "Follow" for mode 1 and "Right"
    // for any other mode.
    m_menuGroup->addButton(m_follow, 1);
    m_menuGroup->addButton(m_right, 2);
    controls->addWidget(m_follow);
    controls->addSpacing(20);
    controls->addWidget(m_right);

    auto* outer = new QVBoxLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);
    m_dialog.create(outer, QStringLiteral("{background-color:#FFFFFF; border-radius:4px;}"), nullptr, true, 40, false);
    if (m_container != nullptr) {
        // setParent with the dialog's own window flags keeps it a separate window while the
        // container owns it.
        m_dialog.dialog->setParent(m_container, m_dialog.dialog->windowFlags());
    }

    updateStyle(style);
    // The option buttons use the reading font's family at 11 points, or the interface font when no
    // reading font is stored.
    const QString readingFamily = config() != nullptr ? config()->getFontName() : QString();
    QFont optionFont(readingFamily.isEmpty() ? fontFamily() : readingFamily);
    optionFont.setPointSize(11);
    for (QWidget* option : QList<QWidget*> {m_single, m_double, m_follow, m_right, m_addFont, m_marginOk}) {
        option->setFont(optionFont);
    }

    connect(m_textSize, qOverload<int>(&QSpinBox::valueChanged), this, &WordSettingUIService::fontSizeValueChanged);
    connect(m_addFont, &QPushButton::clicked, this, &WordSettingUIService::showUsrAddTypeHint);
    connect(m_leftEdit, &QLineEdit::textChanged, this, &WordSettingUIService::updateRightLineEdit);
    connect(m_upEdit, &QLineEdit::textChanged, this, &WordSettingUIService::updateDownLineEdit);
    connect(m_marginOk, &QPushButton::clicked, this, &WordSettingUIService::finishPageMagin);
    connect(m_pageGroup, &QButtonGroup::idToggled, this, &WordSettingUIService::morePageButtonGroupToggled);
    connect(m_lineSpace, qOverload<int>(&QSpinBox::valueChanged), this, &WordSettingUIService::lineSpaceValueChanged);
    connect(m_lineSpaceGroup, &QButtonGroup::idToggled, this, &WordSettingUIService::lineSpaceButtonGroupToggled);
    connect(m_menuGroup, &QButtonGroup::idToggled, this, &WordSettingUIService::selectionMenuShowButtonGroupToggled);
    connect(m_themeGroup, &QButtonGroup::idToggled, this, &WordSettingUIService::themeButtongGroupToggled);
    connect(m_customButton, &QPushButton::clicked, this, &WordSettingUIService::showColor);

    // Runs after the connections, so its text changes reach the mirror slots and fill the disabled
    // right and bottom edits. The size and line-space slots see the stored value and return
    // without writing.
    initValues();
    initFontCombBox();
    // Loading starts before the dialog runs, so a finish that arrives while the modal dialog is
    // open still refills the font box.
    const TypeFaceSourceMaker& maker = typeFaceSourceMaker();
    if (maker) {
        m_typeFaces = maker(m_handler->userId(), m_handler->threadPool());
    }
    if (m_typeFaces != nullptr) {
        connect(m_typeFaces.get(), &TypeFaceSource::finish, this, &WordSettingUIService::initFontCombBox);
        m_typeFaces->load();
    }
    // By default this blocks until the dialog closes, so every connection and value must be in
    // place before this call.
    m_runDialog(m_dialog.dialog);
}

// Makes one checkable button per key that still exists in a fresh ThemeService's map; a skipped
// key leaves a gap in the ids. Only the stored style's button shows its check icon. The first two
// keys get a grey border and the rest get none.
void WordSettingUIService::buildThemeRow(QHBoxLayout* row)
{
    m_themeGroup = new QButtonGroup(m_panel);
    m_themeGroup->setExclusive(true);
    ThemeService themes;
    const QString stored = config() != nullptr ? config()->getStyleName() : QString();
    for (int i = 0; i < m_themeKeys.size(); ++i) {
        const QString& key = m_themeKeys[i];
        if (!themes.pageStyleMap()->contains(key)) {
            continue;
        }
        PageStyle* theme = themes.pageStyle(key);
        auto* button = new ButtonIconTextIcon(0, 2, m_panel);
        button->setObjectName(key);
        button->setFixedSize(40, 20);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        const QString border = i < 2 ? QStringLiteral("1px solid #D3D3D3") : QStringLiteral("none");
        button->setStyleSheet(QStringLiteral("QPushButton{background-color:%1; border-radius:2px; border:%2;}")
                                  .arg(theme->splitterColor, border));
        button->rightIcon->setFixedSize(18, 18);
        button->rightIcon->setSvgFiles(key == stored ? m_checkIcons[i] : QString(), QString());
        button->rightIcon->setVisible(key == stored);
        button->leftIcon->setVisible(false);
        m_themeGroup->addButton(button, i);
        m_themeButtons.append(button);
        row->addWidget(button);
    }
    // The first button gets the EInk icon and the last the moon icon. With a single theme both
    // land on the same button, and the moon is set last.
    if (!m_themeButtons.isEmpty()) {
        ButtonIconTextIcon* first = m_themeButtons.first();
        first->leftIcon->setFixedSize(20, 12);
        first->leftIcon->setSvgFiles(kIconFolder + QStringLiteral("EInk.svg"), QString());
        first->leftIcon->setVisible(true);
        ButtonIconTextIcon* last = m_themeButtons.last();
        last->leftIcon->setFixedSize(15, 15);
        last->leftIcon->setSvgFiles(kIconFolder + QStringLiteral("moon.svg"), QString());
        last->leftIcon->setVisible(true);
    }
    m_customButton = new QPushButton(tr("customBackground"), m_panel);
    m_customButton->setFixedHeight(20);
    m_customButton->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_customButton);
    row->addStretch();
}

// Does nothing without a config. A page count of 1 checks "Single"; any other count checks
// "Double".
void WordSettingUIService::initValues()
{
    ConfigCoreService* settings = config();
    if (settings == nullptr) {
        return;
    }
    m_textSize->setValue(settings->getTextSize());
    m_lineSpace->setValue(settings->getLineSpace());
    m_leftEdit->setText(QString::number(settings->getLeftRightSpace()));
    m_upEdit->setText(QString::number(settings->getUpDownSpace()));
    (settings->getPageNum() == 1 ? m_single : m_double)->setChecked(true);
    (settings->getSelectionMenuMode() == 1 ? m_follow : m_right)->setChecked(true);
}

void WordSettingUIService::closeWindow()
{
    if (m_dialog.dialog != nullptr) {
        m_dialog.dialog->close();
    }
}

// Entry 0 is the default family; entries 1 to n are the source's faces in order. The current entry
// is the last face whose family equals the stored name, and a stored default family forces entry
// 0. Runs when the panel is built and again after each finish.
void WordSettingUIService::initFontCombBox()
{
    if (m_fontBox == nullptr) {
        return;
    }
    // Refilling must not write the setting: the change slot is connected only after the current entry is set.
    disconnect(m_fontBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
               &WordSettingUIService::systemCurrentIndexChanged);
    m_fontBox->clear();
    m_fontBox->addItem(tr("WenQuanYi Micro Hei") + QStringLiteral("   ") + tr("DefaultFamily"));
    const QList<TypeFaceEntry> faces = m_typeFaces != nullptr ? m_typeFaces->typeFaces() : QList<TypeFaceEntry>();
    const QString stored = config() != nullptr ? config()->getFontName() : QString();
    int current = 0;
    for (int i = 0; i < faces.size(); ++i) {
        m_fontBox->addItem(faces[i].name);
        if (faces[i].family == stored) {
            current = i + 1;
        }
    }
    if (stored == AppConfigService::defaultFamily()) {
        current = 0;
    }
    // Every entry shows whole, in the box (as far as the row allows) and in its list.
    int widest = 0;
    for (int i = 0; i < m_fontBox->count(); ++i) {
        widest = qMax(widest, m_fontBox->fontMetrics().horizontalAdvance(m_fontBox->itemText(i)));
    }
    // The box fits its widest entry plus 36 pixels for padding and the arrow, kept between 180 and
    // 240. For example, widest 250 gives a 240 box with a list at least 286 wide; widest 100 gives
    // 180.
    m_fontBox->setFixedWidth(qBound(180, widest + 36, kFontBoxMaxWidth));
    m_fontBox->view()->setMinimumWidth(widest + 36);
    m_fontBox->setCurrentIndex(current);
    connect(m_fontBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &WordSettingUIService::systemCurrentIndexChanged);
}

// Index 0 stores the default family; index i stores the family of face i-1 as the source reports
// it now. An index beyond the current list is ignored. After storing, the fonts for the new family
// and size are prepared and the layout restarts.
void WordSettingUIService::systemCurrentIndexChanged(int index)
{
    ConfigCoreService* settings = config();
    if (index < 0 || settings == nullptr) {
        return;
    }
    if (index == 0) {
        const QString family = AppConfigService::defaultFamily();
        if (family.isEmpty()) {
            qWarning() << "WordSettingUIService AppConfigService::DefaultFamily is empty !!";
        }
        settings->setFontName(family);
    } else {
        const QList<TypeFaceEntry> faces = m_typeFaces != nullptr ? m_typeFaces->typeFaces() : QList<TypeFaceEntry>();
        if (index > faces.size()) {
            return;
        }
        settings->setFontName(faces[index - 1].family);
    }
    PaginationFonts::prepare(settings->getFontName(), settings->getTextSize());
    m_handler->startChangeConfig(-1);
}

// An unchanged value returns early, so setting the stored size in initValues causes no new layout.
void WordSettingUIService::fontSizeValueChanged(int value)
{
    ConfigCoreService* settings = config();
    if (settings == nullptr || settings->getTextSize() == value) {
        return;
    }
    settings->setTextSize(value);
    PaginationFonts::prepare(settings->getFontName(), settings->getTextSize());
    m_handler->startChangeConfig(-1);
}

void WordSettingUIService::showUsrAddTypeHint()
{
    m_handler->showMessage(tr("Please, Typeface file add to bookshelf !!"));
}

void WordSettingUIService::updateRightLineEdit(const QString& text)
{
    m_rightEdit->setText(text);
}

void WordSettingUIService::updateDownLineEdit(const QString& text)
{
    m_downEdit->setText(text);
}

// Margins are written only on OK, never while typing.
void WordSettingUIService::finishPageMagin()
{
    ConfigCoreService* settings = config();
    if (settings == nullptr) {
        return;
    }
    // Text that is not a number (an emptied edit) gives 0.
    settings->setLeftRightSpace(m_leftEdit->text().toInt());
    settings->setUpDownSpace(m_upEdit->text().toInt());
    m_handler->startChangeConfig(-1);
}

// Switching the exclusive group emits idToggled twice, once with false for the old button and once
// with true for the new one; only the true one acts.
void WordSettingUIService::morePageButtonGroupToggled(int id, bool checked)
{
    if (!checked) {
        return;
    }
    if (id == 1) {
        singlePage();
    } else if (id == 2) {
        doublePage();
    }
}

// Does nothing when the handler is already in single-page mode. Otherwise it stores the whole
// reading area size as the page size.
void WordSettingUIService::singlePage()
{
    ConfigCoreService* settings = config();
    if (settings == nullptr || m_handler->pageMode() == 1) {
        return;
    }
    const QSize size = m_readerArea != nullptr ? m_readerArea->size() : QSize();
    qDebug() << "WordSettingUIService::setSinglePage readerAreaSize : " << size;
    settings->setReaderAreaSize(size);
    settings->setPageNum(1);
    m_handler->setPageMode(1);
    m_handler->startChangeConfig(-1);
}

void WordSettingUIService::doublePage()
{
    ConfigCoreService* settings = config();
    if (settings == nullptr || m_handler->pageMode() == 2) {
        return;
    }
    const QSize size = m_readerArea != nullptr ? m_readerArea->size() : QSize();
    // Each page gets half the area's width; an area of 1200 x 800 stores 600 x 800.
    settings->setReaderAreaSize(QSize(size.width() / 2, size.height()));
    settings->setPageNum(2);
    m_handler->setPageMode(2);
    m_handler->startChangeConfig(-1);
}

// Stores the value, then selects the preset that equals it exactly: 25 selects the middle preset,
// while 26 selects none (0), and restyles the presets.
void WordSettingUIService::lineSpaceValueChanged(int value)
{
    ConfigCoreService* settings = config();
    if (settings == nullptr || settings->getLineSpace() == value) {
        return;
    }
    settings->setLineSpace(value);
    m_handler->startChangeConfig(-1);
    m_selectedPreset = 0;
    for (int preset : kPresets) {
        if (preset == value) {
            m_selectedPreset = preset;
        }
    }
    restyleLineSpacePresets();
}

// Clicking a preset moves the spin box, and lineSpaceValueChanged then does the writing and
// restyling.
void WordSettingUIService::lineSpaceButtonGroupToggled(int id, bool checked)
{
    if (checked) {
        m_lineSpace->setValue(id);
    }
}

// Does nothing before the panel is built or before a style is known. The selected preset gets the
// accent background and the hover icon; the others get the theme's icon and show the accent only
// on hover.
void WordSettingUIService::restyleLineSpacePresets()
{
    if (m_lineSpaceGroup == nullptr || m_style == nullptr) {
        return;
    }
    const QString key = m_style->key;
    const QString accent = m_style->selectedColor;
    // A checked preset that no longer matches is unchecked, so that clicking it again sets its value again.
    m_lineSpaceGroup->setExclusive(false);
    for (int preset : kPresets) {
        QAbstractButton* button = m_lineSpaceGroup->button(preset);
        const QString normal = kIconFolder + presetIconName(preset) + key + QStringLiteral(".svg");
        const QString hover = kIconFolder + presetIconName(preset) + QStringLiteral("hover.svg");
        QString sheet;
        if (preset == m_selectedPreset) {
            sheet = QStringLiteral("QPushButton{border:none; border-radius:5px; background-color:%1; image:url(%2);}")
                        .arg(accent, hover);
        } else {
            sheet = QStringLiteral("QPushButton{border:none; border-radius:5px; background-color:transparent; "
                                   "image:url(%1);} QPushButton:hover{background-color:%2; image:url(%3);}")
                        .arg(normal, accent, hover);
        }
        button->setStyleSheet(sheet);
        // Blocking signals keeps setChecked from re-entering lineSpaceButtonGroupToggled and
        // setting the spin box.
        const QSignalBlocker blocker(button);
        button->setChecked(preset == m_selectedPreset);
    }
    m_lineSpaceGroup->setExclusive(true);
}

// Ignores the unchecked half of a switch and any id other than 1 or 2.
void WordSettingUIService::selectionMenuShowButtonGroupToggled(int id, bool checked)
{
    ConfigCoreService* settings = config();
    if (!checked || settings == nullptr || (id != 1 && id != 2)) {
        return;
    }
    settings->setSelectionMenuMode(id);
}

// Clears every check icon first, even for the unchecked half of a switch. For the checked theme it
// stores the key, drops any custom background, emits the new style, clears the search results,
// shows that button's check icon and restyles the panel.
void WordSettingUIService::themeButtongGroupToggled(int id, bool checked)
{
    for (ButtonIconTextIcon* button : m_themeButtons) {
        button->rightIcon->setSvgFiles(QString(), QString());
        button->rightIcon->setVisible(false);
    }
    ConfigCoreService* settings = config();
    if (!checked || settings == nullptr || id < 0 || id >= m_themeKeys.size()) {
        return;
    }
    const QString key = m_themeKeys[id];
    settings->setStyleName(key);
    settings->setCustomBackground(QString());
    ThemeService themes;
    PageStyle* style = themes.pageStyle(key);
    emit setCurrentPageStyle(style);
    m_handler->clearSeachResultUI();
    if (id < m_themeButtons.size()) {
        m_themeButtons[id]->rightIcon->setSvgFiles(m_checkIcons[id], QString());
        m_themeButtons[id]->rightIcon->setVisible(true);
    }
    updateStyle(style);
}

// The colour dialog lives on the stack and is destroyed when this method returns. By default the
// runner blocks, and each colour the user browses is applied at once through currentColorChanged.
void WordSettingUIService::showColor()
{
    QColorDialog colours(m_container);
    colours.setModal(true);
    connect(&colours, &QColorDialog::currentColorChanged, this, &WordSettingUIService::currentColorChanged);
    m_runColorDialog(&colours);
}

// Stores the colour as "#rrggbb" (QColor::name), repaints the reader, and emits the handler's
// resulting page style. updateStyle then uses the custom colour as the panel background.
void WordSettingUIService::currentColorChanged(const QColor& colour)
{
    ConfigCoreService* settings = config();
    if (settings == nullptr) {
        return;
    }
    const QString name = colour.name();
    qDebug() << "WordSettingUIService::currentColorChanged" << name;
    settings->setCustomBackground(name);
    m_handler->repaintReader();
    PageStyle* style = m_handler->pageStyle();
    emit setCurrentPageStyle(style);
    m_handler->clearSeachResultUI();
    updateStyle(style);
}

// Does nothing for a null style or before the panel exists. m_iconFiles is rebuilt to list every
// icon file this pass names, in the order they are named.
void WordSettingUIService::updateStyle(PageStyle* style)
{
    if (style == nullptr || m_panel == nullptr) {
        return;
    }
    m_style = style;
    m_iconFiles.clear();
    const QString key = style->key;
    const QString custom = config() != nullptr ? config()->getCustomBackground() : QString();
    const QString background = custom.isEmpty() ? style->panelBackgroundColor : custom;
    const QString text = style->menuTextColor;
    const QString accent = style->selectedColor;
    // Records each file it names in m_iconFiles as it builds the path.
    auto icon = [this, &key](const QString& prefix) {
        const QString file = kIconFolder + prefix + key + QStringLiteral(".svg");
        m_iconFiles.append(file);
        return file;
    };

    m_panel->setStyleSheet(
        QStringLiteral(
            "QWidget#wordSettingPanel{background-color:%1; border:1px solid %2; border-radius:4px;}"
            "QLabel{background:transparent; color:%3;}"
            "QRadioButton{border:none; background:transparent; color:%3;}"
            // An empty ring on the panel, the chosen one filled with the theme's mark colour (color40:
            // the accent by day, green at night, where the selection grey would vanish on the panel).
            "QRadioButton::indicator{width:10px; height:10px; border-radius:6px; border:1px solid #A8A8A8;"
            " background-color:%1;}"
            "QRadioButton::indicator:checked{background-color:%7; border:1px solid %7;}"
            "QWidget#settingRow{background:transparent; border:none; border-bottom:1px solid %4; border-radius:0px;}"
            // "99px" must fit the 50 px box beside its arrows.
            "QSpinBox{background-color:#FFFBF0; border:1px solid #A8A8A8; border-radius:5px; padding-left:2px;"
            " color:#454545; font-size:12px;}"
            "QSpinBox::up-button{image:url(%5); border:none; width:10px; padding-right:3px;}"
            "QSpinBox::down-button{image:url(%6); border:none; width:10px; padding-right:3px;}"
            "QLineEdit{background-color:#FFFBF0; border:1px solid #A8A8A8; border-radius:5px; padding-left:5px;"
            " color:#454545;}"
            "QLineEdit:disabled{color:#888888;}")
            .arg(background, style->panelBorderColor, text, style->separatorColor, icon(QStringLiteral("arrow_up_")),
                 icon(QStringLiteral("arrow_down_")), style->color40));

    m_closeButton->setStyleSheet(
        QStringLiteral("QPushButton{border:none; background:transparent; image:url(%1);}").arg(icon("delete_")));
    const QStringList rowIcons
        = {QStringLiteral("reader_setting_typeface_"),    QStringLiteral("reader_setting_border_space_"),
           QStringLiteral("reader_setting_single_page_"), QStringLiteral("reader_setting_linespace_"),
           QStringLiteral("reader_setting_theme_"),       QStringLiteral("reader_setting_selection_menu_")};
    for (int i = 0; i < m_rowIcons.size() && i < rowIcons.size(); ++i) {
        m_rowIcons[i]->setSvgFiles(icon(rowIcons[i]), QString());
    }
    m_single->setIcon(QIcon(icon(QStringLiteral("reader_setting_single_page_"))));
    m_double->setIcon(QIcon(icon(QStringLiteral("double_page_"))));

    const QString family = fontFamily();
    QFont titleFont(family);
    titleFont.setPointSize(11);
    // Indexes follow the row build order: 0 is the typeface row, 2 the page row, 4 the theme row.
    for (int i = 0; i < m_titles.size(); ++i) {
        // Typeface, pages and theme titles at 11 points; the others keep their size.
        if (i == 0 || i == 2 || i == 4) {
            m_titles[i]->setFont(titleFont);
        }
    }
    // value(5) gives null when there is no sixth title, and the null check skips it.
    for (QWidget* widget : QList<QWidget*> {m_titles.value(5), m_follow, m_right, m_addFont, m_marginOk}) {
        if (widget != nullptr) {
            QFont font = widget->font();
            font.setFamily(family);
            widget->setFont(font);
        }
    }
    // In their fonts now: each title as wide as its text (80 pixels at least, which aligns the Chinese ones), and
    // the buttons as wide as theirs.
    for (QLabel* title : qAsConst(m_titles)) {
        title->setMinimumWidth(qMax(80, title->fontMetrics().horizontalAdvance(title->text()) + 4));
    }
    for (QPushButton* button : QList<QPushButton*> {m_addFont, m_customButton}) {
        if (button != nullptr) {
            button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 16);
        }
    }

    m_fontBox->setStyleSheet(
        QStringLiteral("QComboBox{border:1px solid #A8A8A8; border-radius:5px; background-color:%1; color:%2;"
                       " padding:3px;}"
                       "QComboBox::drop-down{width:15px; border:none;}"
                       "QComboBox::down-arrow{image:url(%3); width:10px; height:10px;}"
                       "QComboBox QAbstractItemView{background-color:%1; color:%2; min-width:100px; padding-left:5px;"
                       " min-height:430px; outline:none;}"
                       "QScrollBar:vertical{width:%4px; background:transparent;}"
                       "QScrollBar::handle:vertical{background:%5; border-radius:3px;}"
                       "QScrollBar::add-line, QScrollBar::sub-line{height:0px;}")
            .arg(background, text, icon(QStringLiteral("arrow_down_")))
            .arg(m_handler->appConfig() != nullptr ? m_handler->appConfig()->scrollBarWidth() : 8)
            .arg(accent));

    const QString accentButton
        = QStringLiteral("QPushButton{background-color:%1; color:#FFF; border:none; border-radius:5px;}").arg(accent);
    m_addFont->setStyleSheet(accentButton);
    m_marginOk->setStyleSheet(accentButton);
    m_customButton->setStyleSheet(
        QStringLiteral("QPushButton{background-color:%1; color:%2; border:none; border-radius:5px; padding-left:3px;"
                       " padding-right:3px;}")
            .arg(accent, style->selectedTextColor));
    // These calls only record the preset icon files in m_iconFiles; restyleLineSpacePresets sets
    // the preset styles.
    for (int preset : kPresets) {
        icon(presetIconName(preset));
    }
    restyleLineSpacePresets();
}
