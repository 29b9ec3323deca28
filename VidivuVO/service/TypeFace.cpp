#include "VidivuVO/service/TypeFace.h"

QList<TypeFace*>& typeFaceList()
{
    // Never destroyed: the entries stay valid until the process ends.
    static QList<TypeFace*>& list = *new QList<TypeFace*>;
    return list;
}
