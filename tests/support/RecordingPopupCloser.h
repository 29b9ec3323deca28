#ifndef READCORE_TESTS_SUPPORT_RECORDINGPOPUPCLOSER_H
#define READCORE_TESTS_SUPPORT_RECORDINGPOPUPCLOSER_H

#include <QList>

#include "qtreader/src/page/PopupCloseService.h"

// The reading area's popup closer for the tests of the reading core: popups are close types a test registers;
// closing forgets them and counts how often it happened. Interface thread only.
class RecordingPopupCloser : public PopupCloseService
{
public:
    void runClose() override
    {
        ++closeRuns;
        types.clear();
    }
    void addCloseType(int type) override { types.append(type); }
    bool hasCloseType() override { return !types.isEmpty(); }
    void clearClose() override { types.clear(); }

    QList<int> types; // the open popups
    int closeRuns = 0;
};

#endif // READCORE_TESTS_SUPPORT_RECORDINGPOPUPCLOSER_H
