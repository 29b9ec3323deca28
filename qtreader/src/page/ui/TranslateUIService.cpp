/*
 * Runs the translation popup of one mark. initTranslateDialog builds a frameless dialog over the
 * reading area once. showTranslate binds the mark, hands it to the highlight store's memory and
 * places the dialog beside it, and runTranslate then asks TranslateService for the mark's content.
 * Only the newest request's answer is taken (request is compared with the sender). The answer
 * fills the word, paraphrase, tense and example sections and turns each phonetic, translation or
 * paraphrase line into a tickable item; the ticked items, joined in tick order, become the mark's
 * comment painted on the page. closeTranslate saves or updates the mark through the
 * StressUIManager unless it was deleted or the user is a guest. deleteTranslate either deletes the
 * stored mark or only drops a new one from memory.
 */
#include "qtreader/src/page/ui/TranslateUIService.h"

#include <memory>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDebug>
#include <QDialog>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/WindowCommonService.h"
#include "qtreader/src/page/CatalogService.h"
#include "qtreader/src/page/PageResources.h"
#include "qtreader/src/page/PopupCloseService.h"
#include "qtreader/src/page/translate/PronunciationService.h"
#include "qtreader/src/page/translate/TranslateEntity.h"
#include "qtreader/src/page/translate/TranslateResult.h"
#include "qtreader/src/page/translate/TranslateService.h"
#include "qtreader/src/page/ui/StressUIManager.h"
#include "qtreader/src/page/ui/TranslateReaderHost.h"
#include "qtreader/src/service/text/ConfigCoreService.h"

namespace {

const char* const kLogTag = "TranslateUIService";
// The popup closer's close type that the popup registers when it is shown and when it is unpinned.
constexpr int kCloseType = 5;
// Bar heights, also subtracted from the dialog height when the scroll area is sized.
constexpr int kTitleBarHeight = 30;
constexpr int kBottomBarHeight = 16;
// Ids of the mode buttons in modeGroup; they are also the selection show modes written to the
// configuration.
constexpr int kMenuMode = 1;
constexpr int kTranslateMode = 2;

// Shared look of every item check box: a 14-pixel indicator with one picture unticked and another
// ticked.
const char* const kItemCheckStyle
    = "QCheckBox::indicator { width: 14px; height: 14px;  }"
      "QCheckBox::indicator:enabled:unchecked { image: url(:/newreader/newreader/multi_unselect.svg); }"
      "QCheckBox::indicator:enabled:checked   { image: url(:/newreader/newreader/multi_selected.svg); }";

QCheckBox* makeItemCheckBox(QWidget* parent)
{
    auto* box = new QCheckBox(parent);
    box->setCursor(Qt::PointingHandCursor);
    box->setStyleSheet(QString::fromLatin1(kItemCheckStyle));
    return box;
}

// An empty family keeps the default font family; only the size and the weight are set.
QFont fontOf(const QString& family, int pointSize, bool bold = false)
{
    QFont font;
    if (!family.isEmpty()) {
        font.setFamily(family);
    }
    font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}

// The destination languages of destLanguageIndexChanged, as API codes.
const char* const kLanguageCodes[] = {"en", "zh", "cht", "jp", "kor", "fra", "de", "spa", "ru"};

} // namespace

// The object gets no parent: the popup map deletes it. The widget is kept only as the dialog's
// parent. The destination language starts as the first code of kLanguageCodes.
TranslateUIService::TranslateUIService(TranslateReaderHost* handler, CatalogService* catalogService,
                                       PopupCloseService* popupCloser, StressUIManager* stressManager, QWidget* parent)
    : QObject(nullptr)
    , destLanguage(QStringLiteral("en"))
    , handler(handler)
    , catalogService(catalogService)
    , popupCloser(popupCloser)
    , stressManager(stressManager)
    , parentWidget(parent)
{
    initPageResources();
}

TranslateUIService::~TranslateUIService()
{
    // The dialog is a child of the reading area; it goes with its popup unless the area took it along already.
    delete dialog.data();
}

// Built again on each call from kLanguageCodes, so index i of a language chooser stands for
// kLanguageCodes[i], with indexes 0 to 8.
QStringList TranslateUIService::languageCodes()
{
    QStringList codes;
    for (const char* code : kLanguageCodes) {
        codes << QString::fromLatin1(code);
    }
    return codes;
}

// Ids run from 0 to nextItemId-1 without gaps, because addItem and addParaphraseRow hand them out
// in turn. The list is therefore in item order: phonetic, translation, then paraphrases, whichever
// of them the result had.
QList<QCheckBox*> TranslateUIService::itemCheckBoxes() const
{
    QList<QCheckBox*> boxes;
    for (int id = 0; id < nextItemId; ++id) {
        boxes << qobject_cast<QCheckBox*>(itemGroup->button(id));
    }
    return boxes;
}

// Runs once; a second call returns because dialog is set. It must come before showTranslate, which
// does nothing without a dialog.
void TranslateUIService::initTranslateDialog()
{
    if (dialog != nullptr) {
        return;
    }
    const QString readingFont = handler->fontName();
    const QString appFont = handler->appFontFamily();

    // The background is translucent, so only the frame inside the layout's 5-pixel margin is
    // painted.
    dialog = new QDialog(parentWidget);
    dialog->setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    dialog->setAttribute(Qt::WA_TranslucentBackground);
    dialog->setFixedSize(dialogSize);
    // Pressing anywhere below the top 3 pixels drags the popup.
    new WindowCommonService(dialog, 500, 3, true, false, dialogSize, dialog);

    auto* dialogLayout = new QGridLayout(dialog);
    dialogLayout->setContentsMargins(5, 5, 5, 5);
    frame = new QWidget(dialog);
    frame->setAttribute(Qt::WA_StyledBackground);
    dialogLayout->addWidget(frame, 0, 0);
    auto* frameLayout = new QGridLayout(frame);
    // Inside the frame's 1-pixel border, so that the rows do not paint over it.
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->setSpacing(0);

    // Title bar: dictionary icon, mode switch, pin.
    titleBar = new QWidget(frame);
    titleBar->setAttribute(Qt::WA_StyledBackground);
    titleBar->setFixedHeight(kTitleBarHeight);
    auto* titleLayout = new QHBoxLayout(titleBar);
    // Tighter than margins of 5 and spacing of 10: with this platform's wider interface fonts the two mode texts
    // would otherwise be cut.
    titleLayout->setContentsMargins(3, 0, 3, 0);
    titleLayout->setSpacing(2);
    dictIcon = new SvgWidget(titleBar);
    dictIcon->setFixedSize(20, 20);
    titleLayout->addWidget(dictIcon, 0, Qt::AlignLeft);
    titleLayout->addStretch();
    translateModeButton = new QRadioButton(tr("TranslateMode"), titleBar);
    translateModeButton->setToolTip(tr("Show translate result after selection text"));
    menuModeButton = new QRadioButton(tr("MenuMode"), titleBar);
    menuModeButton->setToolTip(tr("Show text menu after selection text"));
    for (QRadioButton* button : {translateModeButton, menuModeButton}) {
        button->setFont(fontOf(readingFont, 8));
        button->setCursor(Qt::PointingHandCursor);
        titleLayout->addWidget(button, 0, Qt::AlignRight);
    }
    pin = new SvgWidget(titleBar);
    pin->setFixedSize(20, 20);
    titleLayout->addWidget(pin, 0, Qt::AlignRight);
    frameLayout->addWidget(titleBar, 0, 0);

    // The scrolled body.
    scrollArea = new QScrollArea(frame);
    scrollArea->setContentsMargins(3, 3, 3, 3);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // For a dialog of width W and height H, the body gets W-14 by H-30-16-10, which leaves room
    // for the two bars and the margins around them.
    scrollArea->setFixedSize(dialogSize.width() - 14, dialogSize.height() - kTitleBarHeight - kBottomBarHeight - 10);
    // Both scroll bars are off. The content keeps the body's width and grows taller than 390
    // pixels as sections show.
    scrollArea->setWidgetResizable(true);
    contentWidget = new QWidget(scrollArea);
    contentWidget->setAttribute(Qt::WA_StyledBackground);
    contentWidget->setFixedWidth(dialogSize.width() - 14);
    contentWidget->setMinimumHeight(390);
    contentLayout = new QVBoxLayout(contentWidget);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    scrollArea->setWidget(contentWidget);
    frameLayout->addWidget(scrollArea, 1, 0);

    // Bottom bar: the delete button.
    bottomBar = new QWidget(frame);
    bottomBar->setAttribute(Qt::WA_StyledBackground);
    bottomBar->setFixedHeight(kBottomBarHeight);
    auto* bottomLayout = new QHBoxLayout(bottomBar);
    bottomLayout->setContentsMargins(0, 0, 3, 3);
    deleteButton = new SvgWidget(bottomBar);
    deleteButton->setFixedSize(14, 14);
    deleteButton->setToolTip(tr("deleteTranslate"));
    bottomLayout->addWidget(deleteButton, 0, Qt::AlignRight | Qt::AlignBottom);
    frameLayout->addWidget(bottomBar, 2, 0);

    // Word section: the word, the phonetic item with its sound button, the translation item.
    wordSection = new QWidget(contentWidget);
    wordSection->setAttribute(Qt::WA_StyledBackground);
    auto* wordLayout = new QGridLayout(wordSection);
    wordLayout->setContentsMargins(10, 10, 10, 10);
    wordLayout->setHorizontalSpacing(10);
    wordLayout->setVerticalSpacing(5);
    wordLabel = new QLabel(wordSection);
    wordLabel->setFont(fontOf(QString(), 11, true));
    wordLabel->setWordWrap(true);
    wordLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    wordLayout->addWidget(wordLabel, 0, 0);

    auto* phoneticLayout = new QHBoxLayout();
    phoneticLayout->setSpacing(10);
    phoneticCheckBox = makeItemCheckBox(wordSection);
    phoneticLabel = new QLabel(wordSection);
    soundButton = new SvgWidget(wordSection);
    soundButton->setFixedSize(20, 20);
    phoneticLayout->addWidget(phoneticCheckBox, 0, Qt::AlignVCenter);
    phoneticLayout->addWidget(phoneticLabel, 0, Qt::AlignVCenter);
    phoneticLayout->addWidget(soundButton, 0, Qt::AlignVCenter);
    phoneticLayout->addStretch();
    wordLayout->addLayout(phoneticLayout, 1, 0);

    auto* translateLayout = new QHBoxLayout();
    translateLayout->setSpacing(10);
    translateCheckBox = makeItemCheckBox(wordSection);
    translateLabel = new QLabel(wordSection);
    translateLayout->addWidget(translateCheckBox, 0, Qt::AlignVCenter);
    translateLayout->addWidget(translateLabel, 1, Qt::AlignVCenter);
    translateLayout->addStretch();
    wordLayout->addLayout(translateLayout, 2, 0);
    for (QLabel* label : {phoneticLabel, translateLabel}) {
        label->setFont(fontOf(appFont, 11));
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    contentLayout->addWidget(wordSection);

    // Paraphrase, tense and example sections.
    auto makeSection = [this](const QString& title, QLabel** titleLabel) {
        auto* section = new QWidget(contentWidget);
        section->setAttribute(Qt::WA_StyledBackground);
        auto* layout = new QVBoxLayout(section);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->setSpacing(10);
        *titleLabel = new QLabel(title, section);
        (*titleLabel)->setFont(fontOf(QString(), 11, true));
        (*titleLabel)->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(*titleLabel);
        return section;
    };
    paraphraseSection = makeSection(tr("Paraphrase"), &paraphraseTitle);
    paraphraseList = new QVBoxLayout();
    paraphraseList->setSpacing(3);
    // Rows go between the title and a stretch, so they stack under the title.
    static_cast<QVBoxLayout*>(paraphraseSection->layout())->addLayout(paraphraseList);
    static_cast<QVBoxLayout*>(paraphraseSection->layout())->addStretch();
    contentLayout->addWidget(paraphraseSection);

    // A section whose body is one word-wrapped label; the pixel size of 11 set afterwards
    // overrides fontOf's point size.
    auto makeTextSection = [&](const QString& title, QLabel** titleLabel, QLabel** textLabel) {
        QWidget* section = makeSection(title, titleLabel);
        *textLabel = new QLabel(section);
        QFont font = fontOf(appFont, 11);
        font.setPixelSize(11);
        (*textLabel)->setFont(font);
        (*textLabel)->setWordWrap(true);
        (*textLabel)->setTextInteractionFlags(Qt::TextSelectableByMouse);
        section->layout()->addWidget(*textLabel);
        contentLayout->addWidget(section);
        return section;
    };
    tenseSection = makeTextSection(tr("tense"), &tenseTitle, &tenseLabel);
    exampleSection = makeTextSection(tr("Example"), &exampleTitle, &exampleLabel);
    contentLayout->addStretch();

    // Item boxes and sections start hidden; each result shows only those it fills.
    for (QWidget* widget : {static_cast<QWidget*>(phoneticCheckBox), static_cast<QWidget*>(translateCheckBox),
                            paraphraseSection, tenseSection, exampleSection}) {
        widget->hide();
    }

    // Not exclusive, so any mix of items can be ticked; its buttons and ids are set per result by
    // addItem and addParaphraseRow.
    itemGroup = new QButtonGroup(this);
    itemGroup->setExclusive(false);
    connect(itemGroup, &QButtonGroup::idToggled, this, &TranslateUIService::showReaderAreaContent);
    modeGroup = new QButtonGroup(this);
    modeGroup->setExclusive(true);
    modeGroup->addButton(menuModeButton, kMenuMode);
    modeGroup->addButton(translateModeButton, kTranslateMode);
    ConfigCoreService* config = handler->configCoreService();
    // Without a configuration the menu mode is used; any stored mode other than 2 also ticks the
    // menu button.
    const int mode = config != nullptr ? config->getSelectionShowMode() : kMenuMode;
    (mode == kTranslateMode ? translateModeButton : menuModeButton)->setChecked(true);
    // Connected after the initial tick, so building the dialog never writes the mode back to the
    // configuration.
    connect(modeGroup, &QButtonGroup::idToggled, this, &TranslateUIService::menuMode);

    connect(soundButton, QOverload<QVariant, SvgWidget*>::of(&SvgWidget::clicked), this, &TranslateUIService::sound);
    connect(pin, QOverload<QVariant, SvgWidget*>::of(&SvgWidget::clicked), this,
            &TranslateUIService::selectStatusSwitch);
    connect(deleteButton, QOverload<>::of(&SvgWidget::clicked), this, &TranslateUIService::deleteTranslate);

    dialog->hide();
    // Needs every widget above to exist; it applies the current theme and loads the icons.
    updateStyle();
}

// The theme's key picks each icon file; for example, key k gives selected_dict_k.svg. Without a
// theme, key "2" is used. The pin's file also depends on locked, so this runs again after every
// pin toggle.
void TranslateUIService::applyIcons()
{
    if (dialog == nullptr) {
        return;
    }
    PageStyle* style = handler->pageStyle();
    const QString key = style != nullptr ? style->key : QStringLiteral("2");
    const QString base = QStringLiteral(":/newreader/newreader/");
    dictIcon->setSvgFiles(base + QStringLiteral("selected_dict_") + key + QStringLiteral(".svg"), QString());
    pin->setSvgFiles(base + (locked ? QStringLiteral("panel_lock_") : QStringLiteral("panel_unlock_")) + key
                         + QStringLiteral(".svg"),
                     QString());
    soundButton->setSvgFiles(base + QStringLiteral("sound_") + key + QStringLiteral(".svg"), QString());
    deleteButton->setSvgFiles(base + QStringLiteral("delete_") + key + QStringLiteral(".svg"), QString());
}

// Returns before the dialog exists or while there is no theme. Otherwise it restyles every part
// from the theme's colours and the host's scroll bar width, including the current result's
// paraphrase labels, then reloads the icons.
void TranslateUIService::updateStyle()
{
    PageStyle* style = handler->pageStyle();
    if (dialog == nullptr || style == nullptr) {
        return;
    }
    const QString& background = style->popupBackgroundColor;
    const QString& text = style->menuTextColor;
    frame->setStyleSheet(QStringLiteral("QWidget { background:%1; border:1px solid %2; border-radius:%3px;  } ")
                             .arg(background, style->color12, QStringLiteral("0")));
    scrollArea->setStyleSheet(
        QStringLiteral("QScrollArea { background:%1; border:0px; border-radius:0px; }"
                       "QScrollBar:vertical { background:transparent; width:%2px; border:0px; border-radius:0px; }"
                       "QScrollBar::handle:vertical { background:%3; border:0px; border-radius:0px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical,"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
                       " { background:transparent; border:0px; border-radius:0px; }")
            .arg(background)
            .arg(handler->scrollBarWidth())
            .arg(style->selectedColor));
    contentWidget->setStyleSheet(
        QStringLiteral("QWidget { background:%1; border:0px; border-radius:0px;  } ").arg(background));
    titleBar->setStyleSheet(QStringLiteral(" QWidget { background:transparent; border:0px; border-radius:%1px;  } ")
                                .arg(QStringLiteral("0")));
    for (QRadioButton* button : {translateModeButton, menuModeButton}) {
        button->setStyleSheet(QStringLiteral("QRadioButton {  background-color:%1; color:%2; }").arg(background, text));
    }
    const QString transparent = QStringLiteral(" QWidget {  background:transparent;  border:0px; }");
    for (QWidget* widget : {wordSection, paraphraseSection, tenseSection, exampleSection, bottomBar}) {
        widget->setStyleSheet(transparent);
    }
    const QString titleStyle = QStringLiteral(" QLabel { color: ") + text + QStringLiteral("; border:0px; } ");
    for (QLabel* label : {wordLabel, paraphraseTitle, tenseTitle, exampleTitle}) {
        label->setStyleSheet(titleStyle);
    }
    const QString textStyle = QStringLiteral(" QLabel {  background:") + background + QStringLiteral("; color: ") + text
        + QStringLiteral("; border:0px; padding-left: 10px; } ");
    for (QLabel* label : {phoneticLabel, translateLabel, tenseLabel, exampleLabel}) {
        label->setStyleSheet(textStyle);
    }
    // Rows added later get the same colour in addParaphraseRow.
    for (QLabel* label : paraphraseLabels) {
        label->setStyleSheet(QStringLiteral("QLabel { color : ") + text + QStringLiteral(";}"));
    }
    soundButton->setStyleSheet(QStringLiteral("border:none;padding:0px;margin:0px;"));
    applyIcons();
}

void TranslateUIService::showTranslate(const QPointer<Stress>& stress)
{
    if (dialog == nullptr || stress.isNull()) {
        return;
    }
    if (popupCloser != nullptr) {
        // Registers the close type, so that the closer's next close request reaches
        // hideTranslateDialog for this popup.
        popupCloser->addCloseType(kCloseType);
    }
    mark = stress;
    mark->stressType = 6;
    deleted = false;
    // Read before addTextStress, which would make it true. It later decides between update and
    // save in closeTranslate, and between a pushed deletion and a memory-only drop in
    // deleteTranslate.
    markExists = handler->isExistStress(mark);
    handler->addTextStress(mark);

    // Checked again: the store now owns the mark and may already have destroyed it.
    if (!mark.isNull()) {
        const QPoint place = handler->placeForStress(dialogSize.width(), dialogSize.height(), mark);
        dialog->move(place);
    }
    dialog->show();
    dialog->raise();

    wordLabel->clear();
    phoneticLabel->clear();
    tenseLabel->clear();
    exampleLabel->clear();
    // The previous result's sections stay hidden until the new result shows the ones it fills.
    paraphraseSection->hide();
    tenseSection->hide();
    exampleSection->hide();
}

// The new service becomes request, so any answer of an earlier request is ignored. Nothing is sent
// without a mark.
void TranslateUIService::runTranslate()
{
    if (mark.isNull()) {
        return;
    }
    auto* service = new TranslateService();
    connect(service, &TranslateService::fail, this, &TranslateUIService::updateTranslateFailResult);
    connect(service, &TranslateService::finish, this, &TranslateUIService::updateTranslateResultAndSave);
    request = service;
    service->translate(QString::fromStdString(mark->content), destLanguage);
}

void TranslateUIService::updateTranslateFailResult(QString message)
{
    // A direct call (no sender) is treated as the newest request.
    if (sender() != nullptr && sender() != request) {
        return; // an earlier request, overtaken by a later one
    }
    Q_UNUSED(message);
    // The shown texts stay as they were; only the finish is reported.
    request = nullptr;
    emit translateFinished(false);
}

// Clears the previous result's items: group membership, ticks, paraphrase rows, texts and tick
// order. nextItemId goes back to 0, so the ids of the next result start again from 0.
void TranslateUIService::clearItems()
{
    // Unticking here must not reach the mark: the fill decides its text afresh.
    const QSignalBlocker blocker(itemGroup);
    for (QAbstractButton* button : itemGroup->buttons()) {
        itemGroup->removeButton(button);
    }
    for (QCheckBox* box : {phoneticCheckBox, translateCheckBox}) {
        box->setChecked(false);
        box->hide();
    }
    // Deleting a row also deletes its box and label, its children; the two lists only pointed at
    // them.
    qDeleteAll(paraphraseRows);
    paraphraseRows.clear();
    paraphraseCheckBoxes.clear();
    paraphraseLabels.clear();
    itemTexts.clear();
    tickedItems.clear();
    nextItemId = 0;
    shownText.clear();
}

// The item's id equals its index in itemTexts, which showReaderAreaContent relies on.
void TranslateUIService::addItem(QCheckBox* box, const QString& text)
{
    itemTexts << text;
    box->show();
    itemGroup->addButton(box, nextItemId);
    ++nextItemId;
}

void TranslateUIService::addParaphraseRow(const QString& line)
{
    auto* row = new QWidget(paraphraseSection);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    QCheckBox* box = makeItemCheckBox(row);
    box->setFixedWidth(22);
    auto* label = new QLabel(line, row);
    label->setFont(fontOf(handler->fontName(), 10));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFixedWidth(180);
    label->setWordWrap(true);
    PageStyle* style = handler->pageStyle();
    if (style != nullptr) {
        label->setStyleSheet(QStringLiteral("QLabel { color : ") + style->menuTextColor + QStringLiteral(";}"));
    }
    layout->addWidget(box, 0, Qt::AlignTop);
    layout->addWidget(label);
    paraphraseList->addWidget(row);
    // Kept so that clearItems can delete the row; its id follows the same rule as addItem.
    paraphraseRows << row;
    paraphraseCheckBoxes << box;
    paraphraseLabels << label;
    itemGroup->addButton(box, nextItemId);
    itemTexts << line;
    ++nextItemId;
}

void TranslateUIService::updateTranslateResultAndSave(TranslateEntity* entity, QString replyBase64)
{
    Q_UNUSED(replyBase64);
    if (sender() != nullptr && sender() != request) {
        return; // an earlier request, overtaken by a later one
    }
    request = nullptr;
    if (entity == nullptr || dialog == nullptr) {
        emit translateFinished(false);
        return;
    }
    // The result belongs to this call and is freed on return.
    const std::unique_ptr<TranslateResult> result(makeTranslateResult(entity));
    // The group's signals are blocked in clearItems, so resetting the ticks leaves the mark's
    // comment alone until items are ticked below.
    clearItems();

    if (!mark.isNull()) {
        wordLabel->setText(QString::fromStdString(mark->content));
        wordLabel->adjustSize();
    }
    const bool chinese = result->lang == QLatin1String("0");
    if (!result->phoneticSymbol.trimmed().isEmpty()) {
        phoneticLabel->setText(result->phoneticSymbol);
        addItem(phoneticCheckBox, result->phoneticSymbol);
    }
    if (!result->translation.trimmed().isEmpty()) {
        translateLabel->setText(result->translation);
        addItem(translateCheckBox, result->translation);
    }
    if (!result->paraphrases.isEmpty()) {
        for (int i = 0; i < result->paraphrases.size(); ++i) {
            addParaphraseRow(result->paraphrases.at(i));
            // The first row is in the group before it is ticked, so the tick goes through
            // showReaderAreaContent and sets the mark's comment to that paraphrase.
            if (i == 0) {
                paraphraseCheckBoxes.first()->setChecked(true);
            }
        }
        paraphraseSection->show();
    }
    // When result->lang is "0", the tense and example sections stay hidden.
    if (!chinese) {
        if (!result->exchange.trimmed().isEmpty()) {
            tenseLabel->setText(result->exchange);
            tenseSection->show();
        }
        if (!result->example.trimmed().isEmpty()) {
            exampleLabel->setText(result->example);
            exampleSection->show();
        }
    }
    // Lets the content grow with the sections that are now shown.
    contentLayout->setSizeConstraint(QLayout::SetMinimumSize);
    qDebug() << kLogTag << " translate result : " << result->toLogJson();

    if (!mark.isNull()) {
        // The sound addresses stay on the mark for sound().
        mark->setSourceSoundUrl(entity->srcTts);
        mark->setDestSoundUrl(entity->dstTts);
        // For lang "1" the comment becomes the bracketed phEm symbol followed by the first simple
        // meaning, or by dst when there is none; for "0" it becomes dst. Any other lang keeps the
        // comment that the first paraphrase's tick set.
        if (entity->lang == QLatin1String("1")) {
            const QStringList& means = entity->englishDict.simpleMeans.wordMeans;
            const QString first = means.isEmpty() ? entity->dst : means.first();
            mark->commentcontent
                = (QStringLiteral("[") + entity->englishDict.simpleMeans.symbols.phEm + QStringLiteral("] ") + first)
                      .toStdString();
        } else if (entity->lang == QLatin1String("0")) {
            mark->commentcontent = entity->dst.toStdString();
        }
    }
    // Only for a mark the store did not hold, and only when a phonetic item was added (its id is
    // 0). The tick replaces the comment set above with the ticked items. Example: phonetic P,
    // translation T, paraphrases A and B give ids 0 to 3; the ticks of A and then P give the
    // comment "A,P".
    if (!markExists && itemGroup->id(phoneticCheckBox) >= 0) {
        phoneticCheckBox->setChecked(true);
    }
    // Drops the selection and repaints, so the page shows the mark with its new comment.
    handler->clearSelection();
    handler->repaintReader();
    emit translateFinished(true);
}

void TranslateUIService::showReaderAreaContent(int id, bool checked)
{
    // Ids outside the current items are ignored.
    if (itemTexts.isEmpty() || id < 0 || id >= itemTexts.size()) {
        return;
    }
    // The shown text is made from the ticked items in the order they were ticked, so unticking one item never
    // cuts into another whose text contains it.
    tickedItems.removeAll(id);
    if (checked) {
        tickedItems << id;
    }
    QStringList ticked;
    for (int item : qAsConst(tickedItems)) {
        ticked << itemTexts.at(item);
    }
    shownText = ticked.join(QLatin1Char(','));
    qDebug() << kLogTag << "showReaderAreaContent : " << shownText;
    if (!mark.isNull()) {
        // The comment is replaced even by an empty text once every item is unticked; for example,
        // from ticks [2, 0], unticking 2 leaves the text of item 0 alone.
        mark->commentcontent = shownText.toStdString();
    }
    handler->repaintReader();
}

void TranslateUIService::sound(QVariant data, SvgWidget* widget)
{
    Q_UNUSED(data);
    Q_UNUSED(widget);
    if (mark.isNull()) {
        return;
    }
    // Made on first use as a child and reused for later plays; the book picture folder goes along
    // as its folder.
    if (pronunciation == nullptr) {
        pronunciation = new PronunciationService(this);
    }
    pronunciation->playSourceSound(mark.data(), handler->bookImagePath());
}

void TranslateUIService::selectStatusSwitch(QVariant data, SvgWidget* widget)
{
    Q_UNUSED(data);
    Q_UNUSED(widget);
    // The pin icon follows the new state. Unpinning registers the close type again, so the popup
    // closes with the next close request.
    locked = !locked;
    applyIcons();
    if (!locked && popupCloser != nullptr) {
        popupCloser->addCloseType(kCloseType);
    }
}

void TranslateUIService::destLanguageIndexChanged(int index)
{
    // The index is into languageCodes; an out-of-range index is ignored, and a valid one
    // translates the current mark again.
    const QStringList codes = languageCodes();
    if (index < 0 || index >= codes.size()) {
        return;
    }
    destLanguage = codes.at(index);
    runTranslate();
}

void TranslateUIService::menuMode(int id, bool checked)
{
    // The exclusive group also signals the button that lost its tick; only the newly ticked one
    // writes its mode.
    if (!checked) {
        return;
    }
    ConfigCoreService* config = handler->configCoreService();
    if (config == nullptr) {
        return;
    }
    if (id == kMenuMode) {
        config->setSelectionShowMode(kMenuMode);
    } else if (id == kTranslateMode) {
        config->setSelectionShowMode(kTranslateMode);
    }
}

void TranslateUIService::closeTranslate()
{
    // Always hides the dialog. The mark is saved only if it was not deleted, still exists, and the
    // user is not a guest ("-1"); for a guest only the selection is cleared.
    if (dialog != nullptr) {
        dialog->hide();
    }
    if (deleted || mark.isNull()) {
        return;
    }
    if (handler->userId() == QLatin1String("-1")) {
        handler->clearSelection();
        handler->repaintReader();
        return;
    }
    // A mark with a catalogId below 1 takes the id of the contents entry at its start position,
    // when the catalog finds one, before it is saved.
    if (mark->catalogId < 1 && catalogService != nullptr) {
        const Catalog* entry = catalogService->catalogByPosition(mark->getStartNumber());
        if (entry != nullptr) {
            mark->catalogId = entry->getId();
        }
    }
    if (stressManager == nullptr) {
        return;
    }
    // A mark the store held before showTranslate is updated; a new one is saved.
    if (markExists) {
        stressManager->updateStress(mark);
    } else {
        stressManager->saveStress(mark);
    }
}

void TranslateUIService::deleteTranslate()
{
    // Set first, so that closeTranslate, whether called from here or from hideTranslateDialog,
    // never saves the mark back.
    deleted = true;
    if (mark.isNull()) {
        if (dialog != nullptr) {
            dialog->hide();
        }
        return;
    }
    const qint64 startNumber = mark->getStartNumber();
    // A stored mark of a signed-in user whose overlay is still in the store is deleted through the
    // manager, and every popup that is not pinned is closed. In the other cases the mark is only
    // closed.
    if (markExists) {
        if (handler->userId() != QLatin1String("-1")) {
            if (!handler->findTextStress(startNumber).isNull()) {
                if (stressManager != nullptr) {
                    stressManager->deleteStress(mark);
                }
                // A pinned popup outlives hideTranslateDialog; it must not go on showing a deleted mark.
                if (dialog != nullptr) {
                    dialog->hide();
                }
                handler->hideTranslateDialog();
                return;
            }
            qDebug() << kLogTag << "delete StressTranslate number = " << startNumber;
        }
        // Since deleted is set, closeTranslate only hides the dialog here.
        closeTranslate();
        return;
    }
    // The mark was new to the store, so nothing was saved for it: it is only taken out of memory
    // and the page is repainted.
    handler->removeStressFromMemory(startNumber);
    handler->repaintReader();
    closeTranslate();
}
