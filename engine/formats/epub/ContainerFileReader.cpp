/*
 * Takes the package document's entry name from the first rootfile element's full-path and then
 * interrupts the parse.
 */
#include "engine/formats/epub/ContainerFileReader.h"

#include "engine/foundation/base/UnicodeUtil.h"

void ContainerFileReader::startElementHandler(const char* tag, const char** attributes)
{
    if (tag == nullptr || UnicodeUtil::toLower(tag) != "rootfile") {
        return;
    }
    const char* fullPath = attributeValue(attributes, "full-path");
    if (fullPath == nullptr) {
        return;
    }
    m_rootPath = fullPath;
    // Stops the parse here, so a later rootfile cannot replace the first one.
    interrupt();
}
