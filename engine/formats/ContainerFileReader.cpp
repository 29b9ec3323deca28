/*
 * Keeps the full-path attribute of the first rootfile start tag it handles as the root path, then
 * interrupts reading.
 */
#include "engine/formats/ContainerFileReader.h"

#include "engine/foundation/UnicodeUtil.h"

void ContainerFileReader::startElementHandler(const char* tag, const char** attributes)
{
    // The tag matches in any letter case; a rootfile without full-path is skipped, and reading
    // goes on.
    if (tag == nullptr || UnicodeUtil::toLower(tag) != "rootfile") {
        return;
    }
    const char* fullPath = attributeValue(attributes, "full-path");
    if (fullPath == nullptr) {
        return;
    }
    m_rootPath = fullPath;
    interrupt();
}
