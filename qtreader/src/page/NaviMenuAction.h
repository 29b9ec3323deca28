#ifndef READCORE_QTREADER_SRC_PAGE_NAVIMENUACTION_H
#define READCORE_QTREADER_SRC_PAGE_NAVIMENUACTION_H

// The panel action codes shared by the reader's title bar, the navigation column and the reading areas: the same
// numbers are the panel types of ReaderArea::showPanel and, for 0 and 1, the sides of ReaderArea::isPanelShow and
// ReaderArea::hidePanel. Code 2 is not used. The codes travel as plain ints (button payloads, stored settings), so
// the enumeration converts to int without a cast.
struct NaviMenuAction
{
    enum Action : int {
        LeftPanel = 0, // the left side column
        RightPanel = 1, // the right side column
        Note = 3, // the note list panel
        BookMark = 4, // the bookmark panel
        NewWord = 5, // the new-word panel
        Seach = 6, // the search panel
        Listen = 7, // the read-aloud bar
        SimpleTraditional = 8, // simplified and traditional characters
        Setting = 9, // the reading settings panel
    };
};

#endif // READCORE_QTREADER_SRC_PAGE_NAVIMENUACTION_H
