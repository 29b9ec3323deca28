/*
 * Paints one shelf item from the FileEntity in the display role and the icon in the decoration
 * role. Each painted item is reported to an optional listener together with its coverLoaded flag.
 * The name is wrapped between words into the title zone by titleLines, with endedWithEllipsis
 * shortening the last line. Renaming uses an EnterOrReturnFinishedTextEdit over the title zone
 * that reads and writes kNameRole. editorEvent watches mouse events over the badge and consumes
 * them there.
 */
#include "VidivuVO/ui/FileShelfView/FileShelfFileDelegate.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QProgressBar>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextLayout>
#include <QToolTip>

#include "VidivuVO/ui/FileShelfView/EnterOrReturnFinishedTextEdit.h"
#include "VidivuVO/ui/FileShelfView/FileConst.h"
#include "VidivuVO/ui/FileShelfView/FileShelfFilesModel.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/PageStyle.h"

namespace {

// The sheet reaches painting because drawing goes through the hidden bar's style with that bar as
// the widget.
const char* const kProgressBarStyle
    = "QProgressBar { padding:1px; text-align: center; color:#454545; border:1px solid #85C253; border-radius: 0px; "
      "background:transparent;}QProgressBar::chunk { border-radius: 0px; background:#85C253;  }";
const char* const kFrameColor = "#85C153";
const int kFrameWidth = 2;
// The name takes at most this many lines of the title zone.
const int kMostTitleLines = 3;
const QString kEllipsis = QStringLiteral("\u2026");

FileEntity* itemOf(const QModelIndex& index)
{
    // Anything that does not carry a FileEntity pointer yields null, and the base delegate handles
    // it.
    return index.data(Qt::DisplayRole).value<FileEntity*>();
}

// `text` cut to `width` with an ellipsis at its end, at the last place a line may break before the cut (between
// words; between two ideographs), or inside its one word when even that word does not fit.
QString endedWithEllipsis(const QFontMetrics& metrics, const QString& text, int width)
{
    QString kept = text;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, kept);
    // Each round cuts back to the line break before the current end. Example: "Deep Sea Tales"
    // cuts to "Deep Sea " (trimmed to "Deep Sea"), and that is measured again with the ellipsis.
    while (metrics.horizontalAdvance(kept + kEllipsis) > width) {
        breaks.setPosition(kept.size());
        const int before = breaks.toPreviousBoundary();
        // No break before the cut means a single word, so Qt elides the whole text by characters.
        if (before <= 0) {
            return metrics.elidedText(text, Qt::ElideRight, width);
        }
        kept = kept.left(before).trimmed();
        // The finder works on the string it was built with, so it is rebuilt for the shortened
        // one.
        breaks = QTextBoundaryFinder(QTextBoundaryFinder::Line, kept);
    }
    return kept + kEllipsis;
}

// The lines the name is written in within a title zone of `zone`'s size, at most kMostTitleLines.
QStringList titleLines(const QFont& font, const QString& name, const QSize& zone)
{
    const QFontMetrics metrics(font);
    const int width = zone.width();
    // Zone height 70 with line spacing 20 gives 3 lines, and with spacing 30 gives 2; the max
    // guards against division by zero.
    const int most = std::clamp(zone.height() / std::max(metrics.lineSpacing(), 1), 1, kMostTitleLines);
    // Collapses runs of spaces and newlines; the line offsets below index this simplified text,
    // not name.
    const QString text = name.simplified();
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const QString shown = text.mid(line.textStart(), line.textLength()).trimmed();
        // Triggers only on the last allowed line while text remains. Example: with 3 allowed and 4
        // needed, the third line ends in the ellipsis.
        if (lines.size() + 1 == most && line.textStart() + line.textLength() < text.size()) {
            // More follows than the zone holds: the last line ends with an ellipsis.
            lines << endedWithEllipsis(metrics, shown, width);
            break;
        }
        // A line breaks only between words; a word wider than the line stands alone there and is cut.
        lines << (metrics.horizontalAdvance(shown) > width ? metrics.elidedText(shown, Qt::ElideRight, width) : shown);
    }
    layout.endLayout();
    return lines;
}

} // namespace

FileShelfFileDelegate::FileShelfFileDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , m_progressBar(std::make_unique<QProgressBar>())
{
    m_progressBar->setObjectName(QStringLiteral("shelfItemProgress"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setAlignment(Qt::AlignCenter);
    m_progressBar->setTextVisible(true);
    m_progressBar->setStyleSheet(QString::fromLatin1(kProgressBarStyle));
    // Never shown; the bar only lends its style and sheet to drawing.
    m_progressBar->hide();
}

FileShelfFileDelegate::~FileShelfFileDelegate() = default;

void FileShelfFileDelegate::setTextStyle(const QColor& color, const QFont& font)
{
    m_textColor = color;
    m_textFont = font;
}

void FileShelfFileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Nothing is drawn at all, not even the base face.
    if (!m_paintEnabled) {
        return;
    }
    FileEntity* item = itemOf(index);
    if (item == nullptr) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect rect = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap icon = index.data(Qt::DecorationRole).value<QPixmap>();
    // The pixmap is scaled into 150 x 280 at the rectangle's corner; smooth transform keeps the
    // scaling clean.
    painter->drawPixmap(QRect(rect.topLeft(), FileConst::itemSize()), icon);
    if (m_iconListener) {
        // Runs on every paint, which lets a caller ask for the icon of each painted item that
        // still lacks one.
        m_iconListener(item->bookId, item->coverLoaded);
    }

    const int progress = item->uploadStage;
    // A stage of 100 or more draws no bar.
    if (progress < 100) {
        QStyleOptionProgressBar bar;
        bar.initFrom(m_progressBar.get());
        // Spans y + 268 to y + 278 inside a 280-high item, inset 8 on each side.
        bar.rect = QRect(rect.x() + 8, rect.y() + 268, rect.width() - 16, 10);
        bar.minimum = 0;
        bar.maximum = 100;
        bar.progress = progress;
        bar.textAlignment = Qt::AlignCenter;
        // The text is written over the bar below, in the theme's colour.
        bar.textVisible = false;
        m_progressBar->style()->drawControl(QStyle::CE_ProgressBar, &bar, painter, m_progressBar.get());
        if (m_theme != nullptr) {
            // Without a theme, the painter's current pen writes the percentage.
            painter->setPen(QColor(m_theme->menuTextColor));
        }
        QFont barFont = painter->font();
        barFont.setPixelSize(9);
        painter->setFont(barFont);
        painter->drawText(bar.rect, Qt::AlignCenter, QStringLiteral("%1%").arg(progress));
    }

    const QRect title = FileConst::BookTitleRect(rect);
    painter->setFont(m_textFont);
    painter->setPen(m_textColor);
    const QFontMetrics metrics(m_textFont);
    // The first baseline sits one ascent below the zone top, and each further line one line
    // spacing lower. Example: ascent 12 and spacing 16 give baselines at y + 12, 28 and 44.
    int baseline = title.y() + metrics.ascent();
    for (const QString& line : titleLines(m_textFont, item->bookName, title.size())) {
        painter->drawText(QPoint(title.x(), baseline), line);
        baseline += metrics.lineSpacing();
    }

    const bool framed = option.state.testFlag(QStyle::State_Selected) || option.state.testFlag(QStyle::State_MouseOver);
    // An unframed item draws the rectangle in transparent, which leaves nothing visible.
    QPen frame(framed ? QColor(QString::fromLatin1(kFrameColor)) : QColor(Qt::transparent));
    frame.setWidth(kFrameWidth);
    frame.setJoinStyle(Qt::MiterJoin);
    painter->setPen(frame);
    painter->setBrush(Qt::NoBrush);
    // The pen is centred on the path: one pixel in keeps the whole frame inside the cover zone.
    painter->drawRect(QRectF(FileConst::CoverRect(rect)).adjusted(1, 1, -1, -1));
    painter->restore();
}

QSize FileShelfFileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (itemOf(index) != nullptr) {
        // Matches FileConst's fixed item size.
        return FileConst::itemSize();
    }
    return QStyledItemDelegate::sizeHint(option, index);
}

QWidget* FileShelfFileDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    FileEntity* item = itemOf(index);
    if (item == nullptr) {
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    auto* editor = new EnterOrReturnFinishedTextEdit(item, parent);
    editor->setFont(m_textFont);
    // The editor's finish is forwarded as titleEditFinished; nothing is committed here.
    connect(editor, &EnterOrReturnFinishedTextEdit::editFinished, this, &FileShelfFileDelegate::titleEditFinished);
    return editor;
}

void FileShelfFileDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* textEdit = qobject_cast<EnterOrReturnFinishedTextEdit*>(editor);
    if (textEdit == nullptr) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    textEdit->setPlainText(index.data(FileShelfFilesModel::kNameRole).toString());
    // Selecting everything makes typing replace the whole name.
    textEdit->selectAll();
}

void FileShelfFileDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* textEdit = qobject_cast<EnterOrReturnFinishedTextEdit*>(editor);
    if (textEdit == nullptr) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // The name goes back through kNameRole; what the model does with it is up to the model.
    model->setData(index, textEdit->toPlainText(), FileShelfFilesModel::kNameRole);
}

void FileShelfFileDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                 const QModelIndex& index) const
{
    Q_UNUSED(index)
    editor->setGeometry(FileConst::BookTitleRect(option.rect));
}

bool FileShelfFileDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                        const QModelIndex& index)
{
    // The base behaviour runs for every event; only mouse events go further.
    const bool handled = QStyledItemDelegate::editorEvent(event, model, option, index);
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove) {
        return handled;
    }
    // The three types checked above all arrive as QMouseEvent.
    m_lastPosition = static_cast<QMouseEvent*>(event)->pos();
    // Outside the badge, the tooltip is hidden, the state is reset and the base result stands.
    if (!FileConst::BadgeRect(option.rect).contains(m_lastPosition)) {
        QToolTip::hideText();
        m_pressState = -1;
        return handled;
    }
    if (type == QEvent::MouseButtonPress) {
        m_pressState = 1;
    } else if (type == QEvent::MouseButtonRelease) {
        m_pressState = 0;
    } else if (m_pressState == -1) {
        m_pressState = 0;
        FileEntity* item = itemOf(index);
        if (item != nullptr && (item->transferState == 0 || item->transferState > 8)) {
            QToolTip::hideText();
        }
    }
    // Consuming every mouse event on the badge keeps the view from selecting the item or starting
    // a drag.
    return true;
}
