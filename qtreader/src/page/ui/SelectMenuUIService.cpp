/*
 * Builds and drives the selection popup for a reading area. initSelectMenu builds a hidden
 * frameless dialog of fixed-height button rows, each with an icon beside it. showSelectMenu adopts
 * a mark as m_stress and places the dialog at the point the handler computes for it. The button
 * slots set the mark's kind or colour and repaint at once as a preview, and each decides whether
 * m_commit is set. hideSelectMenu then saves or updates the mark through the handler, whose
 * results come back to saveFinish, updateFinish and deleteFinish by SLOT name. initSelectMenu must
 * run first; until then, showing and styling do nothing.
 */
#include "qtreader/src/page/ui/SelectMenuUIService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDebug>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "engine/foundation/text/Catalog.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/Button.h"
#include "qtreader/common/src/ui/FramelessWindow.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/WindowCommonService.h"
#include "qtreader/src/page/CatalogService.h"
#include "qtreader/src/page/PageResources.h"
#include "qtreader/src/page/PopupCloseService.h"
#include "qtreader/src/page/ui/HelpChooseWordUIService.h"
#include "qtreader/src/page/widget/AppConfigProxy.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/ReaderHandler.h"
#include "qtreader/src/service/text/TextStress.h"

namespace {

// Prefix for this class's debug output.
const char* const kTag = "SelectMenuUIService ";

// The outside services of the look-ups, kept in one place.
const char* const kSearchHost = "www.baidu.com";
const char* const kEncyclopediaHost = "baike.baidu.com";
const char* const kWikiHost = "zh.wikipedia.org";

// Shared by every instance that has no opener of its own; empty until setDefaultWebOpener fills
// it.
SelectMenuUIService::WebOpener& defaultWebOpener()
{
    static SelectMenuUIService::WebOpener opener;
    return opener;
}

// Values stored in a mark's stressType; kKindNone marks a selection that no button has given a
// kind yet.
constexpr int kKindNone = -1;
constexpr int kKindUnderline = 2;
constexpr int kKindBackground = 3;
constexpr int kKindNote = 5;
constexpr int kKindTranslate = 6;
constexpr int kKindWave = 10;
constexpr int kKindUnderlineNote = 51;
constexpr int kKindWaveNote = 52;

// Every row is this tall, and the icon column's width is subtracted again when the text room of a
// row is worked out.
constexpr int kRowHeight = 20;
constexpr int kIconColumnWidth = 30;
// Selection shown as the translation popup directly.
constexpr int kTranslateMode = 2;

// hideSelectMenu sends only marks of these seven kinds to the handler; any other value, including
// kKindNone, is never saved or updated.
bool isCommittedKind(int kind)
{
    switch (kind) {
    case kKindUnderline:
    case kKindWave:
    case kKindBackground:
    case kKindNote:
    case kKindUnderlineNote:
    case kKindWaveNote:
    case kKindTranslate:
        return true;
    default:
        return false;
    }
}

// One path segment: every character that could end or split the segment is percent-encoded.
QUrl segmentUrl(const char* host, const QString& prefix, const QString& text)
{
    // toPercentEncoding with no exceptions also encodes "/", and StrictMode takes the path as
    // already encoded, so "a/b c" under "/wiki/" gives the path "/wiki/a%2Fb%20c" rather than two
    // segments.
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QString::fromLatin1(host));
    const QByteArray encoded = QUrl::toPercentEncoding(text);
    url.setPath(prefix + QString::fromLatin1(encoded), QUrl::StrictMode);
    return url;
}

} // namespace

// Only stores the borrowed pointers; no widget exists until initSelectMenu.
SelectMenuUIService::SelectMenuUIService(ReaderHandler* handler, CatalogService* catalogService,
                                         PopupCloseService* popupCloser, QWidget* area, QObject* parent)
    : QObject(parent)
    , m_handler(handler)
    , m_catalogService(catalogService)
    , m_popupCloser(popupCloser)
    , m_area(area)
{
    initPageResources();
}

SelectMenuUIService::~SelectMenuUIService()
{
    // The dialog is a child of the reading area; it goes with the menu unless the area took it along already.
    delete m_dialog.data();
}

// Builds a search address on the path "/s" whose single query item "wd" carries the text.
QUrl SelectMenuUIService::searchUrl(const QString& text)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QString::fromLatin1(kSearchHost));
    url.setPath(QStringLiteral("/s"));
    QUrlQuery query;
    // Fully encoded, so that "&", "#", "+" and "=" in the text stay part of the value.
    query.addQueryItem(QStringLiteral("wd"), QString::fromLatin1(QUrl::toPercentEncoding(text)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

QUrl SelectMenuUIService::encyclopediaUrl(const QString& text)
{
    return segmentUrl(kEncyclopediaHost, QStringLiteral("/item/"), text);
}

QUrl SelectMenuUIService::wikiUrl(const QString& text)
{
    return segmentUrl(kWikiHost, QStringLiteral("/wiki/"), text);
}

// Empty before initSelectMenu; every group member is a QPushButton made in initSelectMenu, so the
// cast does not yield null here.
QList<QPushButton*> SelectMenuUIService::colorButtons() const
{
    QList<QPushButton*> buttons;
    if (m_colorGroup != nullptr) {
        for (QAbstractButton* button : m_colorGroup->buttons()) {
            buttons << qobject_cast<QPushButton*>(button);
        }
    }
    return buttons;
}

// Linear search of m_buttons, so it also finds the share buttons; the colour buttons are not in
// that list, so their numeric names give null.
QPushButton* SelectMenuUIService::actionButton(const QString& name) const
{
    for (QPushButton* button : m_buttons) {
        if (button->objectName() == name) {
            return button;
        }
    }
    return nullptr;
}

// Resets m_commit on every call but builds the dialog only on the first; later calls return once
// that is done.
void SelectMenuUIService::initSelectMenu()
{
    m_commit = false;
    if (m_dialog != nullptr) {
        return;
    }
    // Without an app config the family is empty and the fonts fall back to the default family.
    const QString family = m_handler->appConfig() != nullptr ? m_handler->appConfig()->fontFamily() : QString();
    QFont buttonFont(family);
    buttonFont.setPointSize(11);

    m_dialog = new QDialog(m_area);
    m_dialog->setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    m_dialog->setAttribute(Qt::WA_TranslucentBackground);
    m_dialog->setFixedSize(m_size);
    // The whole menu drags.
    new WindowCommonService(m_dialog, m_size.height(), 3, true, false, m_size, m_dialog);

    auto* dialogLayout = new QVBoxLayout(m_dialog);
    dialogLayout->setContentsMargins(0, 0, 0, 0);
    dialogLayout->setSpacing(0);
    m_content = new QWidget(m_dialog);
    m_content->setAttribute(Qt::WA_StyledBackground);
    addDefaultShadow(m_content);
    dialogLayout->addWidget(m_content);
    auto* contentLayout = new QHBoxLayout(m_content);
    contentLayout->setContentsMargins(5, 5, 5, 5);
    contentLayout->setSpacing(0);

    m_iconColumn = new QWidget(m_content);
    m_iconColumn->setAttribute(Qt::WA_StyledBackground);
    m_iconColumn->setFixedWidth(kIconColumnWidth);
    addShadow(10, QColor(QStringLiteral("#A1A1A1")), m_iconColumn);
    auto* iconLayout = new QVBoxLayout(m_iconColumn);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->setSpacing(0);
    contentLayout->addWidget(m_iconColumn);

    auto* rowsWidget = new QWidget(m_content);
    addDefaultShadow(rowsWidget);
    auto* rowsLayout = new QVBoxLayout(rowsWidget);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    contentLayout->addWidget(rowsWidget, 1);

    // Each row gets exactly one icon in the icon column, appended to m_rowIcons in row order;
    // updateStyle pairs kIconNames with that order, so the nine rows here must match its nine
    // names.
    const auto addRow = [&](int spacing, int leftMargin) {
        auto* row = new QWidget(rowsWidget);
        row->setFixedHeight(kRowHeight);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(leftMargin, 0, 5, 0);
        layout->setSpacing(spacing);
        rowsLayout->addWidget(row);
        auto* icon = new SvgWidget(m_iconColumn);
        icon->setFixedSize(20, 20);
        iconLayout->addWidget(icon, 1, Qt::AlignHCenter | Qt::AlignVCenter);
        m_rowIcons << icon;
        return layout;
    };
    // Every button goes into m_buttons so updateStyle can restyle it and actionButton can find it;
    // a null slot leaves the button without any action.
    const auto addButton
        = [&](QHBoxLayout* row, const QString& name, const QString& text, void (SelectMenuUIService::*slot)()) {
              auto* button = new Button(text, buttonFont, row->parentWidget());
              button->setObjectName(name);
              button->setCursor(Qt::PointingHandCursor);
              button->setFocusPolicy(Qt::NoFocus);
              row->addWidget(button);
              m_buttons << button;
              if (slot != nullptr) {
                  connect(button, &QPushButton::clicked, this, slot);
              }
              return button;
          };

    QHBoxLayout* row = addRow(10, 8);
    // All three kind buttons share mark, which tells them apart by the sender's object name, so
    // these names must stay "line", "wave" and "stress".
    addButton(row, QStringLiteral("line"), tr("line"), &SelectMenuUIService::mark);
    addButton(row, QStringLiteral("wave"), tr("wave"), &SelectMenuUIService::mark);
    addButton(row, QStringLiteral("stress"), tr("stress"), &SelectMenuUIService::mark);
    row->addStretch();

    row = addRow(8, 3 + 8);
    // The exclusive group uses each colour's index both as its id and as its object name;
    // buttonClicked reads the index back from the name. Without a page style this row stays empty.
    m_colorGroup = new QButtonGroup(m_dialog);
    m_colorGroup->setExclusive(true);
    const QStringList colors = m_handler->pageStyle() != nullptr ? m_handler->pageStyle()->markColors() : QStringList();
    for (int index = 0; index < colors.size(); ++index) {
        auto* button = new QPushButton(row->parentWidget());
        button->setFixedSize(16, 16);
        button->setCheckable(true);
        // A radius of 8 on a 16-pixel square draws each colour as a circle.
        button->setStyleSheet(
            QStringLiteral("QPushButton { background:%1; border-radius:8; border:none; }").arg(colors.at(index)));
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        button->setObjectName(QString::number(index));
        button->setIconSize(QSize(12, 12));
        m_colorGroup->addButton(button, index);
        row->addWidget(button);
    }
    row->addStretch();
    // Only buttonClicked is connected here; colorButtonToggled has no connection in this file.
    connect(m_colorGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &SelectMenuUIService::buttonClicked);

    row = addRow(24, 8);
    addButton(row, QStringLiteral("note"), tr("note"), &SelectMenuUIService::markNote);
    row->addStretch();

    row = addRow(24, 8);
    addButton(row, QStringLiteral("translate"), tr("translate"), &SelectMenuUIService::translate);
    // The dictionary button shares the translation slot.
    addButton(row, QStringLiteral("dict"), tr("dict"), &SelectMenuUIService::translate);
    row->addStretch();

    row = addRow(5, 8);
    addButton(row, QStringLiteral("copy"), tr("copy"), &SelectMenuUIService::copyText);
    m_copyStatus = new QLabel(row->parentWidget());
    QFont statusFont(family);
    statusFont.setPointSize(9);
    m_copyStatus->setFont(statusFont);
    m_copyStatus->setAlignment(Qt::AlignCenter);
    // Never squeezed below its text by the buttons beside it.
    m_copyStatus->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    // Listed so updateStyle also colours this label.
    m_labels << m_copyStatus;
    row->addWidget(m_copyStatus);
    row->addStretch();

    row = addRow(2, 8);
    addButton(row, QStringLiteral("Baidu"), tr("Baidu"), &SelectMenuUIService::web);
    addButton(row, QStringLiteral("Baike"), tr("Baike"), &SelectMenuUIService::baidubaike);
    addButton(row, QStringLiteral("Wiki"), tr("Wiki"), &SelectMenuUIService::wiki);
    row->addStretch();

    // Sharing is shown without an action.
    row = addRow(2, 8);
    const QStringList shareNames {QStringLiteral("email"), QStringLiteral("weixin"), QStringLiteral("weibo"),
                                  QStringLiteral("qq")};
    const QStringList shareTexts {tr("email"), tr("weixin"), tr("weibo"), tr("qq")};
    // Four words in one row: a translation too long for the row at the menu's size gets a smaller font rather
    // than buttons squeezed over each other.
    const int shareRoom = m_size.width() - kIconColumnWidth - 8 - 5 - 2 * (shareNames.size() - 1);
    QFont shareFont = buttonFont;
    // Tries point sizes from 11 down to 8, counting each word's advance plus 4; if even size 8
    // does not fit, the font stays at 8.
    for (int size = buttonFont.pointSize(); size > 7; --size) {
        shareFont.setPointSize(size);
        const QFontMetrics metrics(shareFont);
        int needed = 0;
        for (const QString& text : shareTexts) {
            needed += metrics.horizontalAdvance(text) + 4;
        }
        if (needed <= shareRoom) {
            break;
        }
    }
    for (int i = 0; i < shareNames.size(); ++i) {
        addButton(row, shareNames.at(i), shareTexts.at(i), nullptr)->setFont(shareFont);
    }
    row->addStretch();

    row = addRow(2, 8);
    addButton(row, QStringLiteral("cancel"), tr("cancel"), &SelectMenuUIService::deleteStress);
    row->addStretch();

    row = addRow(2, 8);
    QPushButton* help
        = addButton(row, QStringLiteral("help"), tr("Choose words efficiently ?"), &SelectMenuUIService::helpStress);
    row->addStretch();
    // A translation longer than the row gets a smaller font rather than being cut.
    const int room = m_size.width() - 2 * 5 - kIconColumnWidth - 8 - 5 - 2;
    QFont fitted = help->font();
    while (fitted.pointSize() > 8 && QFontMetrics(fitted).horizontalAdvance(help->text()) + 4 > room) {
        fitted.setPointSize(fitted.pointSize() - 1);
    }
    help->setFont(fitted);

    // Stays hidden until showSelectMenu; the theme is applied once here and again on each
    // updateStyle call.
    m_dialog->hide();
    updateStyle();
}

// Does nothing before initSelectMenu or without a page style. Only m_buttons and m_labels are
// restyled, so the colour circles keep the sheets they were given at build time.
void SelectMenuUIService::updateStyle()
{
    PageStyle* style = m_handler->pageStyle();
    if (m_dialog == nullptr || style == nullptr) {
        return;
    }
    m_iconColumn->setStyleSheet(QStringLiteral("QWidget { background:") + style->selectionMenuBackgroundColor
                                + QStringLiteral("; border-top-right-radius:0px; border-bottom-right-radius:0px; }"));
    m_dialog->setStyleSheet(QStringLiteral("QDialog { background:") + style->pictureMenuBackgroundColor
                            + QStringLiteral("}"));
    m_content->setStyleSheet(QStringLiteral("QWidget { background:%1; border:0px solid %2; border-radius:%3px;  } ")
                                 .arg(style->pictureMenuBackgroundColor, style->color12, QStringLiteral("0")));
    const QString buttonSheet
        = QStringLiteral("QPushButton        { padding:1px; border:none; border-radius:0; color:%1; }"
                         "                      QPushButton:hover  { background-color: transparent; border:none;  "
                         "border-radius:0; color:%2; padding:1px; }")
              .arg(style->menuTextColor, style->selectedColor);
    for (QPushButton* button : m_buttons) {
        button->setStyleSheet(buttonSheet);
    }
    const QString labelSheet
        = QStringLiteral("QLabel { padding:1px; border:none; border-radius:0; color:%1; }").arg(style->menuTextColor);
    for (QLabel* label : m_labels) {
        label->setStyleSheet(labelSheet);
    }
    static const char* const kIconNames[] = {"mark", "color", "note", "dict", "copy", "web", "share", "delete", "mark"};
    for (int i = 0; i < m_rowIcons.size(); ++i) {
        // Each row's icon file is named from its kIconNames entry and the theme's key; the same
        // file is used for both states.
        const QString file = QStringLiteral(":/newreader/newreader/selected_") + QLatin1String(kIconNames[i])
            + QStringLiteral("_") + style->key + QStringLiteral(".svg");
        m_rowIcons.at(i)->setSvgFiles(file, file);
    }
}

// The close type is registered even when no dialog exists. m_commit is left as it is, and the
// previous copy status and check icon are cleared for the new mark.
void SelectMenuUIService::showSelectMenu(const QPointer<Stress>& stress)
{
    qDebug() << kTag << "showSelectMenu";
    m_popupCloser->addCloseType(0);
    if (m_dialog == nullptr) {
        return;
    }
    m_copyStatus->clear();
    m_stress = stress;
    clearCheckIcons();
    const QPoint position = m_handler->placeForStress(m_size.width(), m_size.height(), stress);
    m_dialog->move(position);
    m_dialog->show();
    m_dialog->raise();
}

bool SelectMenuUIService::isShowSelectMenu() const
{
    qDebug() << kTag << "isShowSelectMenu";
    return m_dialog != nullptr && m_dialog->isVisible();
}

// A user id of "-1" counts as a guest.
bool SelectMenuUIService::isGuest() const
{
    return m_handler->userId() == QLatin1String("-1");
}

// The reader gets focus back first, even with no dialog. A kindless selection is dropped whether
// or not a commit is pending. Otherwise nothing is sent unless m_commit is set. Guests then lose
// the selection and see a login request, and only the committed kinds go on to a save or an
// update.
void SelectMenuUIService::hideSelectMenu()
{
    qDebug() << kTag << "hideSelectMenu";
    m_handler->focusReader();
    if (m_dialog == nullptr) {
        return;
    }
    m_dialog->hide();
    if (m_stress == nullptr) {
        return;
    }
    if (m_stress->stressType == kKindNone) {
        // A fresh selection that got no kind is dropped.
        m_handler->clearSelection();
        m_handler->repaintReader();
        return;
    }
    if (!m_commit) {
        return;
    }
    if (isGuest()) {
        m_handler->clearSelection();
        m_handler->repaintReader();
        m_handler->showMessage(tr("Please, login first"));
        return;
    }
    if (!isCommittedKind(m_stress->stressType)) {
        return;
    }
    // A mark with no catalog id takes the id of the catalog entry at its start position; if there
    // is no entry, the id stays as it is.
    if (m_stress->catalogId <= 0 && m_catalogService != nullptr) {
        if (const Catalog* entry = m_catalogService->catalogByPosition(m_stress->getStartNumber())) {
            m_stress->catalogId = entry->getId();
        }
    }
    if (m_handler->isExistStress(m_stress)) {
        // The SLOT signature must match updateFinish exactly, or the result never reaches it; the
        // same holds for the save and delete callbacks.
        m_handler->updateStress(m_stress, SLOT(updateFinish(Stress*, bool, QString)), this);
        m_handler->updateStressItem(m_stress);
    } else {
        m_handler->saveStress(m_stress, SLOT(saveFinish(Stress*, bool, QString)), this);
    }
}

// Runs the popup closer; a guest's selection is also cleared and repainted away.
void SelectMenuUIService::closeSelectMenu()
{
    qDebug() << kTag << "closeSelectMenu";
    m_popupCloser->runClose();
    if (isGuest()) {
        m_handler->clearSelection();
        m_handler->repaintReader();
    }
}

// Removes the check mark from every colour circle.
void SelectMenuUIService::clearCheckIcons()
{
    for (QPushButton* button : colorButtons()) {
        button->setIcon(QIcon());
    }
}

// Any other name, including the empty one, leaves the kind unchanged; callers must have checked
// m_stress.
void SelectMenuUIService::setKindFromButton(const QString& name)
{
    if (name == QLatin1String("line")) {
        m_stress->stressType = kKindUnderline;
    } else if (name == QLatin1String("wave")) {
        m_stress->stressType = kKindWave;
    } else if (name == QLatin1String("stress")) {
        m_stress->stressType = kKindBackground;
    }
}

// Called without a sender (directly, not by a button), the name is empty and the kind stays. The
// kind is copied onto the handler's selection; its colour is copied only when the selection is a
// different object.
void SelectMenuUIService::mark()
{
    if (m_stress == nullptr) {
        qDebug() << "SelectMenuUIService::mark "
                 << "this->stress == nullptr";
        return;
    }
    const QObject* button = sender();
    setKindFromButton(button != nullptr ? button->objectName() : QString());
    const QPointer<Stress> selection = m_handler->selectionStress();
    if (selection != nullptr) {
        if (selection != m_stress) {
            selection->background = m_stress->background;
        }
        selection->stressType = m_stress->stressType;
    }
    m_commit = true;
    // For a guest, m_commit is now set and the kind is no longer kKindNone, so a hide reaches the
    // login branch of hideSelectMenu.
    if (isGuest()) {
        // Asked to log in at once: closing the menu drops the selection and says so.
        m_popupCloser->runClose();
        return;
    }
    m_handler->repaintReader();
}

// Names that are not numbers are ignored. Only the clicked circle keeps the check icon, and the
// index is also stored as the configured background choice.
void SelectMenuUIService::buttonClicked(QAbstractButton* button)
{
    if (button == nullptr) {
        return;
    }
    bool ok = false;
    const int index = button->objectName().toInt(&ok);
    if (!ok) {
        return;
    }
    clearCheckIcons();
    button->setIcon(QIcon(QStringLiteral(":/newreader/newreader/selected_white.svg")));
    applyColor(index);
    if (m_handler->configCoreService() != nullptr) {
        m_handler->configCoreService()->setStressBackgroundName(index);
    }
}

// Unchecking just removes the icon; checking behaves like a click on that circle.
void SelectMenuUIService::colorButtonToggled(int id, bool checked)
{
    QAbstractButton* button = m_colorGroup != nullptr ? m_colorGroup->button(id) : nullptr;
    if (button == nullptr) {
        return;
    }
    if (!checked) {
        button->setIcon(QIcon());
        return;
    }
    buttonClicked(button);
}

// For a guest, a kindless selection becomes a background mark, so hideSelectMenu shows the login
// request instead of silently dropping it.
void SelectMenuUIService::applyColor(int index)
{
    if (m_stress == nullptr) {
        return;
    }
    m_commit = true;
    if (isGuest()) {
        // Asked to log in at once: closing the menu drops the selection and says so.
        if (m_stress->stressType == kKindNone) {
            m_stress->stressType = kKindBackground;
        }
        m_popupCloser->runClose();
        return;
    }
    PageStyle* style = m_handler->pageStyle();
    // Indexes outside the theme's colour list are ignored. For example, index 3 with five colours
    // is stored below as the text "3".
    if (style == nullptr || index < 0 || index >= style->markColors().size()) {
        return;
    }
    m_stress->background = std::to_string(index);
    m_handler->updateStressItem(m_stress);
    if (m_stress->stressType == kKindNone) {
        m_stress->stressType = kKindBackground;
    }
    // A mark that is not stored yet also passes its colour to the handler's live selection.
    if (!m_handler->isExistStress(m_stress)) {
        if (const QPointer<Stress> selection = m_handler->selectionStress()) {
            selection->background = m_stress->background;
        }
    }
    m_handler->repaintReader();
}

// When the handler's selection is a different object, an underline (2) becomes 51 and a wavy line
// (10) becomes 52. Marks already at 51 or 52 stay, and every other case becomes a plain note (5).
void SelectMenuUIService::markNote()
{
    if (m_stress == nullptr) {
        return;
    }
    const QPointer<Stress> current = m_handler->selectionStress();
    const bool other = current != nullptr && current != m_stress;
    if (other && m_stress->stressType == kKindUnderline) {
        m_stress->stressType = kKindUnderlineNote;
    } else if (other && m_stress->stressType == kKindWave) {
        m_stress->stressType = kKindWaveNote;
    } else if (m_stress->stressType != kKindUnderlineNote && m_stress->stressType != kKindWaveNote) {
        m_stress->stressType = kKindNote;
    }
    if (current != nullptr) {
        current->stressType = m_stress->stressType;
        if (other) {
            current->color = m_stress->color;
        }
    }
    // With no commit pending, a hide reached from runClose saves nothing; the note dialog gets the
    // mark through the local guard taken before closing.
    m_commit = false;
    // The popup closer hides the menu; the mark is the note editor's from here on.
    const QPointer<Stress> stress = m_stress;
    m_popupCloser->runClose();
    m_handler->repaintReader();
    m_handler->showNoteDialog(stress);
}

// The kind becomes translation, but m_commit is cleared, so hiding never saves it.
void SelectMenuUIService::translate()
{
    if (m_stress == nullptr) {
        return;
    }
    m_commit = false;
    m_stress->stressType = kKindTranslate;
    const QPointer<Stress> stress = m_stress;
    m_popupCloser->runClose();
    m_handler->showTranslate(stress);
}

// Stores the direct-translation display mode, then acts like the translation button.
void SelectMenuUIService::translateMode()
{
    if (m_handler->configCoreService() != nullptr) {
        m_handler->configCoreService()->setSelectionShowMode(kTranslateMode);
    }
    translate();
}

void SelectMenuUIService::speech()
{
    m_handler->showMessage(tr("next add function"));
}

// The menu stays open and shows the status text; a commit is set only when the mark already has a
// kind, so copying a fresh selection does not save it.
void SelectMenuUIService::copyText()
{
    if (m_stress == nullptr) {
        return;
    }
    QApplication::clipboard()->setText(QString::fromStdString(m_stress->content));
    m_copyStatus->setText(tr("Finish copy"));
    m_commit = m_stress->stressType != kKindNone;
}

// Uses the same commit rule as copying. The instance's own opener wins over the shared one; with
// neither, nothing opens. Pages open at 1200 by 700.
void SelectMenuUIService::lookUp(const QUrl& url)
{
    m_commit = m_stress != nullptr && m_stress->stressType != kKindNone;
    const WebOpener& opener = m_webOpener ? m_webOpener : defaultWebOpener();
    if (!opener) {
        qDebug() << kTag << "no web page opener, look-up not shown";
        return;
    }
    opener(url, m_area, QSize(1200, 700));
}

// Affects every instance that has no opener of its own, including those already built.
void SelectMenuUIService::setDefaultWebOpener(WebOpener opener)
{
    defaultWebOpener() = std::move(opener);
}

// The mark's content is read as UTF-8 through fromStdString.
void SelectMenuUIService::web()
{
    if (m_stress != nullptr) {
        lookUp(searchUrl(QString::fromStdString(m_stress->content)));
    }
}

void SelectMenuUIService::baidubaike()
{
    if (m_stress != nullptr) {
        lookUp(encyclopediaUrl(QString::fromStdString(m_stress->content)));
    }
}

void SelectMenuUIService::wiki()
{
    if (m_stress != nullptr) {
        lookUp(wikiUrl(QString::fromStdString(m_stress->content)));
    }
}

// An installed opener replaces the built-in help. Otherwise the help service lives only for the
// length of this call.
void SelectMenuUIService::helpStress()
{
    if (m_helpOpener) {
        m_helpOpener();
        return;
    }
    const QString family = m_handler->appConfig() != nullptr ? m_handler->appConfig()->fontFamily() : QString();
    HelpChooseWordUIService help(this);
    help.showHelp(family, m_handler->pageStyle());
}

// The selection is cleared and any pending commit dropped first. Guests, a missing mark and
// kindless selections just close the menu.
void SelectMenuUIService::deleteStress()
{
    m_handler->clearSelection();
    m_handler->repaintReader();
    m_commit = false;
    if (isGuest() || m_stress == nullptr || m_stress->stressType == kKindNone) {
        closeSelectMenu();
        return;
    }
    const int64_t number = m_stress->getStartNumber();
    // A stored mark is found by its start number; one that is found is deleted, and m_stress is
    // reset so that no later hide can commit it. Otherwise the delete only logs.
    const QPointer<TextStress> stored = m_handler->findTextStress(number);
    if (stored != nullptr) {
        qDebug() << "textHandler delete number : " << number
                 << " content : " << QString::fromStdString(m_stress->content);
        m_handler->deleteStress(number, SLOT(deleteFinish(Stress*, bool, QString)), this);
        m_handler->repaintReader();
        m_stress = nullptr;
    } else {
        qDebug() << "delete Stress number = " << number;
    }
    closeSelectMenu();
}

// The mark is added to the handler's item list even when the upload failed; the message then tells
// the user and shows the error.
void SelectMenuUIService::saveFinish(Stress* stress, bool ok, const QString& error)
{
    m_handler->addStressItem(stress);
    if (!ok) {
        qDebug() << kTag << "saveFinish error : " << error;
        m_handler->showMessage(tr("upload mark fail, stress to local") + QStringLiteral("\n") + error);
    }
}

// The handler's item is refreshed even when the upload failed.
void SelectMenuUIService::updateFinish(Stress* stress, bool ok, const QString& error)
{
    m_handler->updateStressItem(stress);
    if (!ok) {
        qDebug() << kTag << "updateFinish error : " << error;
        m_handler->showMessage(tr("upload mark fail, stress to local") + QStringLiteral("\n") + error);
    }
}

// The item is removed whether or not the delete succeeded; the log line is guarded because the
// mark may be null.
void SelectMenuUIService::deleteFinish(Stress* stress, bool ok, const QString& error)
{
    if (stress != nullptr) {
        qDebug() << "deleteFinish start number : " << stress->getStartNumber() << " stressId : " << stress->stressId
                 << QString::fromStdString(stress->content);
    }
    m_handler->removeStressItem(stress);
    if (!ok) {
        m_handler->showMessage(tr("delete mark fail, stress delete status to local") + QStringLiteral("\n") + error);
    }
}
