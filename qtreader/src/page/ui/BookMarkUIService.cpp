/*
 * Builds and runs the bookmark side panel: a header, a scroll area with one row per bookmark, and
 * an inline editor that changes a bookmark's text. Each row is keyed by the bookmark's start
 * number, and that key maps through four parallel hashes to the row, its text label, its date
 * label and its delete button. The same widgets are also kept in ordered lists that updateStyle
 * walks to restyle everything. initBookMarkUI has to run first, because the list-building methods
 * return early while there is no list layout. Hover, press and double-click signals from each row
 * drive highlighting, navigation through the ReaderHandler and editing, and an edit's result comes
 * back later in updateFinish.
 */
#include "qtreader/src/page/ui/BookMarkUIService.h"

#include <QAction>
#include <QDateTime>
#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/TextEdit.h"
#include "qtreader/common/src/ui/Widget.h"
#include "qtreader/src/page/PageResources.h"
#include "qtreader/src/page/widget/AppConfigProxy.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/ReaderHandler.h"

namespace {

const char* const kDeleteIcon = ":/newreader/newreader/delete_white.svg";
// Picture bookmarks are scaled to this height in pixels, with the width following the aspect
// ratio.
constexpr int kPictureHeight = 50;
// Duration of a delete-button fade in milliseconds, used for both fading in and fading out.
constexpr int kFadeMs = 200;

// An empty family keeps QFont's default family, so a missing application config still gives a
// usable font.
QFont fontOf(const QString& family, int pointSize)
{
    QFont font;
    if (!family.isEmpty()) {
        font.setFamily(family);
    }
    font.setPointSize(pointSize);
    return font;
}

QString labelStyle(const QString& colour)
{
    return QStringLiteral("QLabel { background:transparent; border:0px; color:%1; padding-left:5px; }").arg(colour);
}

// Fades a button in or out; the button stays shown (fully transparent once faded out).
void fade(SvgWidget* button, qreal from, qreal to)
{
    // An opacity effect already on the button is reused, so repeated hovers do not stack effects.
    // The animation is a child of the button and deletes itself when it stops.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(button->graphicsEffect());
    if (effect == nullptr) {
        effect = new QGraphicsOpacityEffect(button);
        button->setGraphicsEffect(effect);
    }
    auto* animation = new QPropertyAnimation(effect, "opacity", button);
    animation->setDuration(kFadeMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

BookMarkUIService::BookMarkUIService(ReaderHandler* handler, PanelService* panelService, QObject* parent)
    : QObject(parent)
    , m_handler(handler)
    , m_panelService(panelService)
{
    initPageResources();
    // The pixel size set on the next line decides the list font's size, so the point size passed
    // here does not matter.
    m_listFont = fontOf(fontFamily(), 0);
    m_listFont.setPixelSize(15);
}

BookMarkUIService::~BookMarkUIService() = default;

// Without an application config the family is empty, which fontOf turns into the default family.
QString BookMarkUIService::fontFamily() const
{
    AppConfigProxy* config = m_handler->appConfig();
    return config != nullptr ? config->fontFamily() : QString();
}

// Without a config the scroll bar is not forced on.
bool BookMarkUIService::scrollBarIsShow() const
{
    AppConfigProxy* config = m_handler->appConfig();
    return config != nullptr && config->scrollBarIsShow();
}

// Without a config the scroll bar is 4 pixels wide, so its handle radius in updateStyle is 2.
int BookMarkUIService::scrollBarWidth() const
{
    AppConfigProxy* config = m_handler->appConfig();
    return config != nullptr ? config->scrollBarWidth() : 4;
}

// Builds the panel as a child of `column` and returns it for the caller to place. The column is
// stored so that the editor can later size itself to the column's width. The panel's grid has the
// header in row 0 and the scroll area in row 1.
QWidget* BookMarkUIService::initBookMarkUI(QWidget* column)
{
    m_column = column;
    const QString family = fontFamily();

    m_panel = new Widget(column);
    m_panel->name = QStringLiteral("bookMarkPanel");
    m_panel->setObjectName(QStringLiteral("bookMarkPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    auto* panelLayout = new QGridLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 0, 5);
    panelLayout->setSpacing(0);
    // Entering and leaving the panel switches the scroll bar policy (see enterContent and
    // leaveContent).
    connect(m_panel, &Widget::enter, this, &BookMarkUIService::enterContent);
    connect(m_panel, &Widget::leave, this, &BookMarkUIService::leaveContent);

    m_header = new QWidget(m_panel);
    m_header->setAttribute(Qt::WA_StyledBackground);
    m_header->setFixedHeight(35);
    auto* headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(5, 0, 5, 0);
    headerLayout->setSpacing(0);
    m_headerIcon = new SvgWidget(m_header);
    m_headerIcon->setFixedSize(20, 20);
    m_title = new QLabel(tr("BookMarkList"), m_header);
    m_title->setFixedHeight(20);
    m_title->setFont(fontOf(family, 11));
    m_retractButton = new SvgWidget(m_header);
    m_retractButton->setFixedSize(20, 20);
    connect(m_retractButton, QOverload<>::of(&SvgWidget::clicked), this, &BookMarkUIService::hideLeftPanel);
    headerLayout->addWidget(m_headerIcon);
    headerLayout->addWidget(m_title);
    headerLayout->addStretch();
    headerLayout->addWidget(m_retractButton, 0, Qt::AlignRight);
    panelLayout->addWidget(m_header, 0, 0);

    m_scrollArea = new QScrollArea(m_panel);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setMouseTracking(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The same rule enterContent applies: the scroll bar is always shown when the config asks for
    // it, otherwise it appears only when needed.
    m_scrollArea->setVerticalScrollBarPolicy(scrollBarIsShow() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    m_listWidget = new QWidget(m_scrollArea);
    m_listWidget->setAttribute(Qt::WA_StyledBackground);
    m_listLayout = new QVBoxLayout(m_listWidget);
    m_listLayout->setContentsMargins(0, 0, 0, 10);
    m_listLayout->setSpacing(0);
    m_scrollArea->setWidget(m_listWidget);
    panelLayout->addWidget(m_scrollArea, 1, 0);

    // The editor box is a child of the list widget but is never added to the list layout. It
    // floats above the rows, and doubleClick places it with move().
    m_editorBox = new QWidget(m_listWidget);
    m_editorBox->setAttribute(Qt::WA_StyledBackground);
    m_editorBox->hide();
    // The editor box is one pixel shorter than a row.
    m_editorBox->setFixedHeight(m_rowHeight - 1);
    auto* editorLayout = new QGridLayout(m_editorBox);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setVerticalSpacing(2);
    m_editor = new TextEdit(m_editorBox);
    m_editor->setFont(m_listFont);
    m_editor->setFixedHeight(50);
    editorLayout->addWidget(m_editor, 0, 0);
    auto* buttonBar = new QWidget(m_editorBox);
    buttonBar->setFixedHeight(16);
    auto* buttonLayout = new QHBoxLayout(buttonBar);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(10);
    buttonLayout->addStretch();
    m_cancel = new QPushButton(tr("cancel"), buttonBar);
    m_submit = new QPushButton(tr("submit"), buttonBar);
    // Both buttons get the same fixed size, and the stretch added before them pushes them to the
    // right.
    for (QPushButton* button : {m_cancel, m_submit}) {
        button->setFixedSize(50, 16);
        buttonLayout->addWidget(button);
    }
    connect(m_cancel, &QPushButton::clicked, this, &BookMarkUIService::cancelModify);
    connect(m_submit, &QPushButton::clicked, this, &BookMarkUIService::sureModify);
    editorLayout->addWidget(buttonBar, 1, 0);

    // The header offers no way to fold the panel.
    m_retractButton->hide();
    return m_panel;
}

// Builds one row whose layout registerRow depends on. The text label sits at grid cell (0,0) and
// the bar at (1,0). Inside the bar, item 0 is the date, item 1 is the stretch and item 2 is the
// delete button. Changing this order breaks registerRow's casts.
Widget* BookMarkUIService::makeRow(const QPointer<Stress>& stress)
{
    const qint64 key = stress->getStartNumber();
    const QString family = fontFamily();
    // The row's id is the bookmark's start number, and rowOrder and the row signals report it back
    // as `id`.
    auto* row = new Widget(key, m_listWidget);
    row->name = QStringLiteral("bookMark");
    row->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QGridLayout(row);
    layout->setContentsMargins(0, 5, 0, 3);
    connect(row, &Widget::enter, this, &BookMarkUIService::enter);
    connect(row, &Widget::leave, this, &BookMarkUIService::leave);
    connect(row, &Widget::mousePress, this, &BookMarkUIService::mousePress);
    connect(row, &Widget::doubleClick, this, &BookMarkUIService::doubleClick);

    auto* text = new QLabel(row);
    text->setFont(fontOf(family, 11));
    text->setWordWrap(true);
    // The pointer's presses belong to the row.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A non-empty commentcontent that is not the number 1 marks a picture bookmark, whose content
    // is loaded as a pixmap. For example, "" or "1" shows the content as text, while "2" or "x"
    // loads a picture.
    const QString kind = QString::fromStdString(stress->commentcontent);
    bool isNumber = false;
    const int kindNumber = kind.toInt(&isNumber);
    if (!kind.isEmpty() && !(isNumber && kindNumber == 1)) {
        const QPixmap picture = m_handler->loadBookPixmap(QString::fromStdString(stress->content));
        // A null pixmap is set unchanged, which leaves the label blank instead of scaling an empty
        // image.
        text->setPixmap(picture.isNull() ? picture : picture.scaledToHeight(kPictureHeight, Qt::SmoothTransformation));
    } else {
        text->setText(QString::fromStdString(stress->content));
    }
    layout->addWidget(text, 0, 0);

    auto* bar = new QWidget(row);
    bar->setFixedHeight(20);
    bar->setStyleSheet(QStringLiteral("QWidget { border:0px; }"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    auto* date = new QLabel(bar);
    date->setFixedHeight(40);
    date->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    date->setFont(fontOf(family, 9));
    date->setAttribute(Qt::WA_TransparentForMouseEvents);
    // `times` is in milliseconds and is divided down to seconds, so 1700000000123 becomes
    // 1700000000 (the remainder is dropped).
    date->setText(QDateTime::fromSecsSinceEpoch(stress->times / 1000).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    // The delete button carries the row's key as its data, which deleteBookMark reads back. The
    // button stays hidden until the pointer enters the row.
    auto* remove = new SvgWidget(key, QString::fromLatin1(kDeleteIcon), QString(), bar);
    remove->setFixedSize(14, 14);
    remove->setStyleSheet(QStringLiteral("QWidget { background:transparent; border:0px; }"));
    remove->hide();
    connect(remove, QOverload<QVariant, SvgWidget*>::of(&SvgWidget::clicked), this, &BookMarkUIService::deleteBookMark);
    barLayout->addWidget(date);
    barLayout->addStretch();
    barLayout->addWidget(remove);
    layout->addWidget(bar, 1, 0);
    return row;
}

// Leaves exactly one stretch at the end of the list, so the rows stay packed at the top. Rows
// added with addWidget land after the old stretch, which is why each insertion calls this method.
// The loop runs backwards so that takeAt does not shift items that have not been checked yet.
void BookMarkUIService::resetStretch()
{
    for (int i = m_listLayout->count() - 1; i >= 0; --i) {
        if (m_listLayout->itemAt(i)->spacerItem() != nullptr) {
            delete m_listLayout->takeAt(i);
        }
    }
    m_listLayout->addStretch();
}

// Appends rows for a loaded list in the given order, then restyles the whole panel. Null entries,
// entries without a stress and keys that already have a row are skipped, so reloading the same
// list adds nothing.
void BookMarkUIService::makeBookMarkList(const QList<QPointer<TextStress>>& list, PageStyle* style)
{
    if (m_listLayout == nullptr) {
        return;
    }
    for (const QPointer<TextStress>& overlay : list) {
        if (overlay.isNull() || overlay->stress.isNull()) {
            continue;
        }
        const QPointer<Stress> stress = overlay->stress;
        const qint64 key = stress->getStartNumber();
        if (m_rows.contains(key)) {
            // Loaded again after a fetch: the row is there already.
            continue;
        }
        Widget* row = makeRow(stress);
        m_listLayout->addWidget(row);
        registerRow(key, row, false);
    }
    resetStretch();
    // With a null style nothing is restyled, and the new rows keep no style sheet.
    updateStyle(style);
}

// Puts a new bookmark at the top of the list. The row gets the cached row style from the last
// updateStyle, while its labels are styled from `style` itself. With a null style the labels keep
// no style sheet.
void BookMarkUIService::addBookMarkItem(const QPointer<Stress>& stress, PageStyle* style)
{
    if (stress.isNull() || m_listLayout == nullptr) {
        return;
    }
    const qint64 key = stress->getStartNumber();
    if (m_rows.contains(key)) {
        return;
    }
    Widget* row = makeRow(stress);
    row->setStyleSheet(m_rowStyle);
    m_listLayout->insertWidget(0, row);
    registerRow(key, row, true);
    resetStretch();
    if (style != nullptr) {
        // The label lookups cannot miss here, because registerRow has just inserted all four
        // entries for this key.
        m_textLabels.value(key)->setStyleSheet(labelStyle(style->labelTextColor));
        m_dateLabels.value(key)->setStyleSheet(labelStyle(style->selectedColor));
    }
}

// Finds a row's children by the layout positions makeRow set up and records them under `key`.
// `first` prepends to the lists to match an insertion at layout index 0, which keeps the lists in
// display order.
void BookMarkUIService::registerRow(qint64 key, Widget* row, bool first)
{
    auto* layout = static_cast<QGridLayout*>(row->layout());
    auto* text = static_cast<QLabel*>(layout->itemAtPosition(0, 0)->widget());
    QWidget* bar = layout->itemAtPosition(1, 0)->widget();
    auto* date = static_cast<QLabel*>(bar->layout()->itemAt(0)->widget());
    auto* remove = static_cast<SvgWidget*>(bar->layout()->itemAt(2)->widget());
    if (first) {
        m_rowList.prepend(row);
        m_textLabelList.prepend(text);
        m_dateLabelList.prepend(date);
        m_deleteButtonList.prepend(remove);
    } else {
        m_rowList.append(row);
        m_textLabelList.append(text);
        m_dateLabelList.append(date);
        m_deleteButtonList.append(remove);
    }
    m_rows.insert(key, row);
    m_textLabels.insert(key, text);
    m_dateLabels.insert(key, date);
    m_deleteButtons.insert(key, remove);
}

void BookMarkUIService::removeBookMarkItem(qint64 startNumber)
{
    // Any open edit is closed first, so the editor is not left floating over a row that is about
    // to go away. This happens even when the key has no row.
    cancelModify();
    Widget* row = m_rows.take(startNumber);
    if (row == nullptr) {
        return;
    }
    m_rowList.removeOne(row);
    m_textLabelList.removeOne(m_textLabels.take(startNumber));
    m_dateLabelList.removeOne(m_dateLabels.take(startNumber));
    m_deleteButtonList.removeOne(m_deleteButtons.take(startNumber));
    m_listLayout->removeWidget(row);
    // The row is hidden and deleted later because this can run from a click on the row's own
    // delete button. Deleting the row at once would destroy that button while its signal is still
    // being emitted.
    row->hide();
    row->deleteLater();
    resetStretch();
}

// A custom background from the core config takes precedence over the style's panel colour.
QString BookMarkUIService::panelColor(PageStyle* style) const
{
    ConfigCoreService* config = m_handler->configCoreService();
    if (config != nullptr && !config->getCustomBackground().isEmpty()) {
        return config->getCustomBackground();
    }
    return style->panelBackgroundColor;
}

// Applies `style` to every widget in the panel and caches the row and label style strings. enter,
// leave and addBookMarkItem reapply these cached strings later.
void BookMarkUIService::updateStyle(PageStyle* style)
{
    if (style == nullptr || m_panel == nullptr) {
        return;
    }
    const QString panel = panelColor(style);
    m_panel->setStyleSheet(QStringLiteral("QWidget { background:%1; }").arg(panel));
    m_listWidget->setStyleSheet(QStringLiteral("QWidget { background:%1; border:0px; }").arg(panel));
    m_header->setStyleSheet(QStringLiteral("QWidget { background:%1; border:0px; border-bottom:0px solid %2; }")
                                .arg(panel, style->scrollBarHandleColor));
    m_headerIcon->setStyleSheet(QStringLiteral("QWidget { background:transparent; }"));
    // The icon file name is built from the style key, so a key "k" gives
    // ":/newreader/newreader/navi_bookmark_k.svg".
    m_headerIcon->setSvgFiles(
        QStringLiteral(":/newreader/newreader/navi_bookmark_") + style->key + QStringLiteral(".svg"), QString());
    m_title->setStyleSheet(
        QStringLiteral("QLabel { background:%1; border:0px; color:%2; }").arg(panel, style->menuTextColor));
    m_retractButton->setSvgFiles(QStringLiteral(":/newreader/newreader/left_panel_retract_") + style->key
                                     + QStringLiteral(".svg"),
                                 QStringLiteral(":/newreader/newreader/left_panel_retract_hover.svg"));
    m_retractButton->setStyleSheet(QStringLiteral("QWidget { background:transparent; border-radius:0px; } "
                                                  "QWidget::hover { background:%1; border-radius:0px; }")
                                       .arg(style->selectedColor));
    m_editor->setStyleSheet(QStringLiteral("QTextEdit { background:%1; color:#515151; border:1px solid %2; }")
                                .arg(style->color57, style->dialogBorderColor));
    // Each chained arg() fills the lowest remaining placeholder, in the order %1 to %4. The handle
    // radius is half the width, using integer division, so a width of 5 gives a radius of 2.
    const int width = scrollBarWidth();
    m_scrollArea->setStyleSheet(
        QStringLiteral("QScrollArea { background:%1; border:0px; } "
                       "QScrollBar:vertical { background:transparent; width:%2px; margin:0px; border:0px; } "
                       "QScrollBar::handle:vertical { background:%3; border-radius:%4px; min-height:20px; } "
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { background:transparent; "
                       "height:0px; } "
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background:transparent; }")
            .arg(panel)
            .arg(width)
            .arg(style->scrollBarHandleColor)
            .arg(width / 2));

    m_textLabelStyle = labelStyle(style->labelTextColor);
    m_dateLabelStyle = labelStyle(style->selectedColor);
    m_rowStyle = QStringLiteral("QWidget { background:%1; border:0px; border-bottom:1px solid %2; }")
                     .arg(panel, style->separatorColor);
    m_rowHoverStyle = QStringLiteral("QWidget { background:%1; border:0px; border-bottom:1px solid %2; }")
                          .arg(style->selectedColor, style->dialogBorderColor);
    // Every registered row and label gets the new cached styles, so a style change reaches rows
    // that were added earlier.
    for (Widget* row : qAsConst(m_rowList)) {
        row->setStyleSheet(m_rowStyle);
    }
    for (QLabel* label : qAsConst(m_textLabelList)) {
        label->setStyleSheet(m_textLabelStyle);
    }
    for (QLabel* label : qAsConst(m_dateLabelList)) {
        label->setStyleSheet(m_dateLabelStyle);
    }
    m_submit->setStyleSheet(QStringLiteral("QPushButton { background:%1; color:%2; border:0px; border-radius:3px; }")
                                .arg(style->dialogBorderColor, style->menuTextColor));
    m_cancel->setStyleSheet(
        QStringLiteral("QPushButton { background:transparent; border:1px solid %1; color:%2; border-radius:3px; }")
            .arg(style->dialogBorderColor, style->menuTextColor));
}

// Returns the keys in display order from top to bottom. Layout items are skipped when they are the
// stretch, are not a Widget, or are not the row currently registered for their id.
QList<qint64> BookMarkUIService::rowOrder() const
{
    QList<qint64> order;
    if (m_listLayout == nullptr) {
        return order;
    }
    for (int i = 0; i < m_listLayout->count(); ++i) {
        auto* row = qobject_cast<Widget*>(m_listLayout->itemAt(i)->widget());
        if (row != nullptr && m_rows.value(row->id) == row) {
            order.append(row->id);
        }
    }
    return order;
}

QWidget* BookMarkUIService::row(qint64 startNumber) const
{
    return m_rows.value(startNumber);
}

// Highlights the hovered row: the row gets the hover style, both labels turn white, and the delete
// button is shown and faded in. Ids without a registered row are ignored.
void BookMarkUIService::enter(QString name, qlonglong id, QWidget* widget, QEvent* event)
{
    Q_UNUSED(name)
    Q_UNUSED(widget)
    Q_UNUSED(event)
    Widget* row = m_rows.value(id);
    if (row == nullptr) {
        return;
    }
    row->setStyleSheet(m_rowHoverStyle);
    const QString white = QStringLiteral("QLabel { color:#FFF; background:transparent; padding-left:5px; }");
    m_textLabels.value(id)->setStyleSheet(white);
    m_dateLabels.value(id)->setStyleSheet(white);
    SvgWidget* remove = m_deleteButtons.value(id);
    remove->show();
    fade(remove, 0, 1);
}

// Restores the cached styles and fades the delete button out.
void BookMarkUIService::leave(QString name, qlonglong id, QWidget* widget, QEvent* event)
{
    Q_UNUSED(name)
    Q_UNUSED(widget)
    Q_UNUSED(event)
    Widget* row = m_rows.value(id);
    if (row == nullptr) {
        return;
    }
    row->setStyleSheet(m_rowStyle);
    m_textLabels.value(id)->setStyleSheet(m_textLabelStyle);
    m_dateLabels.value(id)->setStyleSheet(m_dateLabelStyle);
    fade(m_deleteButtons.value(id), 1, 0);
}

// Any press except a right press opens the page at the bookmark's start number. A null event is
// treated the same way.
void BookMarkUIService::mousePress(QString name, qlonglong id, QWidget* widget, QMouseEvent* event)
{
    Q_UNUSED(name)
    Q_UNUSED(widget)
    if (event != nullptr && event->button() == Qt::RightButton) {
        return;
    }
    m_handler->entryPageByNumber(id);
}

// Opens the inline editor over the double-clicked row, filled with the bookmark's current content
// and fully selected. The bookmark is looked up again through the handler, and a bookmark whose
// dataType is 2 is recorded as the edited one but gets no editor.
void BookMarkUIService::doubleClick(QString name, qlonglong id, QWidget* widget, QMouseEvent* event)
{
    Q_UNUSED(name)
    if (event != nullptr && event->button() == Qt::RightButton) {
        return;
    }
    const QPointer<TextStress> overlay = m_handler->findBookMark(id);
    if (overlay.isNull() || overlay->stress.isNull()) {
        return;
    }
    m_editedStress = overlay->stress;
    if (m_editedStress->dataType == 2) {
        return;
    }
    QWidget* row = widget != nullptr ? widget : m_rows.value(id);
    if (row != nullptr) {
        // The row and the editor box share the list widget as parent, so the row's position places
        // the box exactly over it.
        m_editorBox->move(row->pos());
    }
    // The box is 4 pixels narrower than the column. When initBookMarkUI stored no column, the list
    // widget's width is used instead.
    m_editorBox->setFixedWidth((m_column != nullptr ? m_column->width() : m_listWidget->width()) - 4);
    m_editor->setPlainText(QString::fromStdString(m_editedStress->content));
    m_editor->setFocus();
    m_editor->selectAll();
    m_editorBox->show();
    m_editorBox->raise();
}

// Writes the trimmed editor text into the row's label and the bookmark right away, then asks the
// handler to save the change. The label therefore shows the new text before any result arrives.
void BookMarkUIService::sureModify()
{
    if (!m_editedStress.isNull()) {
        const QString text = m_editor->toPlainText().trimmed();
        if (QLabel* label = m_textLabels.value(m_editedStress->getStartNumber()); label != nullptr) {
            label->setText(text);
        }
        m_editedStress->content = text.toStdString();
        // The string has the form Qt's SLOT macro produces and names updateFinish on this object
        // for the save result.
        m_handler->updateStress(m_editedStress, "1updateFinish(QPointer<Stress>, bool, QString)", this);
    }
    cancelModify();
}

// Also works before initBookMarkUI, because the editor box is checked for null. Clearing the
// edited bookmark stops a later submit from writing to it.
void BookMarkUIService::cancelModify()
{
    if (m_editorBox != nullptr) {
        m_editorBox->hide();
    }
    m_editedStress = nullptr;
}

// Only a failed save of a bookmark that still exists does anything. The failure is logged, upload
// is set to 0 and the bookmark is stored locally through the handler.
void BookMarkUIService::updateFinish(QPointer<Stress> stress, bool ok, QString message)
{
    if (ok || stress.isNull()) {
        return;
    }
    qDebug().noquote() << "BookMarkUIService updateFinish error : " << message;
    stress->upload = 0;
    m_handler->updateLocalStress(stress);
}

// `data` is the key makeRow stored in the delete button. The row is removed first, then the
// handler deletes the bookmark and repaints the reader.
void BookMarkUIService::deleteBookMark(QVariant data, SvgWidget* widget)
{
    Q_UNUSED(widget)
    const qint64 key = data.toLongLong();
    removeBookMarkItem(key);
    m_handler->deleteBookMark(key);
    m_handler->repaintReader();
}

// Inside the panel the scroll bar appears when it is needed, or always when the config asks for
// it.
void BookMarkUIService::enterContent(QString name, qlonglong id, QWidget* widget, QEvent* event)
{
    Q_UNUSED(name)
    Q_UNUSED(id)
    Q_UNUSED(widget)
    Q_UNUSED(event)
    m_scrollArea->setVerticalScrollBarPolicy(scrollBarIsShow() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}

// Outside the panel the scroll bar is hidden unless the config forces it on.
void BookMarkUIService::leaveContent(QString name, qlonglong id, QWidget* widget, QEvent* event)
{
    Q_UNUSED(name)
    Q_UNUSED(id)
    Q_UNUSED(widget)
    Q_UNUSED(event)
    m_scrollArea->setVerticalScrollBarPolicy(scrollBarIsShow() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void BookMarkUIService::hideLeftPanel() { }

// Called from a QAction whose data holds the key. It removes only the row, not the bookmark
// itself. With no QAction as sender, for example when called directly, nothing happens.
void BookMarkUIService::deleteStressInBookMarkList()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (action != nullptr) {
        removeBookMarkItem(action->data().toLongLong());
    }
}
