#ifndef READCORE_QTREADER_SRC_PAGE_POPUPCLOSEEPUBSERVICE_H
#define READCORE_QTREADER_SRC_PAGE_POPUPCLOSEEPUBSERVICE_H

#include <vector>

#include <QObject>
#include <QString>

#include "qtreader/src/page/PopupCloseService.h"

// The popup closer of the EPUB/TXT reading area: runClose turns each registered close type into the signal that
// hides that popup, in the order of registration (a type registered twice is closed twice), then forgets them.
// The reading area listens to the selection menu, note editor, footnote viewer, translation popup and reading
// settings signals; the panels that own the other popups listen to theirs. Types 4, 6 and any other value emit
// nothing.
//
// Thread-safety: interface thread only; the signals are delivered as connected.
class PopupCloseEpubService : public QObject, public PopupCloseService
{
    Q_OBJECT
public:
    explicit PopupCloseEpubService(QObject* parent = nullptr);
    ~PopupCloseEpubService() override;
    Q_DISABLE_COPY(PopupCloseEpubService)

    void runClose() override;
    void addCloseType(int type) override;
    bool hasCloseType() override;
    void clearClose() override;

signals:
    void hideSelectMenu();
    void hideNoteDialog();
    void hideNotesDialog();
    void hideImageSelectMenu();
    void hideTranslateDialog();
    void hideHotKeysTable();
    void hideWordSettingPanel();
    void hideTypeFaceSettingPanel();
    void hideSeachResultPanel();

private:
    const QString m_tag;
    std::vector<int> m_closeTypes;
};

#endif // READCORE_QTREADER_SRC_PAGE_POPUPCLOSEEPUBSERVICE_H
