/*
 * Builds the rows of the area-code picker from one fixed table in display order. Each row's name
 * and code go to the same index of the two output lists.
 */
#include "qtreader/common/src/service/MobileAreaNumberService.h"

MobileAreaNumberService::MobileAreaNumberService(QObject* parent)
    : QObject(parent)
{ }

void MobileAreaNumberService::makeAreaCodeList(QStringList& names, QStringList& codes)
{
    // "-1" marks rows that are not areas. Only the prompt goes through tr(); the area names are
    // fixed Chinese texts.
    const QString none = QStringLiteral("-1");
    const struct
    {
        QString name;
        QString code;
    } rows[] = {
        {tr("SelectAreaCode"), none},
        {QString(), none},
        {QStringLiteral("东亚(EastAsia)"), none},
        {QString(), none},
        {QStringLiteral("中国"), QStringLiteral("0086")},
        {QStringLiteral("中国-台湾"), QStringLiteral("00886")},
        {QStringLiteral("中国-香港"), QStringLiteral("00852")},
        {QStringLiteral("中国-澳门"), QStringLiteral("00853")},
        {QStringLiteral("日本"), QStringLiteral("0081")},
        {QStringLiteral("韩国"), QStringLiteral("0082")},
        {QStringLiteral("蒙古"), QStringLiteral("00976")},
    };
    // The lists are appended to, never cleared. A second call adds every row again, and names and
    // codes share indexes only if both lists started with the same length.
    for (const auto& row : rows) {
        names.append(row.name);
        codes.append(row.code);
    }
}
