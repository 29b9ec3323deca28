/*
 * Shows a footnote's text in a read-only popup over the reading area, with a button that follows
 * its hyperlink. initNotesDialog() builds the hidden dialog once through
 * NoteUIService::makePopupFrame(). showNotes() fills it, remembers the link and its area, places
 * it and shows it, and gotoHyperLink() follows the stored link and hides the popup. The text size
 * uses the same bounds and stored setting as the note editor, so a size changed in either applies
 * to the next popup of both. Unlike the editor, this dialog is only ever hidden, and it is deleted
 * only with the service or the reading area.
 */
#include "qtreader/src/page/ui/NotesUIService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/src/page/PageResources.h"
#include "qtreader/src/page/ui/NoteUIService.h"
#include "qtreader/src/page/widget/AppConfigProxy.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/HandleHyperlinkService.h"
#include "qtreader/src/service/text/ReaderHandler.h"

NotesUIService::NotesUIService(ReaderHandler* handler, ConfigCoreService* config, HandleHyperlinkService* hyperlinks,
                               QWidget* area)
    : QObject(nullptr)
    , m_handler(handler)
    , m_config(config)
    , m_hyperlinks(hyperlinks)
    , m_area(area)
{
    initPageResources();
}

NotesUIService::~NotesUIService()
{
    // The dialog is parented to the reading area; if that widget has already deleted it, the
    // guarded pointer is null and nothing is deleted.
    delete m_dialog.data();
}

bool NotesUIService::isShowing() const
{
    return m_dialog != nullptr && m_dialog->isVisible();
}

void NotesUIService::initNotesDialog()
{
    // Builds only once; later calls keep the existing dialog.
    if (m_dialog != nullptr) {
        return;
    }
    if (m_config != nullptr) {
        // Reads the same stored size as the note editor, e.g. a stored 100 starts at 72.
        m_fontSize = qBound(NoteUIService::kMinimumFontSize, m_config->getNoteEditFontsizeName(),
                            NoteUIService::kMaximumFontSize);
    }
    const QString family = m_handler->appConfig() != nullptr ? m_handler->appConfig()->fontFamily() : QString();

    // Margins of 1 px on each side, against the editor's 3, 1, 3, 3.
    const NoteUIService::PopupFrame frame = NoteUIService::makePopupFrame(m_area, m_size, QMargins(1, 1, 1, 1));
    m_dialog = frame.dialog;
    m_content = frame.content;
    QVBoxLayout* contentLayout = frame.layout;

    m_titleBar = new QWidget(m_content);
    m_titleBar->setAttribute(Qt::WA_StyledBackground);
    m_titleBar->setFixedHeight(24);
    auto* titleLayout = new QHBoxLayout(m_titleBar);
    titleLayout->setContentsMargins(4, 0, 4, 0);
    titleLayout->setSpacing(4);
    m_title = new QLabel(tr("Notes"), m_titleBar);
    QFont titleFont(family);
    titleFont.setPointSize(11);
    m_title->setFont(titleFont);
    titleLayout->addWidget(m_title);
    titleLayout->addStretch();
    m_forward = new QPushButton(tr("GoonForward"), m_titleBar);
    QFont forwardFont(family);
    forwardFont.setPointSize(10);
    m_forward->setFont(forwardFont);
    m_forward->setCursor(Qt::PointingHandCursor);
    m_forward->setFlat(true);
    titleLayout->addWidget(m_forward);
    m_bigger = new SvgWidget(m_titleBar);
    m_smaller = new SvgWidget(m_titleBar);
    m_bigger->setObjectName(QStringLiteral("notesBigger"));
    m_smaller->setObjectName(QStringLiteral("notesSmaller"));
    for (SvgWidget* button : {m_bigger, m_smaller}) {
        button->setFixedSize(19, 19);
        button->setCursor(Qt::PointingHandCursor);
        titleLayout->addWidget(button);
    }
    m_close = new SvgWidget(m_titleBar);
    m_close->setObjectName(QStringLiteral("notesClose"));
    m_close->setFixedSize(18, 18);
    m_close->setCursor(Qt::PointingHandCursor);
    titleLayout->addWidget(m_close, 0, Qt::AlignVCenter);
    contentLayout->addWidget(m_titleBar);

    m_textEdit = new QTextEdit(m_content);
    // Read-only: the text is only shown, and nothing here writes it back.
    m_textEdit->setReadOnly(true);
    QFont font(family);
    font.setPointSize(m_fontSize);
    m_textEdit->setFont(font);
    contentLayout->addWidget(m_textEdit, 1);

    connect(m_bigger, QOverload<QVariant, SvgWidget*>::of(&SvgWidget::clicked), this, &NotesUIService::toBig);
    connect(m_smaller, QOverload<QVariant, SvgWidget*>::of(&SvgWidget::clicked), this, &NotesUIService::toSmall);
    // Follows whatever link the last showNotes() stored.
    connect(m_forward, &QPushButton::clicked, this, &NotesUIService::gotoHyperLink);
    // Close only accepts the dialog, which hides it; the dialog and its widgets stay for the next
    // showNotes().
    connect(m_close, QOverload<>::of(&SvgWidget::clicked), m_dialog, &QDialog::accept);

    setStyleSheets();
    m_dialog->hide();
}

void NotesUIService::setStyleSheets()
{
    const PageStyle* style = m_handler->pageStyle();
    // Does nothing before initNotesDialog() or while the handler has no page style.
    if (m_dialog == nullptr || style == nullptr) {
        return;
    }
    m_dialog->setStyleSheet(
        QStringLiteral(" QDialog { background:%1; border-radius:0px; border:none; }").arg(style->color55));
    m_content->setStyleSheet(QStringLiteral("QWidget { background:%1; border:1px solid %2; border-radius:%3px;  } ")
                                 .arg(style->popupBackgroundColor, style->color12, QStringLiteral("0")));
    m_titleBar->setStyleSheet(QStringLiteral(" QWidget { background:%1; border:0px;  border-radius:3px; } ")
                                  .arg(style->popupBackgroundColor));
    m_title->setStyleSheet(QStringLiteral("QLabel { color: ") + style->menuTextColor + QStringLiteral("; }"));
    m_forward->setStyleSheet(QStringLiteral("QPushButton { color: ") + style->searchMatchColor
                             + QStringLiteral("; border:none; background:transparent; }"));
    // The scroll bar is 8 px wide when there is no app config.
    const int scrollWidth = m_handler->appConfig() != nullptr ? m_handler->appConfig()->scrollBarWidth() : 8;
    m_textEdit->setStyleSheet(
        QStringLiteral(" QTextEdit { background:%1; color: %2; border-radius:0px; border:0px; padding-left:3px; "
                       "padding-right:0px; padding-top:0px; }")
            .arg(style->popupBackgroundColor, style->color51));
    // Zero-height arrow buttons and transparent pages leave only the handle visible, drawn in the
    // selection colour.
    m_textEdit->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background:transparent; width:%1px; border:none; }"
                       "QScrollBar::handle:vertical { background:%2; border-radius:0px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { background:transparent; "
                       "height:0px; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background:transparent; }")
            .arg(scrollWidth)
            .arg(style->selectedColor));
    // The same path rule as the note editor's icons: the name, then the style key, then ".svg".
    const auto icon = [style](const char* name) {
        return QStringLiteral(":/newreader/newreader/") + QLatin1String(name) + style->key + QStringLiteral(".svg");
    };
    for (SvgWidget* button : {m_bigger, m_smaller, m_close}) {
        button->setStyleSheet(QStringLiteral("QWidget { background:transparent;}"));
    }
    m_bigger->setSvgFiles(icon("note_fontsize_big_"), icon("note_fontsize_big_"));
    m_smaller->setSvgFiles(icon("note_fontsize_small_"), icon("note_fontsize_small_"));
    // The close button reuses the delete icon.
    m_close->setSvgFiles(icon("delete_"), icon("delete_"));
}

void NotesUIService::showNotes(const QString& text, const QPointer<ElementArea>& area,
                               const QPointer<TextHyperlink>& link)
{
    // Needs initNotesDialog() first; otherwise the text is dropped.
    if (m_dialog == nullptr) {
        return;
    }
    m_handler->clearSelection();
    // The link and its area are kept as guarded pointers; if either is deleted before the forward
    // click, gotoHyperLink() passes null for it.
    m_linkArea = area;
    m_link = link;
    // Placed for the popup's full size against the link's area, which is given as both the start
    // and the end of the range.
    const QPoint position = m_handler->placeForRange(m_size.width(), m_size.height(), area, area);
    m_textEdit->setPlainText(text);
    m_textEdit->setFocus();
    m_textEdit->moveCursor(QTextCursor::End);
    m_dialog->move(position);
    // Restyled on every show, so a page style change since the last show takes effect.
    setStyleSheets();
    m_dialog->show();
    m_dialog->raise();
}

void NotesUIService::hideNotes()
{
    if (m_dialog != nullptr) {
        m_dialog->hide();
    }
}

void NotesUIService::gotoHyperLink()
{
    if (m_hyperlinks != nullptr) {
        m_hyperlinks->gotoHyperLink(m_link, m_linkArea);
    }
    // The popup is hidden even when there is no hyperlink service to follow the link.
    hideNotes();
}

void NotesUIService::applyFontSize(int size)
{
    // Uses the note editor's bounds and stored setting; m_fontSize keeps the bounded value for the
    // next step.
    m_fontSize = NoteUIService::applyNoteFontSize(size, m_textEdit, m_config);
}

void NotesUIService::toBig(QVariant data, SvgWidget* widget)
{
    Q_UNUSED(data)
    Q_UNUSED(widget)
    applyFontSize(m_fontSize + 1);
}

void NotesUIService::toSmall(QVariant data, SvgWidget* widget)
{
    Q_UNUSED(data)
    Q_UNUSED(widget)
    applyFontSize(m_fontSize - 1);
}
