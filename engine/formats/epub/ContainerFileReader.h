#ifndef READCORE_ENGINE_FORMATS_EPUB_CONTAINERFILEREADER_H
#define READCORE_ENGINE_FORMATS_EPUB_CONTAINERFILEREADER_H

#include <string>

#include "engine/foundation/xml/XMLParser.h"

// Reads an EPUB's "META-INF/container.xml" for the package document's entry name: the "full-path" of the first
// rootfile element that has one, whatever its media type. Tags are compared lower-cased and without namespace
// processing, so a prefixed "c:rootfile" is not recognised. The read stops at the first rootfile found.
// Thread-safety: one read on one thread; made for one lookup.
class ContainerFileReader : public XMLParser
{
public:
    ContainerFileReader() = default;

    void startElementHandler(const char* tag, const char** attributes) override;
    bool processNamespaces() override { return false; }

    // The entry name found (UTF-8, as written in the container); empty when there is none.
    const std::string& rootPath() const { return m_rootPath; }

private:
    std::string m_rootPath;
};

#endif // READCORE_ENGINE_FORMATS_EPUB_CONTAINERFILEREADER_H
