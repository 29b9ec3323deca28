/*
 * Builds and maintains the new-word panel of the reading area: a header with the word count, then
 * a scroll area holding one group per chapter, each group a header with the chapter title followed
 * by one row per marked word (word, sound button, translation, and a delete button shown only on
 * hover). initNewWordUI must run first; until then the list operations return early because the
 * list layout is null. makeNewWordList rebuilds everything from a chapter map, and addNewWordItem,
 * updateNewWordItem and removeNewWordItem keep it in step afterwards. Each row's widgets live in
 * parallel maps keyed by the mark's start number, and chapter widgets in maps keyed by the chapter
 * index; the theme, hover, count and order code all read those maps. updateStyle stores the theme
 * that the hover handlers need, so rows change on hover only after the first style is applied.
 */
#include "qtreader/src/page/ui/BookTranslateUIService.h"

#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/QStringService.h"
#include "qtreader/common/src/ui/LabelWidget.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/Widget.h"
#include "qtreader/src/page/CatalogService.h"
#include "qtreader/src/page/PageResources.h"
#include "qtreader/src/page/translate/PronunciationService.h"
#include "qtreader/src/page/ui/TranslateReaderHost.h"
#include "qtreader/src/service/text/ConfigCoreService.h"

namespace {

const char* const kSoundIcon = ":/newreader/newreader/sound_2.svg";
const char* const kSoundHoverIcon = ":/newreader/newreader/sound_hover.svg";
const char* const kDeleteIcon = ":/newreader/newreader/delete_white.svg";

// An empty family keeps the default font's family, so callers can pass an application font that
// may be unset.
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

// Labels get a transparent background so the row's normal or hover background shows through them.
QString labelStyle(const QString& colour)
{
    return QStringLiteral("QLabel { background:transparent;  color:%1; border:0px; }").arg(colour);
}

} // namespace

BookTranslateUIService::BookTranslateUIService(TranslateReaderHost* handler, PanelService* panelService,
                                               CatalogService* catalogService, QObject* parent)
    : QObject(parent)
    , handler(handler)
    , panelService(panelService)
    , catalogService(catalogService)
{
    initPageResources();
}

BookTranslateUIService::~BookTranslateUIService() = default;

QWidget* BookTranslateUIService::initNewWordUI(QWidget* parent)
{
    // The column width is kept so that chapter titles can later be elided to the column rather
    // than to the list.
    columnWidget = parent;
    const QString appFont = handler->appFontFamily();

    rootWidget = new Widget(parent);
    rootWidget->name = QStringLiteral("newWordPanel");
    auto* rootLayout = new QGridLayout(rootWidget);
    rootLayout->setContentsMargins(0, 0, 0, 5);
    rootLayout->setSpacing(0);
    // Entering and leaving the whole panel switch the vertical scroll bar on and off (enterContent
    // and leaveContent).
    connect(rootWidget, &Widget::enter, this, &BookTranslateUIService::enterContent);
    connect(rootWidget, &Widget::leave, this, &BookTranslateUIService::leaveContent);

    headerBar = new QWidget(rootWidget);
    headerBar->setAttribute(Qt::WA_StyledBackground);
    headerBar->setFixedHeight(35);
    auto* headerLayout = new QHBoxLayout(headerBar);
    headerLayout->setContentsMargins(5, 0, 5, 0);
    headerLayout->setSpacing(3);
    panelIcon = new SvgWidget(headerBar);
    panelIcon->setFixedSize(20, 20);
    totalLabel = new QLabel(tr("Total:"), headerBar);
    // The count starts at "0"; setCount replaces it after each build, insertion and removal.
    countLabel = new QLabel(QStringLiteral("0"), headerBar);
    for (QLabel* label : {totalLabel, countLabel}) {
        label->setFixedHeight(20);
        label->setFont(fontOf(appFont, 11));
    }
    headerLayout->addWidget(panelIcon);
    headerLayout->addWidget(totalLabel);
    headerLayout->addWidget(countLabel);
    headerLayout->addStretch();
    rootLayout->addWidget(headerBar, 0, 0);

    scrollArea = new QScrollArea(rootWidget);
    scrollArea->setMouseTracking(true);
    // The list is resized with the scroll area, so rows follow the panel's width and only scroll
    // vertically.
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The configured option forces the bar to show; otherwise it appears only when the list
    // overflows.
    scrollArea->setVerticalScrollBarPolicy(handler->scrollBarIsShow() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    listWidget = new QWidget(scrollArea);
    listWidget->setAttribute(Qt::WA_StyledBackground);
    listLayout = new QVBoxLayout(listWidget);
    listLayout->setContentsMargins(0, 0, 0, 10);
    listLayout->setSpacing(0);
    scrollArea->setWidget(listWidget);
    rootLayout->addWidget(scrollArea, 1, 0);
    return rootWidget;
}

// Drops every chapter group and empties all the registries. Rows are children of their groups and
// go with them.
void BookTranslateUIService::clearList()
{
    for (Widget* group : qAsConst(chapterGroups)) {
        listLayout->removeWidget(group);
        // Hiding first makes the group vanish at once, while deleteLater defers the actual
        // destruction to the event loop.
        group->hide();
        group->deleteLater();
    }
    rows.clear();
    wordLabels.clear();
    translateLabels.clear();
    soundButtons.clear();
    deleteButtons.clear();
    marks.clear();
    chapterGroups.clear();
    chapterHeaders.clear();
    chapterHeaderLabels.clear();
    // The trailing stretch is removed too; the caller adds a fresh one after the new groups.
    removeStretches(listLayout);
}

// Rebuilds the list from `map`, which is kept for addNewWordItem. QMap iterates keys in ascending
// order, so groups appear in chapter-index order. Chapters with no words or no contents entry are
// skipped.
void BookTranslateUIService::makeNewWordList(const ChapterMap* map, PageStyle* pageStyle)
{
    if (listLayout == nullptr) {
        return;
    }
    clearList();
    chapterMap = map;
    if (chapterMap != nullptr) {
        for (auto it = chapterMap->cbegin(); it != chapterMap->cend(); ++it) {
            if (it.value().isEmpty() || catalogService == nullptr) {
                continue;
            }
            const Catalog* entry = catalogService->catalogByIndex(it.key());
            if (entry == nullptr) {
                continue;
            }
            Widget* group = makeChapterGroup(it.key(), QString::fromStdString(entry->getTitle()), it.value());
            chapterGroups.insert(it.key(), group);
            listLayout->addWidget(group);
        }
    }
    // One stretch after the last group pushes the groups to the top when they do not fill the
    // panel.
    listLayout->addStretch();
    updateStyle(pageStyle);
    setCount();
}

// Lists a newly marked word. An already listed word is left as it is. A chapter already shown gets
// just the new row; otherwise a group is built from the kept map's full list for that chapter and
// appended after the existing groups, not in chapter order.
void BookTranslateUIService::addNewWordItem(const QPointer<Stress>& stress, PageStyle* pageStyle)
{
    if (stress.isNull() || listLayout == nullptr) {
        return;
    }
    const qint64 startNumber = stress->getStartNumber();
    const int chapter = stress->catalogId;
    Widget* group = chapterGroups.value(chapter);
    if (group != nullptr) {
        if (rows.contains(startNumber)) {
            return;
        }
        // The list-level stretch is taken away and added back so that exactly one stretch stays
        // last.
        removeStretches(listLayout);
        Widget* newRow = makeRow(stress, group);
        // Directly below the chapter header: within a chapter the newest word comes first.
        static_cast<QVBoxLayout*>(group->layout())->insertWidget(1, newRow);
        listLayout->addStretch();
    } else {
        // Without a kept map, a catalog service or an entry for this chapter, the word is not
        // listed.
        if (chapterMap == nullptr || catalogService == nullptr || !chapterMap->contains(chapter)) {
            return;
        }
        const QList<QPointer<Stress>>& list = chapterMap->value(chapter);
        const Catalog* entry = catalogService->catalogByIndex(chapter);
        if (list.isEmpty() || entry == nullptr) {
            return;
        }
        removeStretches(listLayout);
        group = makeChapterGroup(chapter, QString::fromStdString(entry->getTitle()), list);
        chapterGroups.insert(chapter, group);
        listLayout->addWidget(group);
        listLayout->addStretch();
    }
    setCount();
    updateStyle(pageStyle);
}

// Only the translation text is refreshed; the word, sound and delete widgets stay as they were.
void BookTranslateUIService::updateNewWordItem(const QPointer<Stress>& stress)
{
    if (stress.isNull()) {
        return;
    }
    LabelWidget* label = translateLabels.value(stress->getStartNumber());
    if (label != nullptr) {
        label->setText(QString::fromStdString(stress->commentcontent));
    }
}

// Removes a word's row and its registry entries. It does nothing unless the word is registered
// with a still-living mark, so the row must be removed before the mark itself is destroyed.
void BookTranslateUIService::removeNewWordItem(qint64 startNumber)
{
    if (!marks.contains(startNumber) || marks.value(startNumber).isNull() || !rows.contains(startNumber)) {
        return;
    }
    Widget* oldRow = rows.take(startNumber);
    wordLabels.remove(startNumber);
    translateLabels.remove(startNumber);
    soundButtons.remove(startNumber);
    deleteButtons.remove(startNumber);
    marks.remove(startNumber);

    Widget* group = qobject_cast<Widget*>(oldRow->parentWidget());
    // Groups are created with the chapter index as their id, so the chapter is read back from the
    // row's parent.
    const int chapter = group != nullptr ? static_cast<int>(group->id) : -1;
    // The row has already been taken out of the registry, so the scan below finds only the
    // chapter's other rows. For example, with rows 100 and 250 in chapter 3, removing 100 keeps
    // the group; removing 250 afterwards drops the whole group.
    bool lastOfChapter = true;
    for (Widget* other : qAsConst(rows)) {
        if (other->parentWidget() == group) {
            lastOfChapter = false;
            break;
        }
    }
    // Only the group registered for the chapter is removed; the removed row is its child and is
    // deleted with it.
    if (group != nullptr && lastOfChapter && chapterGroups.value(chapter) == group) {
        chapterGroups.remove(chapter);
        chapterHeaders.remove(chapter);
        chapterHeaderLabels.remove(chapter);
        listLayout->removeWidget(group);
        group->hide();
        group->deleteLater();
        // The stretch is re-added so it stays the last item after the group leaves the layout.
        removeStretches(listLayout);
        listLayout->addStretch();
    } else {
        if (group != nullptr && group->layout() != nullptr) {
            group->layout()->removeWidget(oldRow);
        }
        oldRow->hide();
        oldRow->deleteLater();
    }
    setCount();
}

// Builds a chapter group whose id is the chapter index: a 30-pixel header with the title, then a
// row for each non-null mark of `list`, in list order.
Widget* BookTranslateUIService::makeChapterGroup(int chapter, const QString& title, const QList<QPointer<Stress>>& list)
{
    auto* group = new Widget(chapter, listWidget);
    group->name = QStringLiteral("chapter");
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(0);

    auto* header = new QWidget(group);
    header->setAttribute(Qt::WA_StyledBackground);
    header->setFixedHeight(30);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(7, 0, 0, 0);
    headerLayout->setSpacing(0);
    auto* headerLabel = new QLabel(header);
    headerLabel->setFixedHeight(30);
    headerLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QFont font = fontOf(QString(), 11);
    headerLabel->setFont(font);
    // The title may take the column's width less 10 pixels. For example, in a 300-pixel column a
    // title measuring 320 pixels is elided to fit 290; one measuring 200 pixels is shown whole.
    const int width = (columnWidget != nullptr ? columnWidget->width() : listWidget->width()) - 10;
    if (QFontMetrics(font).horizontalAdvance(title) >= width) {
        headerLabel->setText(QStringService::elidedText(font, title, width));
    } else {
        headerLabel->setText(title);
    }
    headerLayout->addWidget(headerLabel);
    groupLayout->addWidget(header);
    // The header and its label are registered so that updateStyle can recolour them.
    chapterHeaders.insert(chapter, header);
    chapterHeaderLabels.insert(chapter, headerLabel);

    for (const QPointer<Stress>& mark : list) {
        if (!mark.isNull()) {
            groupLayout->addWidget(makeRow(mark, group));
        }
    }
    return group;
}

// Builds one word's row and registers every widget under the mark's start number. Each widget's id
// is that start number, so their signals carry it back to the slots. The caller must pass a
// non-null mark.
Widget* BookTranslateUIService::makeRow(const QPointer<Stress>& stress, QWidget* parent)
{
    const qint64 startNumber = stress->getStartNumber();
    const QString appFont = handler->appFontFamily();
    auto* newRow = new Widget(startNumber, parent);
    newRow->name = QStringLiteral("newWord");
    newRow->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QGridLayout(newRow);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setHorizontalSpacing(0);
    layout->setVerticalSpacing(5);

    auto* topLine = new QWidget(newRow);
    topLine->setStyleSheet(QStringLiteral("QWidget { border:0px; }"));
    auto* topLayout = new QHBoxLayout(topLine);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    auto* wordLabel = new LabelWidget(startNumber, topLine);
    wordLabel->setFont(fontOf(appFont, 11, true));
    wordLabel->setWordWrap(true);
    wordLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    wordLabel->setText(QString::fromStdString(stress->content));
    // Clicks on the sound button reach startSound, which reads the clicked data as the start
    // number.
    auto* soundButton = new SvgWidget(startNumber, QString::fromLatin1(kSoundIcon), QString(), topLine);
    soundButton->setFixedSize(14, 14);
    // The word takes the spare width and wraps, while the top-aligned sound button stays at the
    // right edge of its first line.
    topLayout->addWidget(wordLabel, 1);
    topLayout->addStretch();
    topLayout->addWidget(soundButton, 0, Qt::AlignTop);
    layout->addWidget(topLine, 0, 0);

    auto* translateLabel = new LabelWidget(startNumber, newRow);
    translateLabel->setFont(fontOf(appFont, 9));
    translateLabel->setWordWrap(true);
    translateLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    translateLabel->setText(QString::fromStdString(stress->commentcontent));
    layout->addWidget(translateLabel, 1, 0);

    auto* bottomLine = new QWidget(newRow);
    bottomLine->setStyleSheet(QStringLiteral("QWidget { border:0px; }"));
    bottomLine->setFixedHeight(14);
    auto* bottomLayout = new QHBoxLayout(bottomLine);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addStretch();
    auto* deleteButton = new SvgWidget(startNumber, QString::fromLatin1(kDeleteIcon), QString(), bottomLine);
    deleteButton->setFixedSize(14, 14);
    // The delete button stays hidden until the pointer enters the row (see enter and leave).
    deleteButton->hide();
    bottomLayout->addWidget(deleteButton);
    layout->addWidget(bottomLine, 2, 0);

    connect(newRow, &Widget::enter, this, &BookTranslateUIService::enter);
    connect(newRow, &Widget::leave, this, &BookTranslateUIService::leave);
    // A press on the row or on either label turns to the word's page.
    connect(newRow, &Widget::mousePress, this, &BookTranslateUIService::mousePress);
    connect(wordLabel, &LabelWidget::mousePress, this, &BookTranslateUIService::mousePress);
    connect(translateLabel, &LabelWidget::mousePress, this, &BookTranslateUIService::mousePress);
    connect(soundButton, QOverload<QVariant, SvgWidget*>::of(&SvgWidget::clicked), this,
            &BookTranslateUIService::startSound);
    connect(deleteButton, QOverload<QVariant, SvgWidget*>::of(&SvgWidget::clicked), this,
            &BookTranslateUIService::deleteNote);

    // A start number already registered is overwritten here; addNewWordItem checks for it before
    // building a row.
    rows.insert(startNumber, newRow);
    wordLabels.insert(startNumber, wordLabel);
    translateLabels.insert(startNumber, translateLabel);
    soundButtons.insert(startNumber, soundButton);
    deleteButtons.insert(startNumber, deleteButton);
    marks.insert(startNumber, stress);
    return newRow;
}

// Removes every spacer from the layout, going backwards so that taking an item does not shift the
// items still to be checked.
void BookTranslateUIService::removeStretches(QVBoxLayout* layout)
{
    for (int i = layout->count() - 1; i >= 0; --i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->spacerItem() != nullptr) {
            delete layout->takeAt(i);
        }
    }
}

// The count is the number of registered rows, which matches the number of listed words.
void BookTranslateUIService::setCount()
{
    countLabel->setText(QString::number(rows.size()));
}

// A non-empty custom background from the configuration wins over the theme's panel colour.
QString BookTranslateUIService::panelBackground(PageStyle* pageStyle) const
{
    ConfigCoreService* config = handler->configCoreService();
    if (config != nullptr && !config->getCustomBackground().isEmpty()) {
        return config->getCustomBackground();
    }
    return pageStyle->panelBackgroundColor;
}

// Applies the theme to the header, the scroll area and every registered row, label, button and
// chapter header. The theme is kept for the hover handlers, and a null theme or an unbuilt panel
// changes nothing.
void BookTranslateUIService::updateStyle(PageStyle* pageStyle)
{
    if (pageStyle == nullptr || rootWidget == nullptr) {
        return;
    }
    style = pageStyle;
    const QString background = panelBackground(pageStyle);
    const QString& accent = pageStyle->selectedColor;
    rootWidget->setStyleSheet(QStringLiteral("QWidget { background : ") + background + QStringLiteral("; }"));
    // The header band in the theme's own colour (beige only in the parchment theme) under the theme's text colour.
    headerBar->setStyleSheet(
        QStringLiteral("QWidget { background : %1; border-bottom:1px solid #000000; }").arg(pageStyle->color55));
    panelIcon->setStyleSheet(QStringLiteral("QWidget { background:transparent;  }"));
    // The header icon file name is built from the theme key, so each theme needs its own icon.
    panelIcon->setSvgFiles(
        QStringLiteral(":/newreader/newreader/navi_newword_") + pageStyle->key + QStringLiteral(".svg"), QString());
    const QString countStyle
        = QStringLiteral("QLabel { border:0px;   color : ") + pageStyle->menuTextColor + QStringLiteral("; }");
    totalLabel->setStyleSheet(countStyle);
    countLabel->setStyleSheet(countStyle);
    // The vertical scroll bar is 2 pixels wide, transparent, and has a handle in the theme's
    // colour.
    scrollArea->setStyleSheet(QStringLiteral(" QScrollArea { background: ") + background
                              + QStringLiteral("; } QScrollArea QScrollBar:vertical {  background:transparent;  "
                                               "width: 2px; } QScrollArea QScrollBar::handle:vertical {  background:")
                              + pageStyle->scrollBarHandleColor + QStringLiteral("; border-radius:0px; }"));
    listWidget->setStyleSheet(QStringLiteral(" QWidget { background: ") + background
                              + QStringLiteral(";  border:0px; }"));

    // The normal and hover row styles are cached for enter and leave, which swap between them.
    rowStyle = QStringLiteral("QWidget { background:transparent; border:1px; border-bottom:1px solid ")
        + pageStyle->separatorColor + QStringLiteral("; color: }");
    rowHoverStyle = QStringLiteral("QWidget { background:%1; padding-left:0px; padding-right:0px; color:%2;  "
                                   "border-bottom: 1px solid %3; }")
                        .arg(accent, pageStyle->hoverTextColor, pageStyle->separatorColor);
    for (Widget* each : qAsConst(rows)) {
        each->setStyleSheet(rowStyle);
    }
    for (LabelWidget* label : qAsConst(wordLabels)) {
        label->setStyleSheet(labelStyle(pageStyle->labelTextColor));
    }
    for (LabelWidget* label : qAsConst(translateLabels)) {
        // Translations are drawn in the accent colour; leave restores the same colour after hover.
        label->setStyleSheet(labelStyle(accent));
    }
    const QString buttonStyle
        = QStringLiteral("QWidget          { background:transparent;   border-radius:0px; border:0px; }"
                         "                                           "
                         "QWidget::hover   { background:%1;            border-radius:0px; border:0px; }")
              .arg(accent);
    for (SvgWidget* button : qAsConst(soundButtons)) {
        button->setStyleSheet(buttonStyle);
        // The icons are reset to their normal files, which also clears a hover icon left on any
        // row.
        button->setSvgFiles(QString::fromLatin1(kSoundIcon), QString());
    }
    for (SvgWidget* button : qAsConst(deleteButtons)) {
        button->setStyleSheet(buttonStyle);
        button->setSvgFiles(QString::fromLatin1(kDeleteIcon), QString());
    }
    for (QWidget* header : qAsConst(chapterHeaders)) {
        header->setStyleSheet(QStringLiteral("QWidget { background:") + accent + QStringLiteral(";}"));
    }
    for (QLabel* label : qAsConst(chapterHeaderLabels)) {
        label->setStyleSheet(QStringLiteral("QLabel { color:") + pageStyle->selectedTextColor + QStringLiteral(";}"));
    }
}

// Returns the empty string before initNewWordUI has built the count label.
QString BookTranslateUIService::countText() const
{
    return countLabel != nullptr ? countLabel->text() : QString();
}

// Walks the list layout in display order. Spacers have no widget and are skipped, and only groups
// still registered for their id are reported.
QList<int> BookTranslateUIService::chapterOrder() const
{
    QList<int> order;
    if (listLayout == nullptr) {
        return order;
    }
    for (int i = 0; i < listLayout->count(); ++i) {
        auto* group = qobject_cast<Widget*>(listLayout->itemAt(i)->widget());
        if (group != nullptr && chapterGroups.value(static_cast<int>(group->id)) == group) {
            order << static_cast<int>(group->id);
        }
    }
    return order;
}

// Row order within a chapter group. The header is a plain QWidget rather than a Widget, so only
// registered rows are reported; an unknown chapter gives an empty list.
QList<qint64> BookTranslateUIService::rowOrder(int chapter) const
{
    QList<qint64> order;
    Widget* group = chapterGroups.value(chapter);
    if (group == nullptr) {
        return order;
    }
    QLayout* layout = group->layout();
    for (int i = 0; i < layout->count(); ++i) {
        auto* each = qobject_cast<Widget*>(layout->itemAt(i)->widget());
        if (each != nullptr && rows.value(each->id) == each) {
            order << each->id;
        }
    }
    return order;
}

QWidget* BookTranslateUIService::row(qint64 startNumber) const
{
    return rows.value(startNumber);
}

// Plays the word's pronunciation. A mark with no source sound address shows a message instead of
// playing.
void BookTranslateUIService::startSound(QVariant data, SvgWidget* widget)
{
    Q_UNUSED(widget);
    const QPointer<Stress> mark = marks.value(data.toLongLong());
    if (mark.isNull()) {
        return;
    }
    if (mark->getSourceSoundUrl().isEmpty()) {
        handler->showMessage(tr("Can't find the word, please try agagin !!"));
        return;
    }
    // The pronunciation service is created on first use, as a child of this service, and reused
    // for later words.
    if (pronunciation == nullptr) {
        pronunciation = new PronunciationService(this);
    }
    pronunciation->playSourceSound(mark.data(), handler->bookImagePath());
}

void BookTranslateUIService::enterContent(QString name, qlonglong id, QWidget* widget, QEvent* event)
{
    Q_UNUSED(name);
    Q_UNUSED(id);
    Q_UNUSED(widget);
    Q_UNUSED(event);
    // While the pointer is over the panel, the bar appears as needed, or always when the
    // configuration asks for it.
    scrollArea->setVerticalScrollBarPolicy(handler->scrollBarIsShow() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}

void BookTranslateUIService::leaveContent(QString name, qlonglong id, QWidget* widget, QEvent* event)
{
    Q_UNUSED(name);
    Q_UNUSED(id);
    Q_UNUSED(widget);
    Q_UNUSED(event);
    // When the pointer leaves, the bar is hidden unless the configuration keeps it shown.
    scrollArea->setVerticalScrollBarPolicy(handler->scrollBarIsShow() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

// Hover highlight of a row: the row and both labels take the hover colours, the delete button
// appears and the sound icon switches to its hover file. It needs a theme from updateStyle first.
void BookTranslateUIService::enter(QString name, qlonglong id, QWidget* widget, QEvent* event)
{
    Q_UNUSED(name);
    Q_UNUSED(widget);
    Q_UNUSED(event);
    Widget* hovered = rows.value(id);
    if (hovered == nullptr || style == nullptr) {
        return;
    }
    hovered->setStyleSheet(rowHoverStyle);
    wordLabels.value(id)->setStyleSheet(labelStyle(style->hoverTextColor));
    translateLabels.value(id)->setStyleSheet(labelStyle(style->hoverTextColor));
    deleteButtons.value(id)->show();
    soundButtons.value(id)->setSvgFiles(QString::fromLatin1(kSoundHoverIcon), QString());
}

// Undoes enter: normal row style, label text and accent colours, hidden delete button and the
// normal sound icon.
void BookTranslateUIService::leave(QString name, qlonglong id, QWidget* widget, QEvent* event)
{
    Q_UNUSED(name);
    Q_UNUSED(widget);
    Q_UNUSED(event);
    Widget* left = rows.value(id);
    if (left == nullptr || style == nullptr) {
        return;
    }
    left->setStyleSheet(rowStyle);
    wordLabels.value(id)->setStyleSheet(labelStyle(style->labelTextColor));
    translateLabels.value(id)->setStyleSheet(labelStyle(style->selectedColor));
    deleteButtons.value(id)->hide();
    soundButtons.value(id)->setSvgFiles(QString::fromLatin1(kSoundIcon), QString());
}

void BookTranslateUIService::mousePress(QString name, qlonglong id, QWidget* widget, QMouseEvent* event)
{
    Q_UNUSED(name);
    Q_UNUSED(widget);
    // A press with only the right button held is ignored; any other press, or a null event, turns
    // to the page of the word's start number.
    if (event != nullptr && event->buttons() == Qt::RightButton) {
        return;
    }
    handler->entryPageByNumber(id);
}

// The row is removed before the mark is deleted because removeNewWordItem ignores a start number
// whose mark pointer has become null. The reader is then repainted so the word's mark disappears
// from the page.
void BookTranslateUIService::deleteNote(QVariant data, SvgWidget* widget)
{
    Q_UNUSED(widget);
    const qint64 startNumber = data.toLongLong();
    removeNewWordItem(startNumber);
    handler->deleteStress(startNumber, nullptr, nullptr);
    handler->repaintReader();
}
