/*
 * Builds and runs the note panel of the reading area's right column: a header with the note count
 * and buttons for the whole-book mind map and for export, then a scrolling list with one group per
 * chapter, each holding a title bar and one row per note. Two registries keep the live widgets:
 * chapter groups by catalog index and rows by the note's start number, each with a list of
 * insertion order that updateStyle walks. makeNoteList rebuilds both from a borrowed chapter map,
 * and addNoteItem, updateNoteItem and removeNoteItem patch them one note at a time. Edits to a
 * note's text and uploads go through the reader handler with slot callbacks. Export runs as a task
 * on a thread pool and reports back through queued signals to a result dialog. initNoteListUI must
 * run first: every list method checks the list layout or the root widget before it touches
 * widgets.
 */
#include "qtreader/src/page/ui/BookNoteListUIService.h"

#include <QAction>
#include <QColor>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>

#include "engine/foundation/text/Catalog.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/QStringService.h"
#include "qtreader/common/src/ui/Button.h"
#include "qtreader/common/src/ui/DesktopUrlOpener.h"
#include "qtreader/common/src/ui/LabelWidget.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/TextEdit.h"
#include "qtreader/common/src/ui/Widget.h"
#include "qtreader/src/page/CatalogService.h"
#include "qtreader/src/page/PageResources.h"
#include "qtreader/src/page/service/MindBridgeALLNote.h"
#include "qtreader/src/page/service/MindBridgeCatalogNote.h"
#include "qtreader/src/page/ui/NoteExportHtmlService.h"
#include "qtreader/src/page/ui/NoteExportTxtService.h"
#include "qtreader/src/page/widget/AppConfigProxy.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/ReaderHandler.h"

namespace {

// Resource folder of the panel's SVG icons; each icon name is built by appending a base name,
// often the theme key, and ".svg".
const QString kIcons = QStringLiteral(":/newreader/newreader/");
constexpr int kHeaderHeight = 35;
constexpr int kChapterHeaderHeight = 30;
constexpr int kIconSize = 20;
constexpr int kPointSize = 11;
constexpr int kFadeMilliseconds = 300;
// The two export formats are stored as data on the export menu's actions, and the parameterless
// exportNote reads them back to choose the task class.
constexpr int kHtmlFormat = 0;
constexpr int kTxtFormat = 1;
// Scroll bar width used when no app config can be reached through the reader.
constexpr int kDefaultScrollBarWidth = 8;

// When there is no app config the family is empty, so the font keeps Qt's default family and only
// takes the point size.
QFont panelFont(const QString& family, int pointSize)
{
    QFont font(family);
    font.setPointSize(pointSize);
    return font;
}

} // namespace

// Builds no widgets. The reader, panel, catalog and config services are borrowed and kept as
// given, and any of them may be null; each method checks the one it needs before calling it.
BookNoteListUIService::BookNoteListUIService(ReaderHandler* reader, PanelService* panels, CatalogService* catalogs,
                                             ConfigCoreService* config, QObject* parent)
    : QObject(parent)
    , m_reader(reader)
    , m_panels(panels)
    , m_catalogs(catalogs)
    , m_config(config)
{
    initPageResources();
}

// m_root is a guarded pointer, so it is null when the parent widget has already destroyed the
// panel. Only a panel that never got a parent is deleted here.
BookNoteListUIService::~BookNoteListUIService()
{
    // The export menu is a child of the panel; the panel belongs to its parent widget.
    if (m_root && m_root->parent() == nullptr) {
        delete m_root.data();
    }
}

// The root grid has the header in row 0 and the scroll area in row 1, and the caller places the
// returned root into its column. The list widget gets no parent here; setWidget hands it to the
// scroll area, which then owns it.
QWidget* BookNoteListUIService::initNoteListUI(QWidget* parent)
{
    const QFont font = panelFont(fontFamily(), kPointSize);

    m_root = new Widget(parent);
    m_root->setObjectName(QStringLiteral("noteListPanel"));
    auto* rootLayout = new QGridLayout(m_root);
    rootLayout->setContentsMargins(0, 0, 0, 5);
    rootLayout->setSpacing(0);
    // Crossing the panel's edge re-reads the scroll bar setting, so a change made in the app
    // config shows the next time the pointer enters or leaves.
    connect(m_root, &Widget::enter, this, &BookNoteListUIService::enterContent);
    connect(m_root, &Widget::leave, this, &BookNoteListUIService::leaveContent);

    m_header = new QWidget(m_root);
    m_header->setObjectName(QStringLiteral("noteListHeader"));
    m_header->setFixedHeight(kHeaderHeight);
    auto* headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(5, 0, 5, 0);
    headerLayout->setSpacing(3);
    m_noteIcon = new SvgWidget(m_header);
    m_noteIcon->setFixedSize(kIconSize, kIconSize);
    m_totalLabel = new QLabel(tr("Total:"), m_header);
    m_totalLabel->setFont(font);
    m_totalLabel->setFixedHeight(kIconSize);
    m_countLabel = new QLabel(QStringLiteral("0"), m_header);
    m_countLabel->setObjectName(QStringLiteral("noteCount"));
    m_countLabel->setFont(font);
    m_countLabel->setFixedHeight(kIconSize);
    m_mindButton = new SvgWidget(m_header);
    m_mindButton->setFixedSize(kIconSize, kIconSize);
    m_mindButton->setToolTip(tr("ShowNoteMind"));
    m_mindButton->setToolTipDuration(0);
    m_exportButton = new SvgWidget(m_header);
    m_exportButton->setFixedSize(kIconSize, kIconSize);
    m_exportButton->setToolTip(tr("ExportNote"));
    m_exportButton->setToolTipDuration(0);
    headerLayout->addWidget(m_noteIcon);
    headerLayout->addWidget(m_totalLabel);
    headerLayout->addWidget(m_countLabel);
    headerLayout->addStretch();
    headerLayout->addWidget(m_mindButton, 0, Qt::AlignRight);
    headerLayout->addWidget(m_exportButton, 0, Qt::AlignRight);
    // The mind button uses the parameterless clicked signal. The export button uses the (QVariant,
    // SvgWidget*) overload, so exportNote receives the button it must place its menu under.
    connect(m_mindButton, qOverload<>(&SvgWidget::clicked), this, &BookNoteListUIService::showALLNoteMind);
    connect(m_exportButton, qOverload<QVariant, SvgWidget*>(&SvgWidget::clicked), this,
            qOverload<QVariant, SvgWidget*>(&BookNoteListUIService::exportNote));

    m_scrollArea = new QScrollArea(m_root);
    m_scrollArea->setObjectName(QStringLiteral("noteListScroll"));
    m_scrollArea->setMouseTracking(true);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget();
    m_list->setObjectName(QStringLiteral("noteList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 10);
    m_listLayout->setSpacing(0);
    m_scrollArea->setWidget(m_list);
    // The vertical policy follows the app config's scroll bar setting; the horizontal bar is
    // always off.
    applyScrollBarPolicy();
    // This sheet uses the spaced variant. updateStyle later gives the vertical bar its own sheet.
    if (PageStyle* style = m_reader != nullptr ? m_reader->pageStyle() : nullptr; style != nullptr) {
        m_scrollArea->setStyleSheet(scrollBarStyle(style, true));
    }

    // The inline note editor floats over the list, outside its layout.
    m_editor = new QWidget(m_list);
    auto* editorLayout = new QGridLayout(m_editor);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(0);
    editorLayout->setVerticalSpacing(2);
    m_editorText = new TextEdit(m_editor);
    QFont editorFont(fontFamily());
    // Uses a pixel size of 11, unlike the point sizes of the panel's other text.
    editorFont.setPixelSize(11);
    m_editorText->setFont(editorFont);
    auto* editorBar = new QWidget(m_editor);
    editorBar->setFixedHeight(16);
    auto* barLayout = new QHBoxLayout(editorBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(5);
    m_cancelButton = createToolButton(tr("cancel"), QString(), QSize(50, 16), editorBar);
    m_submitButton = createToolButton(tr("submit"), QString(), QSize(50, 16), editorBar);
    // The stretch comes first, so cancel and submit sit together at the right end of the bar.
    barLayout->addStretch();
    barLayout->addWidget(m_cancelButton);
    barLayout->addWidget(m_submitButton);
    editorLayout->addWidget(m_editorText, 0, 0);
    editorLayout->addWidget(editorBar, 1, 0, Qt::AlignBottom);
    connect(m_submitButton, &QPushButton::clicked, this, &BookNoteListUIService::sureModify);
    connect(m_cancelButton, &QPushButton::clicked, this, &BookNoteListUIService::cancelModify);
    m_editor->hide();

    rootLayout->addWidget(m_header, 0, 0);
    rootLayout->addWidget(m_scrollArea, 1, 0);
    return m_root;
}

// A null style keeps the stored one, but the updateStyle call below returns at once on null, so
// the new rows take no theme until a later call passes a style. The map is borrowed and read again
// by later adds, removals, mind maps and exports, so it must outlive its use here.
void BookNoteListUIService::makeNoteList(const ChapterMap* map, PageStyle* style)
{
    if (style != nullptr) {
        m_style = style;
    }
    m_map = map;
    if (m_listLayout) {
        // A build replaces whatever an earlier one listed (the lists are built again once the contents are known
        // and after every fetch of the marks).
        for (const int index : qAsConst(m_chaptersInOrder)) {
            // The guarded copy is null when the group is already gone, and then nothing is removed
            // for it.
            const QPointer<Widget> group = m_chapters.value(index).group;
            if (group) {
                m_listLayout->removeWidget(group);
                // Deletion waits for the event loop; the group stays a child of the list until
                // then.
                group->deleteLater();
            }
        }
        m_chapters.clear();
        m_chaptersInOrder.clear();
        // The rows are children of the groups, so they go with them; only the registries are
        // emptied here.
        m_rows.clear();
        m_rowsInOrder.clear();
        // Drops the old trailing stretch, so the one added after the new groups is the only
        // spacer.
        removeSpacers(m_listLayout);
    }
    // Without a map, or before initNoteListUI, only the count label is refreshed. After a clear it
    // reads 0.
    if (m_map == nullptr || !m_listLayout) {
        setCount();
        return;
    }
    // Groups follow the map's iteration order. A key with no catalog entry is skipped, so its
    // notes get no group and no rows.
    for (auto it = m_map->constBegin(); it != m_map->constEnd(); ++it) {
        const Catalog* entry = m_catalogs != nullptr ? m_catalogs->catalogByIndex(it.key()) : nullptr;
        if (entry == nullptr) {
            continue;
        }
        m_listLayout->addWidget(makeChapterGroup(entry, it.value()));
    }
    // An empty map gets no stretch, so the list layout holds no items at all.
    if (!m_map->isEmpty()) {
        m_listLayout->addStretch();
    }
    updateStyle(style);
    setCount();
}

// There are three cases. When the chapter is shown and the note already has a row, the row is
// refreshed. When the chapter is shown but the note has no row, a new row goes in right under the
// header. When the chapter is not shown, its whole group is built from the map.
void BookNoteListUIService::addNoteItem(const QPointer<Stress>& note, PageStyle* style)
{
    if (note.isNull() || !m_listLayout) {
        return;
    }
    if (style != nullptr) {
        m_style = style;
    }
    const int index = note->catalogId;
    const Chapter shown = m_chapters.value(index);
    // Example: chapter 3 shows header, A, B. A new note C is inserted at index 1 of the group
    // layout, giving header, C, A, B.
    if (shown.group) {
        if (m_rows.value(note->getStartNumber()).row) {
            updateNoteItem(note, style);
            return;
        }
        auto* groupLayout = qobject_cast<QVBoxLayout*>(shown.group->layout());
        // The newest note of a chapter comes first, right below its header.
        groupLayout->insertWidget(1, makeRow(note, index, shown.group));
        groupLayout->addStretch();
        m_listLayout->addStretch();
    } else {
        // The map must already contain the note's chapter. Otherwise nothing is shown until a
        // later makeNoteList.
        const Catalog* entry = m_catalogs != nullptr ? m_catalogs->catalogByIndex(index) : nullptr;
        if (m_map == nullptr || !m_map->contains(index) || entry == nullptr) {
            return;
        }
        removeSpacers(m_listLayout);
        // A new group is appended after every existing group, whatever its place in the contents.
        // Removing the spacers first and adding the stretch after keeps the single trailing
        // stretch below it.
        m_listLayout->addWidget(makeChapterGroup(entry, m_map->value(index)), 0, Qt::AlignTop);
        m_listLayout->addStretch();
    }
    // The count comes from the row registry, so it includes rows added here that the map may not
    // yet hold.
    setCount();
    updateStyle(style);
}

// Only a registered row is touched. An unknown start number, or a null note, changes nothing.
void BookNoteListUIService::updateNoteItem(const QPointer<Stress>& note, PageStyle* style)
{
    if (note.isNull()) {
        return;
    }
    const auto registered = m_rows.find(note->getStartNumber());
    if (registered == m_rows.end()) {
        return;
    }
    // The store may have replaced the record of this start number (a pushed change): follow the current one.
    registered->stress = note;
    // The copy is taken after the assignment above, so it already holds the current record.
    const Row row = registered.value();
    if (row.time) {
        row.time->setText(note->getTimesText());
    }
    if (row.content) {
        row.content->setText(QString::fromStdString(note->content));
    }
    if (row.note) {
        row.note->setText(QString::fromStdString(note->commentcontent));
    }
    if (row.colourBar) {
        // Sets the mark colour string as a plain background here, while makeRow turns it into an
        // rgba value with alpha 0.9.
        row.colourBar->setStyleSheet(QStringLiteral("QWidget { background: ")
                                     + markColour(style != nullptr ? style : m_style, note->background)
                                     + QStringLiteral("; }"));
    }
    if (row.upload) {
        // Any upload value other than 1 keeps the upload button visible.
        row.upload->setVisible(note->upload != 1);
    }
}

// Removes the row of one start number and, when it was its chapter's last note in the map, the
// whole chapter group.
void BookNoteListUIService::removeNoteItem(qint64 startNumber)
{
    const Row found = m_rows.value(startNumber);
    if (!found.row) {
        return;
    }
    // A record the store has replaced since the row was made is gone; the row still names its chapter.
    const int index = found.stress.isNull() ? found.chapter : found.stress->catalogId;
    // Only non-null entries are counted, so records already cleared from the store do not keep a
    // group alive.
    int count = 0;
    if (m_map != nullptr) {
        for (const QPointer<Stress>& stress : m_map->value(index)) {
            count += stress.isNull() ? 0 : 1;
        }
    }
    unregisterRow(startNumber);
    const Chapter chapter = m_chapters.value(index);
    if (count < 2) {
        // The chapter's last note: the group goes, with whatever rows it still holds.
        for (const qint64 other : m_rows.keys()) {
            if (m_rows.value(other).chapter == index) {
                unregisterRow(other);
            }
        }
        if (chapter.group) {
            chapter.group->deleteLater();
        }
        m_chapters.remove(index);
        m_chaptersInOrder.removeAll(index);
        if (m_listLayout) {
            removeSpacers(m_listLayout);
            // removeWidget still finds the group because deleteLater above only takes effect once
            // control returns to the event loop.
            m_listLayout->removeWidget(chapter.group);
            // The groups that stay keep to the top.
            if (!m_chapters.isEmpty()) {
                m_listLayout->addStretch();
            }
        }
    } else if (chapter.group && chapter.group->layout() != nullptr) {
        chapter.group->layout()->removeWidget(found.row);
    }
    // Hiding at once makes the row vanish now rather than at the deferred deletion.
    found.row->hide();
    found.row->deleteLater();
    setCount();
}

// Stores the style even before the UI exists. After that it restyles the header, each registered
// row, each chapter title bar and the editor. Past the m_root check, it uses the header, list,
// editor and button pointers without testing them, so they must come from the same initNoteListUI
// call.
void BookNoteListUIService::updateStyle(PageStyle* style)
{
    if (style == nullptr) {
        return;
    }
    m_style = style;
    if (!m_root) {
        return;
    }
    const QString custom = m_config != nullptr ? m_config->getCustomBackground() : QString();
    // A non-empty custom background from the config service wins over the theme's panel
    // background.
    const QString background = custom.isEmpty() ? style->panelBackgroundColor : custom;
    // Only for the theme key "4" do hover icon names carry the infix "4_". For other keys they end
    // in plain "hover.svg".
    const QString hover = style->key == QLatin1String("4") ? QStringLiteral("4_") : QString();
    const QString& key = style->key;
    const QString buttonStyle = QStringLiteral("QWidget { background:transparent;  }            QWidget::hover { "
                                               "background:%1; border-radius:%2px; }")
                                    .arg(style->selectedColor, QStringLiteral("0"));

    m_root->setStyleSheet(QStringLiteral("QWidget { background: ") + background + QStringLiteral("; }"));
    m_header->setStyleSheet(QStringLiteral("QWidget { background: ") + background + QStringLiteral("; }"));
    m_noteIcon->setStyleSheet(QStringLiteral("QWidget { background:transparent;  }"));
    m_noteIcon->setSvgFiles(kIcons + QStringLiteral("selected_note_") + key + QStringLiteral(".svg"), QString());
    const QString labelStyle
        = QStringLiteral("QLabel { border:0px;   color : ") + style->menuTextColor + QStringLiteral("; }");
    m_totalLabel->setStyleSheet(labelStyle);
    m_countLabel->setStyleSheet(labelStyle);
    m_exportButton->setStyleSheet(buttonStyle);
    m_exportButton->setSvgFiles(kIcons + QStringLiteral("note_export_") + key + QStringLiteral(".svg"),
                                kIcons + QStringLiteral("note_export_") + hover + QStringLiteral("hover.svg"));
    m_mindButton->setStyleSheet(buttonStyle);
    m_mindButton->setSvgFiles(kIcons + QStringLiteral("mind_") + key + QStringLiteral(".svg"),
                              kIcons + QStringLiteral("mind_") + hover + QStringLiteral("hover.svg"));
    m_scrollArea->verticalScrollBar()->setStyleSheet(scrollBarStyle(style, false));
    m_list->setStyleSheet(QStringLiteral(" QWidget { background: ") + background + QStringLiteral(";  border:0px; }"));

    // Stored so that doubleClick can put a row back to its plain look before opening the editor
    // over it.
    m_plainRowStyle = QStringLiteral("QWidget { background: ") + background
        + QStringLiteral("; border:0px; border-bottom:1px solid ") + style->separatorColor
        + QStringLiteral("; color: }");
    const QString menuStyle = QStringLiteral(" QMenu { background-color: ") + style->itemHoverColor
        + QStringLiteral("; border: 1px solid ") + style->dialogBorderColor
        + QStringLiteral("; }  QMenu::item { background-color: transparent; color: black; padding:5px 8px; "
                         "margin:0px 8px; }");
    // Walks rows in registry order and skips entries whose widget is gone; rows added after this
    // call need another call to be themed.
    for (const qint64 startNumber : qAsConst(m_rowsInOrder)) {
        const Row row = m_rows.value(startNumber);
        if (!row.row) {
            continue;
        }
        row.row->setStyleSheet(m_plainRowStyle);
        row.row->setMenuStyleSheet(menuStyle);
        row.content->setStyleSheet(QStringLiteral("QLabel { color:") + style->color52
                                   + QStringLiteral("; border:0px; }"));
        row.note->setStyleSheet(QStringLiteral("QLabel { background:transparent;  color:") + style->color51
                                + QStringLiteral("; border:0px; }"));
        row.pen->setStyleSheet(
            QStringLiteral("QWidget { background:%1; border-radius:10px; } ").arg(style->selectedColor));
        row.pen->setSvgFiles(kIcons + QStringLiteral("note_list_item_pen_word.svg"), QString());
        row.noteBox->setStyleSheet(QStringLiteral("QWidget { background:") + style->color58
                                   + QStringLiteral("; border-radius:3px; border:0px; }"));
        row.time->setStyleSheet(QStringLiteral("QLabel { color:") + style->color51 + QStringLiteral("; border:0px; }"));
        row.upload->setStyleSheet(QStringLiteral("border:none;"));
        row.upload->setSvgFiles(kIcons + QStringLiteral("upload_button_") + key + QStringLiteral(".svg"), QString());
        row.remove->setStyleSheet(QStringLiteral("border:none;"));
        row.remove->setSvgFiles(kIcons + QStringLiteral("seach_close_") + key + QStringLiteral(".svg"), QString());
    }
    for (const int index : qAsConst(m_chaptersInOrder)) {
        const Chapter chapter = m_chapters.value(index);
        if (!chapter.header) {
            continue;
        }
        chapter.header->setStyleSheet(QStringLiteral("QWidget { background:") + style->selectedColor
                                      + QStringLiteral(";}"));
        chapter.title->setStyleSheet(QStringLiteral("QLabel { color:") + style->selectedTextColor
                                     + QStringLiteral(";}"));
        // The chapter's mind icon always shows the hover picture; it stays hidden until the
        // pointer enters the group.
        chapter.mind->setSvgFiles(kIcons + QStringLiteral("mind_") + hover + QStringLiteral("hover.svg"), QString());
    }

    m_editorText->setStyleSheet(QStringLiteral(" QTextEdit { background: #EEEEEE; color:#515151; border:1px solid ")
                                + style->dialogBorderColor + QStringLiteral(";}"));
    m_submitButton->setStyleSheet(QStringLiteral(" QPushButton { background: ") + style->dialogBorderColor
                                  + QStringLiteral("; color:") + style->menuTextColor
                                  + QStringLiteral("; border-radius:3px;}"));
    m_cancelButton->setStyleSheet(QStringLiteral(" QPushButton { border:1px solid ") + style->dialogBorderColor
                                  + QStringLiteral("; color:") + style->menuTextColor
                                  + QStringLiteral(";  border-radius:3px; }"));
}

// Example: with book id 42 the path is the book's image folder followed by
// "/catalog_all_note_42.mind". Without a reader it is "/catalog_all_note_0.mind".
QString BookNoteListUIService::allNoteMindFilePath() const
{
    const qint64 bookId = m_reader != nullptr ? m_reader->bookId() : 0;
    const QString folder = m_reader != nullptr ? m_reader->bookImagePath() : QString();
    return folder + QStringLiteral("/catalog_all_note_") + QString::number(bookId) + QStringLiteral(".mind");
}

// Example: with book id 42 and chapter 7 the file name is "catalog_note_42_7.mind" in the book's
// image folder.
QString BookNoteListUIService::chapterNoteMindFilePath(int chapterIndex) const
{
    const qint64 bookId = m_reader != nullptr ? m_reader->bookId() : 0;
    const QString folder = m_reader != nullptr ? m_reader->bookImagePath() : QString();
    return folder + QStringLiteral("/catalog_note_") + QString::number(bookId) + QStringLiteral("_")
        + QString::number(chapterIndex) + QStringLiteral(".mind");
}

// A non-empty m_exportFolder is returned unchanged. Otherwise the result ends with whatever
// getPathSeparator gives.
QString BookNoteListUIService::exportFolder() const
{
    if (!m_exportFolder.isEmpty()) {
        return m_exportFolder;
    }
    // The desktop when there is one, else the home folder (the dialog after the export names the file).
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const bool hasDesktop = !desktop.isEmpty() && QFileInfo(desktop).isDir();
    return (hasDesktop ? desktop : QDir::homePath()) + getPathSeparator();
}

// The accessors below return the widgets built by initNoteListUI. The export menu stays null until
// the first export button press, and the result dialog until the first successful export.
QWidget* BookNoteListUIService::panel() const
{
    return m_root;
}

QWidget* BookNoteListUIService::header() const
{
    return m_header;
}

QLabel* BookNoteListUIService::countLabel() const
{
    return m_countLabel;
}

SvgWidget* BookNoteListUIService::exportButton() const
{
    return m_exportButton;
}

SvgWidget* BookNoteListUIService::mindButton() const
{
    return m_mindButton;
}

QScrollArea* BookNoteListUIService::scrollArea() const
{
    return m_scrollArea;
}

QWidget* BookNoteListUIService::listWidget() const
{
    return m_list;
}

QMenu* BookNoteListUIService::exportMenu() const
{
    return m_exportMenu;
}

QDialog* BookNoteListUIService::resultDialog() const
{
    return m_resultDialog.dialog;
}

QWidget* BookNoteListUIService::editor() const
{
    return m_editor;
}

QTextEdit* BookNoteListUIService::editorText() const
{
    return m_editorText;
}

// Reads the real order of the list layout rather than m_chaptersInOrder. Only a widget that is the
// registered group of its own id is counted, so spacers and unregistered groups drop out.
QList<int> BookNoteListUIService::chapterOrder() const
{
    QList<int> order;
    if (!m_listLayout) {
        return order;
    }
    for (int i = 0; i < m_listLayout->count(); ++i) {
        if (auto* group = qobject_cast<Widget*>(m_listLayout->itemAt(i)->widget()); group != nullptr) {
            if (m_chapters.value(static_cast<int>(group->id)).group == group) {
                order.append(static_cast<int>(group->id));
            }
        }
    }
    return order;
}

// The title bar is a plain QWidget, so the Widget cast skips it. Example: after adding C to a
// group holding A and B, the result is [C, A, B].
QList<qint64> BookNoteListUIService::rowOrder(int chapterIndex) const
{
    QList<qint64> order;
    const Chapter chapter = m_chapters.value(chapterIndex);
    if (!chapter.group || chapter.group->layout() == nullptr) {
        return order;
    }
    QLayout* layout = chapter.group->layout();
    for (int i = 0; i < layout->count(); ++i) {
        if (auto* row = qobject_cast<Widget*>(layout->itemAt(i)->widget()); row != nullptr) {
            if (m_rows.value(row->id).row == row) {
                order.append(row->id);
            }
        }
    }
    return order;
}

// The group's id is the catalog index, so its enter and leave signals carry the chapter that enter
// and leave look up.
Widget* BookNoteListUIService::makeChapterGroup(const Catalog* entry, const QList<QPointer<Stress>>& notes)
{
    const int index = entry->getId();
    auto* group = new Widget(index, m_list);
    // A group is as tall as its rows: the space left over stays below the last group.
    group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(0);
    connect(group, &Widget::enter, this, &BookNoteListUIService::enter);
    connect(group, &Widget::leave, this, &BookNoteListUIService::leave);

    auto* header = new QWidget(group);
    header->setFixedHeight(kChapterHeaderHeight);
    auto* headerLayout = new QGridLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);
    auto* titleLayout = new QHBoxLayout();
    titleLayout->setContentsMargins(7, 0, 0, 0);
    auto* title = new QLabel(header);
    const QFont font = panelFont(fontFamily(), kPointSize);
    title->setFont(font);
    title->setFixedHeight(kChapterHeaderHeight);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title->setTextFormat(Qt::PlainText);
    const QString text = QString::fromStdString(entry->getTitle());
    // The title is elided to the width of the panel's parent minus 10 px. Before the panel has a
    // parent with a width, the full title is set.
    const int width = m_root && m_root->parentWidget() != nullptr ? m_root->parentWidget()->width() - 10 : 0;
    title->setText(width > 0 ? QStringService::elidedText(font, text, width) : text);
    titleLayout->addWidget(title, 0, Qt::AlignLeft | Qt::AlignVCenter);
    auto* mindLayout = new QHBoxLayout();
    mindLayout->setContentsMargins(0, 0, 2, 0);
    auto* mind = new SvgWidget(header);
    mind->setData(QVariant(index));
    mind->setFixedSize(kIconSize, kIconSize);
    mind->hide();
    mindLayout->addWidget(mind, 0, Qt::AlignRight);
    headerLayout->addLayout(titleLayout, 0, 0);
    // The title and the mind icon share cell (0,0), so the right-aligned icon lies over the right
    // end of the title.
    headerLayout->addLayout(mindLayout, 0, 0);
    connect(mind, qOverload<QVariant, SvgWidget*>(&SvgWidget::clicked), this,
            &BookNoteListUIService::showChapterNoteMind);
    groupLayout->addWidget(header);

    // A chapter built again replaces its registry entry and moves to the end of the order list
    // instead of being listed twice.
    m_chapters.insert(index, Chapter {group, header, title, mind});
    m_chaptersInOrder.removeAll(index);
    m_chaptersInOrder.append(index);
    // Null notes get no row, so the group may show only its title bar.
    for (const QPointer<Stress>& note : notes) {
        if (!note.isNull()) {
            groupLayout->addWidget(makeRow(note, index, group));
        }
    }
    groupLayout->addStretch();
    return group;
}

// The note must be non-null, since it is read straight away. The row's id and its labels' ids are
// the start number, which the press, enter and leave slots receive as their id.
Widget* BookNoteListUIService::makeRow(const QPointer<Stress>& note, int chapterIndex, QWidget* parent)
{
    const qint64 startNumber = note->getStartNumber();
    const QString family = fontFamily();
    Row row;
    row.stress = note;
    row.chapter = chapterIndex;
    row.row = new Widget(startNumber, parent);
    auto* rowLayout = new QGridLayout(row.row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);

    row.colourBar = new QWidget(row.row);
    row.colourBar->setFixedWidth(4);
    const QColor colour(markColour(m_style, note->background));
    row.colourBar->setStyleSheet(QStringLiteral("QWidget { background-color: rgba(%1,%2,%3, 0.9);  }")
                                     .arg(colour.red())
                                     .arg(colour.green())
                                     .arg(colour.blue()));

    auto* column = new QWidget(row.row);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(10, 10, 10, 10);
    columnLayout->setSpacing(5);

    row.content = new LabelWidget(startNumber, column);
    row.content->setWordWrap(true);
    row.content->setTextFormat(Qt::PlainText);
    row.content->setFont(panelFont(family, kPointSize));
    row.content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row.content->setText(QString::fromStdString(note->content));

    row.noteBox = new QWidget(column);
    row.noteBox->setMinimumHeight(60);
    auto* boxLayout = new QGridLayout(row.noteBox);
    boxLayout->setContentsMargins(5, 5, 5, 5);
    boxLayout->setSpacing(5);
    boxLayout->setHorizontalSpacing(5);
    boxLayout->setVerticalSpacing(0);
    // The stretches of 1 and 9 give the pen column a tenth of the box's width.
    boxLayout->setColumnStretch(0, 1);
    boxLayout->setColumnStretch(1, 9);
    row.pen = new SvgWidget(row.noteBox);
    row.pen->setData(QVariant(0));
    row.pen->setFixedSize(kIconSize, kIconSize);
    row.note = new LabelWidget(startNumber, row.noteBox);
    row.note->setWordWrap(true);
    row.note->setTextFormat(Qt::PlainText);
    row.note->setFont(panelFont(family, kPointSize));
    row.note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row.note->setText(QString::fromStdString(note->commentcontent));
    boxLayout->addWidget(row.pen, 0, 0, Qt::AlignTop | Qt::AlignHCenter);
    boxLayout->addWidget(row.note, 0, 1, Qt::AlignLeft | Qt::AlignTop);

    auto* bar = new QWidget(column);
    // The row's bottom line runs under the whole row, not under the time bar as well.
    bar->setStyleSheet(QStringLiteral("QWidget { border:0px; }"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(5);
    row.time = new QLabel(bar);
    row.time->setFont(panelFont(family, 9));
    row.time->setFixedHeight(15);
    row.time->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row.time->setText(note->getTimesText());
    row.remove = new SvgWidget(bar);
    // The delete and upload buttons carry the start number as data, which deleteNote and
    // uploadNote read back with toLongLong.
    row.remove->setData(QVariant(startNumber));
    row.remove->setFixedSize(12, 12);
    // Stays hidden until enterItem fades it in when the pointer reaches the row.
    row.remove->hide();
    row.upload = new SvgWidget(bar);
    row.upload->setData(QVariant(startNumber));
    row.upload->setFixedSize(kIconSize, kIconSize);
    row.upload->setToolTip(tr("The note is uploaded"));
    row.upload->setToolTipDuration(0);
    row.upload->setVisible(note->upload != 1);
    barLayout->addWidget(row.time);
    barLayout->addStretch();
    barLayout->addWidget(row.remove);
    barLayout->addWidget(row.upload);

    columnLayout->addWidget(row.content);
    columnLayout->addWidget(row.noteBox);
    columnLayout->addWidget(bar);
    columnLayout->addStretch();
    rowLayout->addWidget(row.colourBar, 0, 0);
    rowLayout->addWidget(column, 0, 1);

    connect(row.row, &Widget::enter, this, &BookNoteListUIService::enterItem);
    connect(row.row, &Widget::leave, this, &BookNoteListUIService::leaveItem);
    connect(row.row, &Widget::mousePress, this, &BookNoteListUIService::mousePress);
    // Presses on the text and on the comment also turn to the note, since both labels carry the
    // start number as their id.
    connect(row.content, &LabelWidget::mousePress, this, &BookNoteListUIService::mousePress);
    connect(row.note, &LabelWidget::mousePress, this, &BookNoteListUIService::mousePress);
    connect(row.remove, qOverload<QVariant, SvgWidget*>(&SvgWidget::clicked), this, &BookNoteListUIService::deleteNote);
    connect(row.upload, qOverload<QVariant, SvgWidget*>(&SvgWidget::clicked), this, &BookNoteListUIService::uploadNote);

    // A second row for the same start number replaces the first in the registry and moves to the
    // end of the order list.
    m_rows.insert(startNumber, row);
    m_rowsInOrder.removeAll(startNumber);
    m_rowsInOrder.append(startNumber);
    return row.row;
}

// Only forgets the start number; the row widget itself is left to the caller.
void BookNoteListUIService::unregisterRow(qint64 startNumber)
{
    m_rows.remove(startNumber);
    m_rowsInOrder.removeAll(startNumber);
}

// Walks backwards so that takeAt does not shift the items still to be checked. Only spacer items,
// that is the stretches, are deleted; widgets stay.
void BookNoteListUIService::removeSpacers(QVBoxLayout* layout)
{
    for (int i = layout->count() - 1; i >= 0; --i) {
        if (layout->itemAt(i)->spacerItem() != nullptr) {
            delete layout->takeAt(i);
        }
    }
}

void BookNoteListUIService::setCount()
{
    if (m_countLabel) {
        // Shows the number of registered rows, not the number of notes in the map.
        m_countLabel->setText(QString::number(m_rows.size()));
    }
}

void BookNoteListUIService::applyScrollBarPolicy()
{
    if (!m_scrollArea) {
        return;
    }
    // The setting is read afresh on each call, which is why the content enter and leave slots call
    // this.
    const AppConfigProxy* app = m_reader != nullptr ? m_reader->appConfig() : nullptr;
    const bool always = app != nullptr && app->scrollBarIsShow();
    m_scrollArea->setVerticalScrollBarPolicy(always ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The widget is shown first in both directions, so a fade to 0 leaves it shown but fully
// transparent. setGraphicsEffect replaces the previous effect, so a new fade starts from `from`
// even mid-animation.
void BookNoteListUIService::fadeWidget(QWidget* widget, qreal from, qreal to, bool grouped)
{
    if (widget == nullptr) {
        return;
    }
    widget->show();
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(from);
    widget->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity");
    animation->setDuration(kFadeMilliseconds);
    animation->setStartValue(from);
    animation->setEndValue(to);
    if (grouped) {
        // In grouped mode the group is parented to the widget and owns the animation; either way
        // DeleteWhenStopped frees what was started.
        auto* group = new QParallelAnimationGroup(widget);
        group->addAnimation(animation);
        group->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

// The radius is half the width in integer division. Example: a width of 8 gives 4, and a width of
// 9 also gives 4. The two variants differ only in the whitespace between rules.
QString BookNoteListUIService::scrollBarStyle(PageStyle* style, bool spaced) const
{
    const QString width = QString::number(scrollBarWidth());
    const QString radius = QString::number(scrollBarWidth() / 2);
    if (spaced) {
        return QStringLiteral(" QScrollBar:vertical {  background:transparent;  width: ") + width
            + QStringLiteral("px; }                               QScrollBar::handle:vertical {  background:")
            + style->scrollBarHandleColor + QStringLiteral("; border-radius: ") + radius
            + QStringLiteral("px; }            QScrollBar::add-line:vertical { background-color:transparent; }       "
                             "     QScrollBar::sub-line:vertical { background-color:transparent; }            "
                             "QScrollBar::add-page:vertical { background-color:transparent; }            "
                             "QScrollBar::sub-page:vertical { background-color:transparent;}");
    }
    return QStringLiteral(" QScrollBar:vertical {  background:transparent;  width: ") + width
        + QStringLiteral("px; } QScrollBar::handle:vertical {  background:") + style->scrollBarHandleColor
        + QStringLiteral("; border-radius:") + radius
        + QStringLiteral("px; } QScrollBar::add-line:vertical { background-color:transparent; } "
                         "QScrollBar::sub-line:vertical { background-color:transparent; } "
                         "QScrollBar::add-page:vertical { background-color:transparent; } "
                         "QScrollBar::sub-page:vertical { background-color:transparent;}");
}

QString BookNoteListUIService::fontFamily() const
{
    const AppConfigProxy* app = m_reader != nullptr ? m_reader->appConfig() : nullptr;
    return app != nullptr ? app->fontFamily() : QString();
}

int BookNoteListUIService::scrollBarWidth() const
{
    const AppConfigProxy* app = m_reader != nullptr ? m_reader->appConfig() : nullptr;
    return app != nullptr ? app->scrollBarWidth() : kDefaultScrollBarWidth;
}

// Reads the mark's background as an integer index into the style's mark colours, after trimming
// spaces. A non-number or an index out of range gives the first colour, and a null style or an
// empty list gives an empty string. Example with colours [a, b, c]: " 2 " gives c, while "7" and
// "x" give a.
QString BookNoteListUIService::markColour(PageStyle* style, const std::string& background)
{
    if (style == nullptr || style->markColors().isEmpty()) {
        return QString();
    }
    bool number = false;
    const int index = QString::fromStdString(background).trimmed().toInt(&number);
    const QStringList& colours = style->markColors();
    return number && index >= 0 && index < colours.size() ? colours.at(index) : colours.first();
}

void BookNoteListUIService::showALLNoteMind()
{
    const Catalog* root = m_catalogs != nullptr ? m_catalogs->catalogList() : nullptr;
    if (root == nullptr) {
        qDebug() << "showALLNoteMind before the contents are known";
        return;
    }
    // A static empty map stands in when no chapter map has been given, so the bridge always
    // receives a map to copy or read.
    static const ChapterMap kNone;
    // The bridge object is parented to this service; whoever receives showMind displays it.
    emit showMind(new MindBridgeALLNote(allNoteMindFilePath(), root, m_map != nullptr ? *m_map : kNone, m_reader,
                                        m_catalogs, this));
}

void BookNoteListUIService::showChapterNoteMind(QVariant data, SvgWidget* widget)
{
    Q_UNUSED(widget)
    const Catalog* entry = m_catalogs != nullptr ? m_catalogs->catalogByIndex(data.toInt()) : nullptr;
    if (entry == nullptr) {
        return;
    }
    const QList<QPointer<Stress>> notes = m_map != nullptr ? m_map->value(entry->getId()) : QList<QPointer<Stress>>();
    emit showMind(
        new MindBridgeCatalogNote(chapterNoteMindFilePath(entry->getId()), entry, notes, m_reader, m_catalogs, this));
}

void BookNoteListUIService::mousePress(QString name, qlonglong id, QWidget* widget, QMouseEvent* event)
{
    Q_UNUSED(name)
    Q_UNUSED(widget)
    if (event != nullptr && event->button() == Qt::RightButton) {
        return;
    }
    if (m_reader != nullptr) {
        m_reader->entryPageByNumber(id);
    }
}

void BookNoteListUIService::deleteNote(QVariant data, SvgWidget* widget)
{
    Q_UNUSED(widget)
    const qint64 startNumber = data.toLongLong();
    // The row goes before the store is told, and the store deletion gets no callback slot, so
    // failures are not reported here.
    removeNoteItem(startNumber);
    if (m_reader != nullptr) {
        m_reader->deleteStress(startNumber, nullptr, nullptr);
        m_reader->repaintReader();
    }
}

// A hidden upload button means the note is already uploaded or a push is under way, so a second
// press does nothing. The button is hidden before the push and shown again only when no current
// record is found.
void BookNoteListUIService::uploadNote(QVariant data, SvgWidget* widget)
{
    Q_UNUSED(widget)
    QMutexLocker locker(&m_uploadMutex);
    const qint64 startNumber = data.toLongLong();
    const QPointer<SvgWidget> button = m_rows.value(startNumber).upload;
    if (!button || button->isHidden() || m_reader == nullptr) {
        return;
    }
    button->hide();
    const QPointer<TextStress> overlay = m_reader->findTextStress(startNumber);
    const QPointer<Stress> note = overlay.isNull() ? QPointer<Stress>() : overlay->getStress();
    if (note.isNull()) {
        button->show();
        return;
    }
    // Every listed note has its local row (or gets one from its first push): pushing it as a change keeps that one
    // row instead of adding a second.
    m_reader->updateStress(note, SLOT(uploadFinish(Stress*, bool, QString)), this);
}

// On success the button stays hidden. On failure it comes back only while the reader still holds
// the note, and the message is shown to the user.
void BookNoteListUIService::uploadFinish(Stress* note, bool ok, QString message)
{
    if (note == nullptr) {
        return;
    }
    const qint64 startNumber = note->getStartNumber();
    const QPointer<SvgWidget> button = m_rows.value(startNumber).upload;
    if (ok) {
        if (button) {
            button->hide();
        }
        return;
    }
    if (m_reader == nullptr || m_reader->findTextStress(startNumber).isNull()) {
        return;
    }
    if (button) {
        button->show();
    }
    qDebug().noquote() << "saveFinish error : " << message;
    m_reader->showMessage(tr("upload note fail") + QStringLiteral(":") + message);
}

// On success the stress returned by the update is handed back to the reader to be listed again; a
// failure is only logged.
void BookNoteListUIService::updateFinish(Stress* note, bool ok, QString message)
{
    if (!ok) {
        qDebug().noquote() << "saveFinish error : " << message;
        return;
    }
    if (note != nullptr && m_reader != nullptr) {
        m_reader->addStressItem(note);
    }
}

void BookNoteListUIService::deleteFinish(Stress* note, bool ok, QString message)
{
    Q_UNUSED(note)
    if (!ok) {
        qDebug().noquote() << "updateFinish error : " << message;
    }
}

// The id is the chapter index from the group's Widget id. An unknown id yields a default entry
// with a null icon, and fadeWidget then returns at once.
void BookNoteListUIService::enter(QString name, qlonglong id, QWidget* widget, QEvent* event)
{
    Q_UNUSED(name)
    Q_UNUSED(widget)
    Q_UNUSED(event)
    fadeWidget(m_chapters.value(static_cast<int>(id)).mind, 0.0, 1.0, false);
}

void BookNoteListUIService::leave(QString name, qlonglong id, QWidget* widget, QEvent* event)
{
    Q_UNUSED(name)
    Q_UNUSED(widget)
    Q_UNUSED(event)
    fadeWidget(m_chapters.value(static_cast<int>(id)).mind, 1.0, 0.0, false);
}

// Uses the grouped fade, unlike the chapter icon's fade.
void BookNoteListUIService::enterItem(QString name, qlonglong id, QWidget* widget, QEvent* event)
{
    Q_UNUSED(name)
    Q_UNUSED(widget)
    Q_UNUSED(event)
    fadeWidget(m_rows.value(id).remove, 0.0, 1.0, true);
}

void BookNoteListUIService::leaveItem(QString name, qlonglong id, QWidget* widget, QEvent* event)
{
    Q_UNUSED(name)
    Q_UNUSED(widget)
    Q_UNUSED(event)
    fadeWidget(m_rows.value(id).remove, 1.0, 0.0, true);
}

void BookNoteListUIService::enterContent(QString name, qlonglong id, QWidget* widget, QEvent* event)
{
    Q_UNUSED(name)
    Q_UNUSED(id)
    Q_UNUSED(widget)
    Q_UNUSED(event)
    applyScrollBarPolicy();
}

void BookNoteListUIService::leaveContent(QString name, qlonglong id, QWidget* widget, QEvent* event)
{
    Q_UNUSED(name)
    Q_UNUSED(id)
    Q_UNUSED(widget)
    Q_UNUSED(event)
    applyScrollBarPolicy();
}

// Edits the reader's current record of the start number rather than the row's stored pointer, and
// does nothing when either that record or the row's note box is missing.
void BookNoteListUIService::doubleClick(QVariant data, SvgWidget* widget)
{
    Q_UNUSED(widget)
    const qint64 startNumber = data.toLongLong();
    const Row row = m_rows.value(startNumber);
    const QPointer<TextStress> overlay = m_reader != nullptr ? m_reader->findTextStress(startNumber) : nullptr;
    if (overlay.isNull() || overlay->getStress().isNull() || !row.row || !row.noteBox || !m_editor) {
        return;
    }
    m_editing = overlay->getStress();
    row.row->setStyleSheet(m_plainRowStyle);
    const QPoint box = row.noteBox->mapTo(m_list, QPoint(0, 0));
    // The editor is placed 25 px right and 5 px below the note box's corner and is as tall as the
    // box. Example: a box at (10, 200) in a list 300 px wide gives (35, 205) and a width of 253.
    m_editor->setGeometry(box.x() + 35 - 10, box.y() + 5, m_list->width() - 47, row.noteBox->height());
    m_editorText->setPlainText(QString::fromStdString(m_editing->commentcontent));
    m_editorText->setFocus();
    // The whole comment is selected, so typing replaces it.
    m_editorText->selectAll();
    m_editor->show();
    m_editor->raise();
}

// The label and the record's text change before the push, so the panel shows the new text even if
// the push fails. The editor closes whether or not a note was being edited.
void BookNoteListUIService::sureModify()
{
    if (!m_editing.isNull() && m_editorText) {
        const QString text = m_editorText->toPlainText();
        if (LabelWidget* label = m_rows.value(m_editing->getStartNumber()).note; label != nullptr) {
            label->setText(text);
        }
        m_editing->commentcontent = text.toStdString();
        if (m_reader != nullptr) {
            m_reader->updateStress(m_editing, SLOT(updateFinish(Stress*, bool, QString)), this);
        }
    }
    if (m_editor) {
        m_editor->hide();
    }
}

void BookNoteListUIService::cancelModify()
{
    if (m_editor) {
        m_editor->hide();
    }
}

void BookNoteListUIService::functionHint()
{
    if (m_reader != nullptr) {
        m_reader->showMessage(tr("Add this function to the next version."));
    }
}

// The menu is built on the first press and reused after that. Its two actions carry the format
// codes and both lead to the parameterless exportNote. The style sheet is set again on every
// press, so the menu follows theme changes.
void BookNoteListUIService::exportNote(QVariant data, SvgWidget* widget)
{
    Q_UNUSED(data)
    if (!m_root) {
        return;
    }
    if (!m_exportMenu) {
        m_exportMenu = new QMenu(m_root);
        m_exportMenu->setFixedWidth(150);
        QFont font = m_exportMenu->font();
        font.setPointSize(kPointSize);
        m_exportMenu->setFont(font);
        QAction* html = m_exportMenu->addAction(tr("Export as HTML"));
        html->setData(kHtmlFormat);
        QAction* txt = m_exportMenu->addAction(tr("Export as TXT"));
        txt->setData(kTxtFormat);
        connect(html, &QAction::triggered, this, qOverload<>(&BookNoteListUIService::exportNote));
        connect(txt, &QAction::triggered, this, qOverload<>(&BookNoteListUIService::exportNote));
    }
    // With a reader, its page style is used even when null, and then the menu keeps its last
    // sheet; m_style is used only without a reader.
    if (PageStyle* style = m_reader != nullptr ? m_reader->pageStyle() : m_style; style != nullptr) {
        m_exportMenu->setStyleSheet(
            QStringLiteral("QMenu        { background-color:%1;  border:none;border-radius:3px; }            "
                           "QMenu::item  { color:%2; height:22px; padding-left:9px; border:0px; }            "
                           "QMenu::item:selected { color:rgb(255,255,255); background-color:%3; }            "
                           "QMenu::item:icon {  position:absolute; left:8px; "
                           "url(:/newreader/newreader/note_export_html_2.svg)}            "
                           "QMenu::separator { height: 1px; background-color:%4; }")
                .arg(style->menuBackgroundColor, style->menuTextColor, style->selectedColor, style->separatorColor));
    }
    QWidget* button = widget != nullptr ? widget : m_exportButton.data();
    // The button's position is taken in header coordinates, so the menu opens 30 px below the
    // button in the header's row.
    const QPoint position = m_header->mapToGlobal(button->pos()) + QPoint(0, 30);
    // When a menu runner has been set, it replaces the blocking exec.
    if (m_runMenu) {
        m_runMenu(m_exportMenu, position);
    } else {
        m_exportMenu->exec(position);
    }
}

// Must be triggered by one of the menu's actions, since the format is read from sender(); any
// other caller returns at once.
void BookNoteListUIService::exportNote()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (action == nullptr || m_reader == nullptr) {
        return;
    }
    if (m_map == nullptr || m_map->isEmpty()) {
        m_reader->showMessage(tr("None Note"));
        return;
    }
    const int format = action->data().toInt();
    if (format != kHtmlFormat && format != kTxtFormat) {
        return;
    }
    // m_exporting stays true until exportSuccess or exportFail runs, so only one export of the
    // book is in flight at a time.
    if (m_exporting) {
        // Both would write the same file.
        qDebug() << "exportNote while an export of the book runs";
        return;
    }
    NoteExportService* task = nullptr;
    if (format == kHtmlFormat) {
        task = new NoteExportHtmlService(m_map, exportFolder(), m_reader, m_catalogs);
    } else {
        task = new NoteExportTxtService(m_map, exportFolder(), m_reader, m_catalogs);
    }
    // The pool deletes the task once it has run. The queued connections deliver finish and fail
    // back on this object's thread, since the task runs on a pool thread.
    task->setAutoDelete(true);
    connect(task, &NoteExportService::finish, this, &BookNoteListUIService::exportSuccess, Qt::QueuedConnection);
    connect(task, &NoteExportService::fail, this, &BookNoteListUIService::exportFail, Qt::QueuedConnection);
    m_exporting = true;
    // Uses the reader's pool when it has one, else Qt's global pool, and starts the task at
    // priority 0.
    QThreadPool* pool = m_reader->threadPool() != nullptr ? m_reader->threadPool() : QThreadPool::globalInstance();
    pool->start(task, 0);
}

// Clears the busy flag, then keeps the path for lookOverNote. Without a style no dialog is built,
// but the path is still kept.
void BookNoteListUIService::exportSuccess(QString path)
{
    m_exporting = false;
    m_exportPath = path;
    PageStyle* style = m_reader != nullptr && m_reader->pageStyle() != nullptr ? m_reader->pageStyle() : m_style;
    if (style == nullptr) {
        return;
    }
    auto* layout = new QVBoxLayout();
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(20);
    auto* label = new QLabel(tr("The notes were exported.") + QStringLiteral("\n\n") + tr("File name")
                             + QStringLiteral(": ") + path);
    label->setObjectName(QStringLiteral("exportResult"));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("QLabel { color: ") + style->menuTextColor + QStringLiteral("; border:0px; }"));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    layout->addWidget(label);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    Button* close = createToolButton(tr("CloseMessage"), QString(), QSize(100, 22), nullptr);
    close->setObjectName(QStringLiteral("exportClose"));
    close->setFont(QFont(fontFamily()));
    close->setStyleSheet(QStringLiteral(" QPushButton { background:") + style->dialogBackgroundColor
                         + QStringLiteral("; color:") + style->menuTextColor + QStringLiteral("; border:1px solid ")
                         + style->selectedColor + QStringLiteral("; border-radius:") + QStringLiteral("0")
                         + QStringLiteral("px; } "));
    Button* view = createToolButton(tr("lookOver"), QString(), QSize(100, 22), nullptr);
    view->setObjectName(QStringLiteral("exportLookOver"));
    view->setStyleSheet(QStringLiteral(" QPushButton { background:") + style->selectedColor
                        + QStringLiteral("; color:#FFFFFF; border:0px; border-radius:") + QStringLiteral("0")
                        + QStringLiteral("px; } "));
    buttons->addWidget(close, 0, Qt::AlignBottom | Qt::AlignHCenter);
    buttons->addWidget(view, 0, Qt::AlignBottom | Qt::AlignHCenter);
    layout->addLayout(buttons);

    // The dialog is built around the layout with the given frame style. Its close button accepts
    // it and its view button opens the file.
    m_resultDialog.create(layout,
                          QStringLiteral(" { border: 1px solid ") + style->dialogBorderColor
                              + QStringLiteral("; background:") + style->dialogBackgroundColor + QStringLiteral("; } "),
                          nullptr, false, 40, false);
    QDialog* dialog = m_resultDialog.dialog;
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(view, &QPushButton::clicked, this, &BookNoteListUIService::lookOverNote);
    // When a dialog runner has been set, it replaces the blocking exec.
    if (m_runDialog) {
        m_runDialog(dialog);
    } else {
        m_resultDialog.exec();
    }
}

// Clears the busy flag so that a new export can start, shows the failure, and closes a result
// dialog that is still open.
void BookNoteListUIService::exportFail(const QString& message)
{
    m_exporting = false;
    if (m_reader != nullptr) {
        m_reader->showMessage(message);
    }
    if (m_resultDialog.dialog && m_resultDialog.dialog->isVisible()) {
        m_resultDialog.dialog->reject();
    }
}

void BookNoteListUIService::lookOverNote()
{
    // Opens the exported file with the desktop's handler for its type, then closes the result
    // dialog when it exists.
    DesktopUrlOpener::openUrl(QUrl::fromLocalFile(m_exportPath));
    if (m_resultDialog.dialog) {
        m_resultDialog.dialog->accept();
    }
}
