#ifndef READCORE_ENGINE_FOUNDATION_TEXT_TXTPARSECONFIG_H
#define READCORE_ENGINE_FOUNDATION_TEXT_TXTPARSECONFIG_H

#include <string>
#include <vector>

// The words by which chapter titles of TXT books are recognised: the word that begins a numbered title ("第"),
// the measure words that follow the number ("章", "节", ...) and the words a title may start with instead
// ("上卷", ...). All UTF-8. A plain value; the engine keeps the current one in its process-wide settings.
struct TxtParseConfig
{
    std::string firstWord;
    std::vector<std::string> measureWords;
    std::vector<std::string> startsWithWords;
};

#endif // READCORE_ENGINE_FOUNDATION_TEXT_TXTPARSECONFIG_H
