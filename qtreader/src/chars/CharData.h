#ifndef QTREADER_SRC_CHARS_CHARDATA_H
#define QTREADER_SRC_CHARS_CHARDATA_H

#include <string>
#include <vector>

// One character of the character table (CharTable): its readings and its simplified and traditional forms.
// Every text is a UTF-8 byte string. An entry is built once by the loader and never changed afterwards, so any
// number of threads may read it at the same time.
struct CharData
{
    // The tone-marked pinyin readings as one item, commas included ("fā,fà"); the item may be empty.
    std::vector<std::string> pinyin;
    // The simplified form of a traditional character as one item; the item is empty for other characters.
    std::vector<std::string> simplified;
    // The traditional forms of a simplified character, in order ("發", "髮"); empty for other characters.
    std::vector<std::string> traditional;
    // The character belongs to the common simplified set.
    bool commonSimplified = false;
    // The character belongs to the common traditional set.
    bool commonTraditional = false;
};

#endif // QTREADER_SRC_CHARS_CHARDATA_H
