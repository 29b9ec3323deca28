#ifndef READCORE_ENGINE_FORMATS_EPUB_OEBCOVERREADER_H
#define READCORE_ENGINE_FORMATS_EPUB_OEBCOVERREADER_H

#include <cstdint>
#include <string>

#include "engine/foundation/xml/XMLParser.h"

class File;

// Finds the engine path of an EPUB's cover image from its package document. The first qualifying element in
// document order names the candidate:
// - in the metadata, <meta name="cover" content="id"> (name compared exactly) sets the cover id;
// - in the manifest, an item whose properties (a blank-separated list) hold "cover-image", or whose id is the
//   cover id, or whose id is exactly "cover";
// - in the guide, a reference of type exactly "cover" or "other.ms-coverimage-standard".
// The candidate's href is percent-decoded and resolved against the OPF's folder ("../" walks up). A candidate
// with a gif, jpeg, jpg or png extension (any case) is the cover; anything else is read as a page, whose first
// picture is the cover (ImageFinderInXhtml). A page that holds no picture but a drawing (an SVG document, or a page
// that sets an svg element) is the cover itself: the caller draws it.
// Tags other than metadata and meta are compared as written. Namespace processing is on.
// Lifetime: made for one read. Thread-safety: one thread.
class OEBCoverReader : public XMLParser
{
public:
    OEBCoverReader() = default;

    // The cover image path; empty when the OPF cannot be read or names no cover.
    std::string readCover(const File& opf);

    void startElementHandler(const char* tag, const char** attributes) override;
    void endElementHandler(const char* tag) override;
    bool processNamespaces() override { return true; }

private:
    enum State { kTop = 0, kMetadata = 1, kManifest = 2, kGuide = 3 };

    void takeCandidate(const char* href);

    std::string m_result;
    std::string m_opfDirectory;
    std::string m_candidate;
    std::string m_coverId;
    int32_t m_state = kTop;
};

#endif // READCORE_ENGINE_FORMATS_EPUB_OEBCOVERREADER_H
