#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_SHAREDFONTFILES_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_SHAREDFONTFILES_H

#include <cstddef>

// One mapping of each font file for every thread that reads it.
//
// FreeType opens a face from a file by mapping the whole file into memory, and the toolkit keeps its FreeType
// library and faces per thread: each thread that measures or paints text (the interface thread, both pagination
// threads, the page preparation) maps every font file it uses once more, and the resident size counts the pages
// read through each mapping again (some 0.35 MB for each face of a book's running text and each thread). So the
// program provides FreeType's FT_New_Face, which the toolkit's font database calls to open a face by its file: it
// opens the face as FreeType does, from a private read-only mapping of the whole file, but every face of the same
// file (same device, inode, size and modification time) reads one mapping, unmapped when the last of them is done.
// The face, its tables and every glyph are the ones FreeType's own opening gives. A file that cannot be mapped (a
// missing or empty one, not a regular file), or that FreeType cannot open from memory, is opened by FreeType
// itself, with FreeType's own result.
//
// Thread-safety: any thread. The mappings live in one process-wide table.
class SharedFontFiles
{
public:
    SharedFontFiles() = delete;

    // Font files mapped now.
    static std::size_t mappedFiles();
    // Faces reading those mappings now.
    static std::size_t openFaces();
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_SHAREDFONTFILES_H
