#ifndef READCORE_VIDIVUVO_UI_BOOKSHELFTHEMESERVICE_H
#define READCORE_VIDIVUVO_UI_BOOKSHELFTHEMESERVICE_H

#include <QMap>
#include <QObject>
#include <QString>

struct PageStyle;

// The shelf window's two colour themes, "day" and "night", as PageStyle records keyed by their name (the
// record's key, which also ends the names of the shelf's themed icons). The shelf's colours sit in the record's
// fields as follows: dialog text → dialogTextColor, dialog background → backgroundColor, dialog button →
// accentColor, dialog button text → dialogButtonTextColor, tree selection → color41, text → menuTextColor,
// input background → color22, text on the accent → selectedTextColor, accent → selectedColor, scroll handle →
// scrollBarHandleColor, popup background → popupBackgroundColor; the six shelf-only colours through the record's
// accessors of their names (searchBoxColor(), shelfBackgroundColor(), menuSelectedTextColor(), leftPanelColor(),
// leftPanelBorderColor(), leftPanelBlockColor()). Every other field stays empty.
//
// Thread-safety: interface thread only.
// Ownership: the records live until the process ends, also those a later initPageStyles() replaced in the map,
// because dialogs, the crash notice and the reader window keep the pointers they were given; never free or
// change them.
class BookShelfThemeService : public QObject
{
    Q_OBJECT
public:
    // The map starts empty.
    explicit BookShelfThemeService(QObject* parent = nullptr);
    Q_DISABLE_COPY(BookShelfThemeService)

    // Builds both records and puts each into the map under its name, replacing a record already there.
    void initPageStyles();

    // Theme name → record: "day" and "night" once initPageStyles() has run.
    const QMap<QString, PageStyle*>& pageStyleMap() const { return m_pageStyleMap; }

private:
    QMap<QString, PageStyle*> m_pageStyleMap;
};

#endif // READCORE_VIDIVUVO_UI_BOOKSHELFTHEMESERVICE_H
