/*
 * Turns the registered popup close types into hide signals, logging each emit with the service's
 * tag. runClose copies the list and empties it before emitting anything, so a listener that
 * registers a popup again starts a fresh list for the next run. addCloseType appends without
 * checking for duplicates. clearClose drops the list without emitting.
 */
#include "qtreader/src/page/PopupCloseEpubService.h"

#include <QDebug>

PopupCloseEpubService::PopupCloseEpubService(QObject* parent)
    : QObject(parent)
    , m_tag(QStringLiteral("PopupCloseEpubService "))
{ }

PopupCloseEpubService::~PopupCloseEpubService() = default;

void PopupCloseEpubService::runClose()
{
    qDebug().noquote() << m_tag << "runClose";
    // A slot may register a popup again while the list is walked: walk a copy, and forget only what was walked.
    const std::vector<int> types = m_closeTypes;
    // The list is emptied before any signal goes out, so hasCloseType returns false inside a
    // listener unless that listener registered something new.
    m_closeTypes.clear();
    // A type registered twice emits its signal twice, in the order it was registered.
    for (const int type : types) {
        switch (type) {
        case 0:
            emit hideSelectMenu();
            qDebug().noquote() << m_tag << "hideSelectMenu";
            break;
        case 1:
            emit hideImageSelectMenu();
            qDebug().noquote() << m_tag << "hideImageSelectMenu";
            break;
        case 2:
            emit hideNoteDialog();
            qDebug().noquote() << m_tag << "hideNoteDialog";
            break;
        case 3:
            emit hideNotesDialog();
            qDebug().noquote() << m_tag << "hideNotesDialog";
            break;
        case 5:
            emit hideTranslateDialog();
            qDebug().noquote() << m_tag << "hideTranslateDialog";
            break;
        case 7:
            emit hideHotKeysTable();
            qDebug().noquote() << m_tag << "hideHotKeysTable";
            break;
        case 8:
            emit hideWordSettingPanel();
            qDebug().noquote() << m_tag << "hideWordSettingPanel";
            break;
        case 9:
            emit hideTypeFaceSettingPanel();
            qDebug().noquote() << m_tag << "hideTypeFaceSettingPanel";
            break;
        case 10:
            emit hideSeachResultPanel();
            qDebug().noquote() << m_tag << "hideSeachResultPanel";
            break;
        // Unmapped values, such as 4, 6 or a negative number, emit nothing and are still dropped,
        // because the list was already cleared.
        default:
            break;
        }
    }
    qDebug().noquote() << m_tag << "this->closeVector->clear();";
}

void PopupCloseEpubService::addCloseType(int type)
{
    qDebug().noquote() << m_tag << "addCloseType";
    // Appends in call order, so the signals follow the order in which the popups registered.
    m_closeTypes.push_back(type);
}

bool PopupCloseEpubService::hasCloseType()
{
    return !m_closeTypes.empty();
}

void PopupCloseEpubService::clearClose()
{
    qDebug().noquote() << m_tag << "clearClose";
    // Nothing is emitted, so the popups stay as they are on screen.
    m_closeTypes.clear();
}
