#ifndef READCORE_ENGINE_FORMATS_EPUB_OPFREADER_H
#define READCORE_ENGINE_FORMATS_EPUB_OPFREADER_H

#include "engine/foundation/xml/XMLParser.h"

// The base of the readers of an EPUB package document (OPF): namespace processing is on, so the readers built
// on it recognise the package and Dublin Core elements by namespace through testTag(), whatever prefix the
// document chose. The handlers stay empty.
// Thread-safety: a reader belongs to the thread that reads with it.
class OPFReader : public XMLParser
{
public:
    // The package namespace of OPF documents.
    static constexpr const char* kOpfNamespace = "http://www.idpf.org/2007/opf";
    // The Dublin Core element set 1.1 and its older namespace.
    static constexpr const char* kDublinCoreNamespace = "http://purl.org/dc/elements/1.1/";
    static constexpr const char* kOldDublinCoreNamespace = "http://purl.org/metadata/dublin_core";

    OPFReader() = default;

    bool processNamespaces() override { return true; }
};

#endif // READCORE_ENGINE_FORMATS_EPUB_OPFREADER_H
