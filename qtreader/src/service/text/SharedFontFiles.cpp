#include "qtreader/src/service/text/SharedFontFiles.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/foundation/base/Mutex.h"
#include "engine/foundation/base/MutexLock.h"

namespace {

// A mapped font file and the faces reading it.
struct MappedFile
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {};
    void* base = nullptr;
    std::size_t faces = 0;
};

// The mapped files, by identity. Never destroyed: a thread may close its faces after the program's statics.
class Table
{
public:
    static Table& instance()
    {
        static Table* table = new Table;
        return *table;
    }

    // The mapping of the file open as `descriptor`, made when no face reads one, counted for one more face; null
    // when the file cannot be mapped.
    MappedFile* acquire(int descriptor)
    {
        struct stat status = {};
        if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
            return nullptr;
        }
        MutexLock lock(&m_mutex);
        for (const std::unique_ptr<MappedFile>& file : m_files) {
            if (file->device == status.st_dev && file->inode == status.st_ino && file->size == status.st_size
                && file->modified.tv_sec == status.st_mtim.tv_sec
                && file->modified.tv_nsec == status.st_mtim.tv_nsec) {
                ++file->faces;
                return file.get();
            }
        }
        void* base = mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (base == MAP_FAILED) {
            return nullptr;
        }
        auto file = std::make_unique<MappedFile>();
        file->device = status.st_dev;
        file->inode = status.st_ino;
        file->size = status.st_size;
        file->modified = status.st_mtim;
        file->base = base;
        file->faces = 1;
        m_files.push_back(std::move(file));
        return m_files.back().get();
    }

    // One face less reads `file`; the last one unmaps it.
    void release(MappedFile* file)
    {
        MutexLock lock(&m_mutex);
        if (--file->faces > 0) {
            return;
        }
        munmap(file->base, static_cast<std::size_t>(file->size));
        for (auto it = m_files.begin(); it != m_files.end(); ++it) {
            if (it->get() == file) {
                m_files.erase(it);
                break;
            }
        }
    }

    std::size_t files()
    {
        MutexLock lock(&m_mutex);
        return m_files.size();
    }

    std::size_t faces()
    {
        MutexLock lock(&m_mutex);
        std::size_t faces = 0;
        for (const std::unique_ptr<MappedFile>& file : m_files) {
            faces += file->faces;
        }
        return faces;
    }

private:
    Mutex m_mutex;
    std::vector<std::unique_ptr<MappedFile>> m_files GUARDED_BY(m_mutex);
};

// FreeType closes a face's stream when the face is done (or could not be opened): the stream is ours, so the
// face's count on the mapping goes with it.
void closeStream(FT_Stream stream)
{
    Table::instance().release(static_cast<MappedFile*>(stream->descriptor.pointer));
    delete stream;
}

// A stream over the shared mapping of `path`, or null when the file cannot be mapped.
FT_Stream openStream(const char* path)
{
    // Only a regular file is mapped; anything else (a FIFO would block an open) goes to FreeType as it is.
    struct stat status = {};
    if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) {
        return nullptr;
    }
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        return nullptr;
    }
    MappedFile* file = Table::instance().acquire(descriptor);
    close(descriptor);
    if (file == nullptr) {
        return nullptr;
    }
    auto* stream = new FT_StreamRec();
    stream->base = static_cast<unsigned char*>(file->base);
    stream->size = static_cast<unsigned long>(file->size);
    stream->pos = 0;
    stream->descriptor.pointer = file;
    stream->read = nullptr; // a memory stream, as FreeType's own mapping of a file is
    stream->close = closeStream;
    return stream;
}

} // namespace

std::size_t SharedFontFiles::mappedFiles()
{
    return Table::instance().files();
}

std::size_t SharedFontFiles::openFaces()
{
    return Table::instance().faces();
}

// FreeType's own FT_New_Face is FT_Open_Face of the path; this one hands FreeType the shared mapping as the face's
// stream, and leaves to FreeType what it would not open from it (the calls FreeType refuses before it takes a
// stream, a file that cannot be mapped, and one it can read only through its path, such as a Macintosh resource
// fork).
extern "C" FT_Error FT_New_Face(FT_Library library, const char* path, FT_Long index, FT_Face* face)
{
    FT_Open_Args byPath = {};
    byPath.flags = FT_OPEN_PATHNAME;
    byPath.pathname = const_cast<char*>(path);
    if (library == nullptr || path == nullptr || (face == nullptr && index >= 0)) {
        return FT_Open_Face(library, &byPath, index, face);
    }
    FT_Stream stream = openStream(path);
    if (stream == nullptr) {
        return FT_Open_Face(library, &byPath, index, face);
    }
    FT_Open_Args shared = {};
    shared.flags = FT_OPEN_STREAM;
    shared.stream = stream;
    if (FT_Open_Face(library, &shared, index, face) == 0) {
        return 0;
    }
    return FT_Open_Face(library, &byPath, index, face); // FreeType has closed the stream
}
