#ifndef READCORE_VIDIVUVO_MAIN_THEMETABLES_H
#define READCORE_VIDIVUVO_MAIN_THEMETABLES_H

// Fills the process-wide table of the reader's page styles through a temporary ThemeService; the table
// outlives it. Run once at start-up, on the interface thread, before any window exists.
void initThemeTables();

#endif // READCORE_VIDIVUVO_MAIN_THEMETABLES_H
