/*
 * Shows a three-button popup for a picture on the page and carries out the chosen entry.
 * showImageMenu records the element and note, registers the menu with the popup closer and builds
 * the dialog on first use. It then places, styles and shows the dialog, enabling the delete button
 * only for a note the reader still finds. Every button click lands in imageHandler, which tells
 * the entries apart by the clicked button's object name. The copy and delete entries then close
 * through closeThroughSweep, while the note entry either runs the popup sweep or makes a record
 * the service keeps.
 */
#include "qtreader/src/page/ui/ImageSelectMenuUIService.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include "engine/foundation/text/BookInfo.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/src/page/PopupCloseService.h"
#include "qtreader/src/service/text/BookResourceReader.h"
#include "qtreader/src/service/text/ElementArea.h"
#include "qtreader/src/service/text/ReaderHandler.h"
#include "qtreader/src/service/text/Stress.h"
#include "qtreader/src/service/text/TextImageElement.h"
#include "qtreader/src/service/text/TextStress.h"

namespace {

// Registered with the popup closer on every showing; closeThroughSweep runs the sweep only while
// some close type is registered.
constexpr int kCloseTypeImageMenu = 1;
constexpr int kImageNoteType = 5;
// Gap in pixels kept between the menu and the right or bottom edge of the reading area when
// placing it.
constexpr int kMargin = 10;

} // namespace

ImageSelectMenuUIService::ImageSelectMenuUIService(ReaderHandler* reader, PopupCloseService* popupCloser,
                                                   QWidget* parentWidget, QObject* parent)
    : QObject(parent)
    , m_reader(reader)
    , m_popupCloser(popupCloser)
    , m_parentWidget(parentWidget)
{ }

ImageSelectMenuUIService::~ImageSelectMenuUIService()
{
    // The dialog is made without a parent, so no Qt parent frees it; its inner widget, layouts and
    // buttons are its children and go with it. Before the first showing it is null, which delete
    // accepts.
    delete m_dialog;
}

void ImageSelectMenuUIService::buildDialog()
{
    // Built once and reused by every later showing, which only restyles, re-places and shows it.
    m_dialog = new QDialog(nullptr, Qt::FramelessWindowHint | Qt::Tool);
    m_dialog->setAttribute(Qt::WA_TranslucentBackground);
    m_dialog->setModal(false);
    m_dialog->setStyleSheet(QStringLiteral("QDialog { background:red; }"));
    // Escape closes the dialog on its own: the menu's registration must go with it.
    connect(m_dialog, &QDialog::rejected, this, &ImageSelectMenuUIService::closeThroughSweep);
    auto* grid = new QGridLayout(m_dialog);
    grid->setContentsMargins(0, 0, 0, 0);
    m_inner = new QWidget(m_dialog);
    m_inner->setAttribute(Qt::WA_StyledBackground);
    m_inner->setFixedSize(180, 30);
    auto* shadow = new QGraphicsDropShadowEffect(m_inner);
    shadow->setBlurRadius(5);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(QStringLiteral("#B1B1B1")));
    m_inner->setGraphicsEffect(shadow);
    grid->addWidget(m_inner, 0, 0);
    auto* row = new QHBoxLayout(m_inner);
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(0);
    QFont font;
    font.setPixelSize(13);
    int buttonsWidth = 0;
    // The object name is what imageHandler compares against, so each name here must match a branch
    // there.
    const struct
    {
        QString text;
        const char* name;
    } entries[] = {
        {tr("ImageNote"), "note"},
        {tr("CopyImage"), "copy"},
        {tr("deleteNote"), "delete"},
    };
    for (const auto& entry : entries) {
        auto* button = new QPushButton(entry.text, m_inner);
        button->setObjectName(QLatin1String(entry.name));
        button->setFont(font);
        // 60 wide, or wider when the translated text needs it (the English texts do at this size).
        button->setFixedSize(std::max(60, QFontMetrics(font).horizontalAdvance(entry.text) + 6), 20);
        buttonsWidth += button->width();
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, &ImageSelectMenuUIService::imageHandler);
        row->addWidget(button);
        if (qstrcmp(entry.name, "delete") == 0) {
            // Kept so that showImageMenu can enable or disable it on each showing.
            m_deleteButton = button;
        }
    }
    row->addStretch();
    // The row margins add 5 + 5 px to the buttons. Example: buttons of 60, 76 and 60 px give an
    // inner widget of 206 x 30 and, with kMenuWidth 190, a dialog of 216 x 40; buttons under 170
    // px in total leave 180 x 30 and 190 x 40.
    m_inner->setFixedSize(std::max(180, buttonsWidth + 10), 30);
    m_menuSize = QSize(m_inner->width() + kMenuWidth - 180, kMenuHeight);
}

void ImageSelectMenuUIService::showImageMenu(ElementArea* element, Stress* note, int x, int y)
{
    m_element = element;
    m_note = note;
    // A given note replaces any record an earlier note click made; with no note, that record stays
    // owned while m_note is null, and the next note click replaces it.
    if (note != nullptr) {
        m_ownNote.reset();
    }
    if (m_popupCloser != nullptr) {
        m_popupCloser->addCloseType(kCloseTypeImageMenu);
    }
    if (m_dialog == nullptr) {
        buildDialog();
    }
    const int areaWidth = m_parentWidget != nullptr ? m_parentWidget->width() : 0;
    const int areaHeight = m_parentWidget != nullptr ? m_parentWidget->height() : 0;
    const ReadAreaConfig geometry = m_reader != nullptr ? m_reader->pageGeometry() : ReadAreaConfig();
    const int menuWidth = m_menuSize.width();
    // Moved left when it would run past the right edge. Example: area 800 wide, menu 190, x = 700:
    // 800 < 900, so menuX = 600; x = 100 stays 100.
    const int menuX = areaWidth < x + menuWidth + kMargin ? areaWidth - menuWidth - kMargin : x;
    // Half a line spacing below the point when 50 px fit under y, otherwise above it by the text
    // size plus 50. Example: area 600 high, y = 580, text size 20: 600 < 630, so menuY = 580 - 70
    // = 510.
    const int menuY = areaHeight >= y + kMenuHeight + kMargin ? y + geometry.lineSpace / 2
                                                              : y - (geometry.textSize + kMenuHeight + kMargin);
    m_point = QPoint(menuX, menuY);

    PageStyle* style = m_reader != nullptr ? m_reader->pageStyle() : nullptr;
    const QString background = style != nullptr ? style->pictureMenuBackgroundColor : QStringLiteral("#F9F9F9");
    const QString border = style != nullptr ? style->pictureMenuBorderColor : QStringLiteral("#A7A7A7");
    const QString text = style != nullptr ? style->menuTextColor : QStringLiteral("#333333");
    // Restyled on each showing so a changed page style shows; disabled buttons take the border
    // colour as their text colour.
    m_inner->setStyleSheet(QStringLiteral("QWidget { border:none; margin-left:1px; } ")
                           + QStringLiteral(" QWidget { background: %1; border: 0px solid %2; border-radius:5px; } ")
                                 .arg(background, border)
                           + QStringLiteral(" QPushButton { background:transparent; color:%1; padding:0px; margin:0px; "
                                            "} QPushButton:disabled { color:%2; } ")
                                 .arg(text, border));

    // A picture shown without a note always gets delete disabled.
    bool deletable = false;
    if (note != nullptr && m_reader != nullptr) {
        deletable = !m_reader->findTextStress(note->getStartNumber()).isNull();
    }
    m_deleteButton->setEnabled(deletable);

    // The dialog has no parent: the reading-area point goes to the screen.
    const QPoint global = m_parentWidget != nullptr ? m_parentWidget->mapToGlobal(m_point) : m_point;
    m_dialog->setGeometry(QRect(global, m_menuSize));
    m_dialog->show();
}

void ImageSelectMenuUIService::hideMenu()
{
    if (m_dialog == nullptr) {
        return;
    }
    m_dialog->close();
    if (m_reader != nullptr) {
        m_reader->repaintReader();
    }
}

void ImageSelectMenuUIService::closeThroughSweep()
{
    // Through the sweep, so that the menu's registration goes with it: a menu still registered after it has gone
    // would keep the area refusing every page turn.
    if (m_popupCloser != nullptr && m_popupCloser->hasCloseType()) {
        m_popupCloser->runClose();
    }
    // Only when the sweep left the dialog visible is it closed here; after Escape it is already
    // hidden, so only the sweep runs.
    if (m_dialog != nullptr && m_dialog->isVisible()) {
        hideMenu();
    }
}

void ImageSelectMenuUIService::imageHandler()
{
    // A call with no sender gets an empty name and matches no entry.
    const QString name = sender() != nullptr ? sender()->objectName() : QString();
    if (name == QLatin1String("delete")) {
        m_reader->hideSelectMenu();
        closeThroughSweep();
    } else if (name == QLatin1String("copy")) {
        // Only a TextImageElement is copied; any other element, or none, still hides the select
        // menu and closes the menu.
        auto* image = m_element != nullptr ? qobject_cast<TextImageElement*>(m_element->element.data()) : nullptr;
        if (image != nullptr) {
            BookResourceReader resources(image->archivePath);
            // (A drawing is drawn at the size the page shows it.)
            const QPixmap picture = resources.loadPixmap(image->archivePath, image->entryName,
                                                         QSize(m_element->areaWidth, m_element->areaHeight));
            if (!picture.isNull()) {
                QApplication::clipboard()->setPixmap(picture);
            }
        }
        m_reader->hideSelectMenu();
        closeThroughSweep();
    } else if (name == QLatin1String("note")) {
        // With a note already, this entry only runs the popup closer's sweep and makes no record.
        if (m_note != nullptr) {
            if (m_popupCloser != nullptr) {
                m_popupCloser->runClose();
            }
            return;
        }
        if (m_element == nullptr) {
            return;
        }
        // Start and end are both set from the picture element; assigning to m_ownNote frees any
        // earlier record, and m_note then points at the new one so note() returns it.
        auto record = std::make_unique<Stress>();
        record->stressType = kImageNoteType;
        record->content = "Image";
        record->startPosition.setPosition(*m_element);
        record->endPosition.setPosition(*m_element);
        record->userId = m_reader->userId().toStdString();
        BookInfo* book = m_reader->bookInfo();
        record->bookId = book != nullptr ? book->bookId : std::string();
        m_ownNote = std::move(record);
        m_note = m_ownNote.get();
    }
}
