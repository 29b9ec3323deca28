#ifndef READCORE_VIDIVUVO_UI_COMMONDATA_H
#define READCORE_VIDIVUVO_UI_COMMONDATA_H

#include <QMetaType>
#include <QString>

// The entry the category tree's name editor works on: its id (-2 for a category being created) and a text.
// Carried by the editor as the dynamic property kPropertyName; an editor without it edits nothing.
struct CommonData
{
    static constexpr const char* kPropertyName = "commonData";

    int id = 0;
    QString text;
};

Q_DECLARE_METATYPE(CommonData)

#endif // READCORE_VIDIVUVO_UI_COMMONDATA_H
