#ifndef READCORE_QTREADER_COMMON_SRC_UI_DIALOGPARTS_H
#define READCORE_QTREADER_COMMON_SRC_UI_DIALOGPARTS_H

#include <QString>

struct PageStyle;
class FramelessDialog;
class QDialog;
class QFont;
class QLabel;
class QPushButton;
class QSize;
class QVBoxLayout;
class QWidget;

// Pieces shared by the dialogs of the shared interface. The hint dialogs (the common message dialog and the
// crash notice) have one structure: a draggable frameless frame holding a rounded panel with a title row (error
// icon and title), the message, the dialog's own rows and a close button, all in the colours of a page style.
// Each dialog chooses its sizes, fonts, texts and object names.
//
// Thread-safety: interface thread only.
// Ownership: the page style is borrowed (it lives for the process); the widgets are created without a parent
// and belong to the layout or dialog they are put into.

// `style`, or the reader's default theme "2" when `style` is null.
PageStyle* pageStyleOrDefault(PageStyle* style);

// Builds `dialog` around a new outer vertical layout (margins 5, `spacing`) and returns that layout: style sheet
// " { border-radius:5px; background: <backgroundColor>; } ", no fixed size, not moved by mouse moves, drag band
// bottom 40, and a second window service that lets the band from 0 to 200 px drag it while the mouse moves.
QVBoxLayout* createHintDialogFrame(FramelessDialog& dialog, const PageStyle& style, int spacing);

// The rounded panel of fixed `size` in the style's background with an inner vertical layout (`spacing`,
// margins left 10, top 5, right 10, bottom `bottomMargin`), which `inner` receives.
QWidget* createHintPanel(const PageStyle& style, const QString& objectName, const QSize& size, int spacing,
                         int bottomMargin, QVBoxLayout** inner);

// The title row (fixed height 20, margins 0, spacing 5): the 18 x 18 px error icon of the style's key
// (":/newbookshelf/newbookshelf/error_hint_<key>.svg"), the title in `font` and the dialog text colour, then
// stretch. The icon and the title label are named `iconName` and `titleName`.
QWidget* createHintTitleRow(const PageStyle& style, const QString& title, const QFont& font, const QString& iconName,
                            const QString& titleName);

// The message label: `message` with a line break appended, centred, in `font` and the dialog text colour on a
// transparent background.
QLabel* createHintMessageLabel(const PageStyle& style, const QString& message, const QFont& font,
                               const QString& objectName);

// The 280 x 24 px close button in the accent colour with the dialog button text colour; a click accepts
// `dialog`.
QPushButton* createHintCloseButton(QDialog* dialog, const PageStyle& style, const QString& text, const QFont& font,
                                   const QString& objectName);

#endif // READCORE_QTREADER_COMMON_SRC_UI_DIALOGPARTS_H
