#ifndef READCORE_VIDIVUVO_SERVICE_UPGRADE_H
#define READCORE_VIDIVUVO_SERVICE_UPGRADE_H

#include <QMetaType>
#include <QString>

// What the upgrade check learned: whether a newer version of the program exists and what it brings.
struct UpGrade
{
    // Shown in the upgrade dialog under its title.
    QString description;
    // The dialog is shown only when set.
    bool hasNewVersion = false;
};

Q_DECLARE_METATYPE(UpGrade)

#endif // READCORE_VIDIVUVO_SERVICE_UPGRADE_H
