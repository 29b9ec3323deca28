#ifndef READCORE_VIDIVUVO_SERVICE_TYPEFACE_H
#define READCORE_VIDIVUVO_SERVICE_TYPEFACE_H

#include <QList>
#include <QString>

// One entry of the typeface list: the text shown to the user and the font family to use.
struct TypeFace
{
    QString name;
    QString family;
    // 1 and 0 in every entry.
    int value1 = 1;
    int value2 = 0;
};

// The process-wide typeface list, in the order the reading settings show it (after the default family, which
// its users put first themselves). Empty until the first rebuild by UserTypeFaceService; each rebuild replaces
// it completely.
//
// Thread-safety: built and read on the interface thread only.
// Ownership: the list owns its entries (deleted when it is rebuilt); users neither free nor keep them across a
// rebuild.
QList<TypeFace*>& typeFaceList();

#endif // READCORE_VIDIVUVO_SERVICE_TYPEFACE_H
