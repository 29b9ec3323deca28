/*
 * Runs one note editor popup. initNoteDialog() builds the hidden dialog once; showNoteDialog()
 * binds it to a mark, turns that mark into a note mark and shows it with a grow animation;
 * closeNote() or deleteNote() ends it. Both end paths go through finish(), which schedules the
 * dialog's deletion and emits finished(). After that, isFinished() is true and further shows do
 * nothing. The mark's start number is kept apart from the guarded mark, so deletion and the signal
 * still work after the store has deleted the mark. makePopupFrame() and applyNoteFontSize() are
 * static so that the footnote viewer can reuse the same frame and size rule.
 */
#include "qtreader/src/page/ui/NoteUIService.h"

#include <QDebug>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "engine/foundation/text/Catalog.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/WindowCommonService.h"
#include "qtreader/src/page/CatalogService.h"
#include "qtreader/src/page/PageResources.h"
#include "qtreader/src/page/ui/StressUIManager.h"
#include "qtreader/src/page/widget/AppConfigProxy.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/ReaderHandler.h"
#include "qtreader/src/service/text/TextStress.h"

namespace {

// The stressType given to every mark that showNoteDialog() opens, whatever kind it had before.
constexpr int kKindNote = 5;

// Resource path made of the name followed by the page style's key, so each style picks its own
// SVG, e.g. "delete_" with key K gives ":/newreader/newreader/delete_K.svg".
QString iconOf(const char* name, const PageStyle* style)
{
    return QStringLiteral(":/newreader/newreader/") + QLatin1String(name) + style->key + QStringLiteral(".svg");
}

} // namespace

NoteUIService::NoteUIService(ReaderHandler* handler, CatalogService* catalogService, ConfigCoreService* config,
                             StressUIManager* stressManager, QWidget* area)
    : QObject(nullptr)
    , m_handler(handler)
    , m_catalogService(catalogService)
    , m_config(config)
    , m_stressManager(stressManager)
    , m_area(area)
{
    initPageResources();
}

NoteUIService::~NoteUIService()
{
    // The dialog is a child of the reading area; it goes with its editor unless it went first.
    delete m_dialog.data();
}

bool NoteUIService::isShowing() const
{
    // A built but never shown dialog counts as not showing, as does a finished editor, whose
    // dialog pointer is null.
    return m_dialog != nullptr && m_dialog->isVisible();
}

bool NoteUIService::isFinished() const
{
    // Also true before initNoteDialog() has run, not only after finish().
    return m_dialog == nullptr;
}

NoteUIService::PopupFrame NoteUIService::makePopupFrame(QWidget* area, const QSize& size,
                                                       const QMargins& contentMargins)
{
    PopupFrame frame;
    // The dialog is parented to the reading area, so Qt deletes it with that widget if the editor
    // has not already done so; the guarded m_dialog then reads null.
    frame.dialog = new QDialog(area);
    frame.dialog->setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    frame.dialog->setAttribute(Qt::WA_TranslucentBackground);
    frame.dialog->resize(size);
    // The title area drags the popup.
    new WindowCommonService(frame.dialog, 40, 3, true, false, size, frame.dialog);

    auto* outer = new QGridLayout(frame.dialog);
    // The 2 px outer margin is the only part of the dialog not covered by the content widget.
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(0);
    frame.content = new QWidget(frame.dialog);
    // WA_StyledBackground makes a plain QWidget paint the background and border that its
    // stylesheet sets.
    frame.content->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(frame.content, 0, 0);
    frame.layout = new QVBoxLayout(frame.content);
    frame.layout->setContentsMargins(contentMargins);
    frame.layout->setSpacing(0);
    return frame;
}

void NoteUIService::initNoteDialog()
{
    // Builds only once; a second call keeps the existing dialog and widgets untouched.
    if (m_dialog != nullptr) {
        return;
    }
    if (m_config != nullptr) {
        // A stored size outside 6..72 is clamped, e.g. a stored 100 starts the editor at 72.
        m_fontSize = qBound(kMinimumFontSize, m_config->getNoteEditFontsizeName(), kMaximumFontSize);
    }
    // With no app config the family name is empty.
    const QString family = m_handler->appConfig() != nullptr ? m_handler->appConfig()->fontFamily() : QString();

    const PopupFrame frame = makePopupFrame(m_area, m_size, QMargins(3, 1, 3, 3));
    m_dialog = frame.dialog;
    m_content = frame.content;
    QVBoxLayout* contentLayout = frame.layout;

    m_titleBar = new QWidget(m_content);
    m_titleBar->setAttribute(Qt::WA_StyledBackground);
    m_titleBar->setFixedHeight(30);
    auto* titleLayout = new QHBoxLayout(m_titleBar);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    m_noteIcon = new SvgWidget(m_titleBar);
    m_noteIcon->setFixedSize(20, 20);
    titleLayout->addWidget(m_noteIcon);
    titleLayout->addStretch();
    m_bigger = new SvgWidget(m_titleBar);
    m_smaller = new SvgWidget(m_titleBar);
    m_pin = new SvgWidget(m_titleBar);
    m_bigger->setObjectName(QStringLiteral("noteBigger"));
    m_smaller->setObjectName(QStringLiteral("noteSmaller"));
    m_pin->setObjectName(QStringLiteral("notePin"));
    // After the stretch, the buttons sit at the right end in this order: bigger, smaller, pin.
    for (SvgWidget* button : {m_bigger, m_smaller, m_pin}) {
        button->setFixedSize(20, 20);
        button->setCursor(Qt::PointingHandCursor);
        titleLayout->addWidget(button);
    }
    contentLayout->addWidget(m_titleBar);

    m_textEdit = new QTextEdit(m_content);
    QFont font(family);
    font.setPointSize(m_fontSize);
    m_textEdit->setFont(font);
    m_textEdit->setPlaceholderText(tr("input your note !"));
    // Plain text only, as the note is stored as plain UTF-8 text in commentcontent.
    m_textEdit->setAcceptRichText(false);
    contentLayout->addWidget(m_textEdit, 1);

    m_bottomBar = new QWidget(m_content);
    m_bottomBar->setAttribute(Qt::WA_StyledBackground);
    m_bottomBar->setFixedHeight(16);
    auto* bottomLayout = new QHBoxLayout(m_bottomBar);
    bottomLayout->setContentsMargins(0, 0, 3, 3);
    m_deleteButton = new SvgWidget(m_bottomBar);
    m_deleteButton->setObjectName(QStringLiteral("noteDelete"));
    m_deleteButton->setFixedSize(14, 14);
    m_deleteButton->setCursor(Qt::PointingHandCursor);
    m_deleteButton->setToolTip(tr("deleteNote"));
    m_deleteButton->setToolTipDuration(0);
    bottomLayout->addWidget(m_deleteButton, 0, Qt::AlignRight | Qt::AlignBottom);
    contentLayout->addWidget(m_bottomBar);

    // The three title buttons use the (data, widget) overload of clicked; the delete button uses
    // the no-argument one, which matches deleteNote().
    connect(m_pin, QOverload<QVariant, SvgWidget*>::of(&SvgWidget::clicked), this, &NoteUIService::selectStatusSwitch);
    connect(m_bigger, QOverload<QVariant, SvgWidget*>::of(&SvgWidget::clicked), this, &NoteUIService::toBig);
    connect(m_smaller, QOverload<QVariant, SvgWidget*>::of(&SvgWidget::clicked), this, &NoteUIService::toSmall);
    connect(m_deleteButton, QOverload<>::of(&SvgWidget::clicked), this, &NoteUIService::deleteNote);

    // Styled before hiding so the first show already carries the page style; showNoteDialog()
    // styles it again in case the style changed meanwhile.
    updateStyle();
    m_dialog->hide();
}

void NoteUIService::updateStyle()
{
    const PageStyle* style = m_handler->pageStyle();
    // Does nothing before initNoteDialog(), after finish(), or while the handler has no page
    // style.
    if (m_dialog == nullptr || style == nullptr) {
        return;
    }
    m_dialog->setStyleSheet(
        QStringLiteral(" QDialog { background:%1; border-radius:0px; border:none; }").arg(style->color55));
    m_content->setStyleSheet(QStringLiteral("QWidget { background:%1; border:1px solid %2; border-radius:%3px;  } ")
                                 .arg(style->popupBackgroundColor, style->color12, QStringLiteral("0")));
    m_titleBar->setStyleSheet(QStringLiteral(" QWidget { background:%1; border:0px;  border-radius:3px; } ")
                                  .arg(style->popupBackgroundColor));
    m_textEdit->setStyleSheet(
        QStringLiteral(" QTextEdit { background:%1; color: %2; border-radius:0px; border:0px;  padding-top:0px; }")
            .arg(style->popupBackgroundColor, style->color51));
    // The pin is not handled here; its icon comes from updatePinIcon(), which reads the pinned
    // state.
    for (SvgWidget* button : {m_bigger, m_smaller}) {
        button->setStyleSheet(QStringLiteral("QWidget { background:transparent;}"));
    }
    m_bottomBar->setStyleSheet(QStringLiteral(" QWidget { background:transparent; border:0px; border-radius:%1px; } ")
                                   .arg(QStringLiteral("0")));
    const QString big = iconOf("note_fontsize_big_", style);
    const QString small = iconOf("note_fontsize_small_", style);
    const QString note = iconOf("selected_note_", style);
    const QString remove = iconOf("delete_", style);
    m_bigger->setSvgFiles(big, big);
    m_smaller->setSvgFiles(small, small);
    m_noteIcon->setSvgFiles(note, note);
    m_deleteButton->setSvgFiles(remove, remove);
    updatePinIcon();
}

void NoteUIService::updatePinIcon()
{
    const PageStyle* style = m_handler->pageStyle();
    if (m_pin == nullptr || style == nullptr) {
        return;
    }
    // Shows a locked icon while pinned and an unlocked one otherwise; it is called after each
    // toggle and on each show.
    const QString icon = iconOf(m_pinned ? "panel_lock_" : "panel_unlock_", style);
    m_pin->setSvgFiles(icon, icon);
}

void NoteUIService::showNoteDialog(const QPointer<Stress>& stress)
{
    // Needs initNoteDialog() first; after finish() the dialog is null and the mark is ignored.
    if (m_dialog == nullptr || stress.isNull()) {
        return;
    }
    m_handler->clearSelection();
    // The placement uses the popup's full 300×260 size rather than the animation's start size.
    const QPoint position = m_handler->placeForStress(m_size.width(), m_size.height(), stress);
    m_stress = stress;
    // The start number is copied so that deleteNote() and finished() still have it if the store
    // deletes the mark.
    m_startNumber = stress->getStartNumber();
    m_stress->stressType = kKindNote;
    // m_exists later decides whether closeNote() updates or saves the mark, and whether
    // deleteNote() goes to the store or only clears memory.
    m_exists = m_handler->isExistStress(stress);
    if (!m_exists) {
        // Painted as a note while it is being written.
        m_handler->addTextStress(stress);
    }
    updatePinIcon();
    // Loads the stored comment, decoded from UTF-8, so a reopened note shows its text; the cursor
    // goes to the end so typing appends.
    m_textEdit->setPlainText(QString::fromStdString(stress->commentcontent));
    m_textEdit->setFocus();
    m_textEdit->moveCursor(QTextCursor::End);
    m_dialog->move(position);
    // The animation is parented to the dialog and deleted when it stops, so each show makes a
    // fresh one and none outlives the dialog.
    auto* grow = new QPropertyAnimation(m_dialog, "size", m_dialog);
    grow->setDuration(200);
    grow->setStartValue(QSize(0, 0));
    grow->setEndValue(m_size);
    grow->start(QAbstractAnimation::DeleteWhenStopped);
    m_dialog->show();
    m_dialog->raise();
    updateStyle();
}

void NoteUIService::closeNote()
{
    m_handler->focusReader();
    // After deleteNote() has cleared m_saveOnClose, a later close only gives the focus back to the
    // reader.
    if (!m_saveOnClose || m_dialog == nullptr) {
        return;
    }
    m_dialog->hide();
    // When the user id is "-1", nothing is saved and finish() is not called, so the dialog is only
    // hidden and the editor can be shown again.
    if (m_handler->userId() == QLatin1String("-1")) {
        m_handler->clearSelection();
        m_handler->repaintReader();
        return;
    }
    if (!m_stress.isNull()) {
        // A mark without a chapter id takes the id of the contents entry at its start position;
        // the exports group notes by this catalogId.
        if (m_stress->catalogId <= 0 && m_catalogService != nullptr) {
            if (const Catalog* entry = m_catalogService->catalogByPosition(m_stress->getStartNumber())) {
                m_stress->catalogId = entry->getId();
            }
        }
        // The text is compared as UTF-8 bytes with the stored comment; opening and closing a note
        // without changes writes nothing.
        const std::string text = m_textEdit->toPlainText().toUtf8().toStdString();
        if (text != m_stress->commentcontent) {
            m_stress->commentcontent = text;
            // A new mark, which until now was only added to memory for painting, is saved; a mark
            // the store already had is updated.
            if (m_exists) {
                m_stressManager->updateStress(m_stress);
            } else {
                m_stressManager->saveStress(m_stress);
            }
        }
    }
    finish();
}

void NoteUIService::deleteNote()
{
    m_saveOnClose = false;
    m_handler->clearSelection();
    if (m_dialog != nullptr) {
        m_dialog->hide();
    }
    // Only a stored mark with a user id other than "-1" is deleted through the store. Otherwise
    // the mark is removed from memory and the reader repainted, which also drops a new mark
    // painted since showNoteDialog().
    if (m_exists && m_handler->userId() != QLatin1String("-1")) {
        // If the handler has no mark at that start any more, or the guarded mark is gone, only a
        // debug line is written.
        if (m_handler->findTextStress(m_startNumber) != nullptr && !m_stress.isNull()) {
            m_stressManager->deleteStress(m_stress);
        } else {
            qDebug() << "delete StressNote number = " << m_startNumber;
        }
    } else {
        m_handler->removeStressFromMemory(m_startNumber);
        m_handler->repaintReader();
    }
    finish();
}

void NoteUIService::finish()
{
    if (m_dialog != nullptr) {
        // deleteLater rather than delete: deleteNote() runs from a click on a button inside this
        // dialog, and deleting at once would destroy the sender during its own signal.
        m_dialog->deleteLater();
        m_dialog = nullptr;
    }
    // Emitted even when the dialog was already gone; the start number is -1 if no mark was ever
    // shown.
    emit finished(m_startNumber);
}

int NoteUIService::applyNoteFontSize(int size, QTextEdit* edit, ConfigCoreService* config)
{
    // Toward either bound, e.g. 73 from toBig() at 72 stays 72 and 5 becomes 6; the bounded value
    // is what gets shown, stored and returned.
    const int bounded = qBound(kMinimumFontSize, size, kMaximumFontSize);
    if (edit != nullptr) {
        QFont font;
        font.setPointSize(bounded);
        edit->setFont(font);
    }
    if (config != nullptr) {
        config->setNoteEditFontsizeName(bounded);
    }
    return bounded;
}

void NoteUIService::applyFontSize(int size)
{
    // m_fontSize keeps the bounded value, so the next +1 or -1 starts from it.
    m_fontSize = applyNoteFontSize(size, m_textEdit, m_config);
}

void NoteUIService::toBig(QVariant data, SvgWidget* widget)
{
    Q_UNUSED(data)
    Q_UNUSED(widget)
    applyFontSize(m_fontSize + 1);
}

void NoteUIService::toSmall(QVariant data, SvgWidget* widget)
{
    Q_UNUSED(data)
    Q_UNUSED(widget)
    applyFontSize(m_fontSize - 1);
}

void NoteUIService::selectStatusSwitch(QVariant data, SvgWidget* widget)
{
    Q_UNUSED(data)
    Q_UNUSED(widget)
    m_pinned = !m_pinned;
    // Pinning only flips m_pinned and its icon; isLock() reports it to the reading area.
    updatePinIcon();
}
