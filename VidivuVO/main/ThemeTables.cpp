/*
 * Fills the shared page-style table once through a throwaway ThemeService.
 */
#include "VidivuVO/main/ThemeTables.h"

#include "qtreader/common/src/service/ThemeService.h"

void initThemeTables()
{
    ThemeService themes;
    themes.initPageStyles();
}
