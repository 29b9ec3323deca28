#ifndef READCORE_QTREADER_SRC_PAGE_UI_WORDSETTINGUISERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_WORDSETTINGUISERVICE_H

#include <functional>
#include <memory>

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "qtreader/common/src/ui/FramelessDialog.h"
#include "qtreader/src/page/ui/TypeFaceSource.h"

class ButtonIconTextIcon;
class ConfigCoreService;
class IconSvgWidget;
class QButtonGroup;
class QComboBox;
class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;
class PopupCloseService;
class ReaderHandler;
struct PageStyle;

// The reading settings panel of an EPUB or TXT reading area: a modal frameless dialog whose controls write the
// reader configuration at once and ask the reading area to lay the book out again (typeface, text size, margins,
// pages per spread, line spacing), to repaint (a custom background) or to take another theme. The selection-menu
// placement is only stored. There is no OK or Cancel for the panel as a whole.
//
// The panel dresses itself in the current theme (updateStyle): panel colours from the theme, icons named after
// the theme key ("..._<key>.svg").
//
// Seams: the dialog and the colour dialog run through a dialog runner (by default exec()), so tests drive them
// without blocking; the typeface list comes from the process-wide maker (none: only the default typeface).
//
// Thread-safety: interface thread only.
// Ownership: the reading area owns the panel for one opening; the panel owns its dialog, the colour dialog and
// the typeface source. The handler, the popup closer, the reading area widget and the container are borrowed.
class WordSettingUIService : public QObject
{
    Q_OBJECT
public:
    using DialogRunner = std::function<void(QDialog* dialog)>;

    // `readerArea`: its size is the reading surface's; `container`: the tab's container, parent of the dialogs.
    WordSettingUIService(ReaderHandler* handler, PopupCloseService* closer, QWidget* readerArea, QWidget* container);
    ~WordSettingUIService() override;
    Q_DISABLE_COPY(WordSettingUIService)

    // Builds the dialog in the theme `style`, sets the controls from the configuration, starts loading the
    // typefaces and runs the dialog until it is closed.
    void showWordSetting(PageStyle* style);
    // Restyles the panel after `style` (and the stored custom background).
    void updateStyle(PageStyle* style);

    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }
    void setColorDialogRunner(DialogRunner runner) { m_runColorDialog = std::move(runner); }
    // Replaces the typeface list maker of every panel of the process; an empty maker leaves only the default.
    static void setTypeFaceSourceMaker(TypeFaceSourceMaker maker);

    // The panel's controls, for the reading area's tests and screenshots; null before showWordSetting.
    QDialog* dialog() const;
    QSpinBox* textSizeSpinBox() const { return m_textSize; }
    QComboBox* fontComboBox() const { return m_fontBox; }
    QLineEdit* leftMarginEdit() const { return m_leftEdit; }
    QLineEdit* rightMarginEdit() const { return m_rightEdit; }
    QLineEdit* upMarginEdit() const { return m_upEdit; }
    QLineEdit* downMarginEdit() const { return m_downEdit; }
    QPushButton* marginOkButton() const { return m_marginOk; }
    QRadioButton* singlePageRadio() const { return m_single; }
    QRadioButton* doublePageRadio() const { return m_double; }
    QSpinBox* lineSpaceSpinBox() const { return m_lineSpace; }
    // The preset button of 35, 25 or 15; null for any other value.
    QPushButton* lineSpacePreset(int value) const;
    // The preset shown selected (35, 25 or 15), 0 when none.
    int selectedLineSpacePreset() const { return m_selectedPreset; }
    QRadioButton* followMenuRadio() const { return m_follow; }
    QRadioButton* rightMenuRadio() const { return m_right; }
    QList<ButtonIconTextIcon*> themeButtons() const { return m_themeButtons; }
    QPushButton* customBackgroundButton() const { return m_customButton; }
    // Every icon file of the current theme key the panel uses (the theme marks and hover icons are shared).
    QStringList iconFiles() const { return m_iconFiles; }

signals:
    void setCurrentPageStyle(PageStyle* style);
    // Declared for the reading area, which connects it; nothing emits it.
    void customBackground();

public slots:
    void closeWindow();
    void initFontCombBox();
    void systemCurrentIndexChanged(int index);
    void fontSizeValueChanged(int value);
    void showUsrAddTypeHint();
    void updateRightLineEdit(const QString& text);
    void updateDownLineEdit(const QString& text);
    void finishPageMagin();
    void morePageButtonGroupToggled(int id, bool checked);
    void singlePage();
    void doublePage();
    void lineSpaceValueChanged(int value);
    void lineSpaceButtonGroupToggled(int id, bool checked);
    void selectionMenuShowButtonGroupToggled(int id, bool checked);
    void themeButtongGroupToggled(int id, bool checked);
    void showColor();
    void currentColorChanged(const QColor& colour);

private:
    QWidget* makeRow(int height, QLabel** title, IconSvgWidget** icon, QHBoxLayout** controls);
    void buildThemeRow(QHBoxLayout* row);
    void initValues();
    void restyleLineSpacePresets();
    QString fontFamily() const;
    ConfigCoreService* config() const;

    ReaderHandler* const m_handler;
    PopupCloseService* const m_closer;
    QWidget* const m_readerArea;
    QWidget* const m_container;
    FramelessDialog m_dialog;
    QPointer<QWidget> m_panel;
    std::unique_ptr<TypeFaceSource> m_typeFaces;
    QStringList m_themeKeys;
    QStringList m_checkIcons;
    DialogRunner m_runDialog;
    DialogRunner m_runColorDialog;
    PageStyle* m_style = nullptr;
    QStringList m_iconFiles;
    int m_selectedPreset = 0;

    QList<QWidget*> m_rows;
    QList<QLabel*> m_titles;
    QList<IconSvgWidget*> m_rowIcons;
    QPushButton* m_closeButton = nullptr;
    QSpinBox* m_textSize = nullptr;
    QComboBox* m_fontBox = nullptr;
    QPushButton* m_addFont = nullptr;
    QLineEdit* m_leftEdit = nullptr;
    QLineEdit* m_rightEdit = nullptr;
    QLineEdit* m_upEdit = nullptr;
    QLineEdit* m_downEdit = nullptr;
    QPushButton* m_marginOk = nullptr;
    QButtonGroup* m_pageGroup = nullptr;
    QRadioButton* m_single = nullptr;
    QRadioButton* m_double = nullptr;
    QSpinBox* m_lineSpace = nullptr;
    QButtonGroup* m_lineSpaceGroup = nullptr;
    QButtonGroup* m_menuGroup = nullptr;
    QRadioButton* m_follow = nullptr;
    QRadioButton* m_right = nullptr;
    QButtonGroup* m_themeGroup = nullptr;
    QList<ButtonIconTextIcon*> m_themeButtons;
    QPushButton* m_customButton = nullptr;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_WORDSETTINGUISERVICE_H
