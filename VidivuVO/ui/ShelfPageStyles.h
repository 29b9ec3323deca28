#ifndef READCORE_VIDIVUVO_UI_SHELFPAGESTYLES_H
#define READCORE_VIDIVUVO_UI_SHELFPAGESTYLES_H

#include <QString>

struct PageStyle;

// The shelf window's two colour themes, "day" and "night", as PageStyle records (key = the theme's name, which
// also ends the names of the shelf's themed icons). The shelf's colour names map onto the record's fields:
// text → menuTextColor, accent → selectedColor, text on the accent → selectedTextColor, input background →
// color22, dialog and menu background → popupBackgroundColor, common dialog background → backgroundColor, its
// button → accentColor, tree selection and frames → color41, scroll handle → scrollBarHandleColor, left panel →
// panelBackgroundColor.
//
// The records are built on first use and live for the process; never free or change them.
// Thread-safety: the first call must come from the interface thread.

// The record of `name`; the "day" record for any other name.
PageStyle* shelfPageStyle(const QString& name);

#endif // READCORE_VIDIVUVO_UI_SHELFPAGESTYLES_H
