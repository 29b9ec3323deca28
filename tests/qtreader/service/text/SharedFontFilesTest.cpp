#include "qtreader/src/service/text/SharedFontFiles.h"

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "tests/support/TestFiles.h"

namespace {

const std::string kFontFolder = "/usr/share/fonts/truetype/";
const std::string kSerif = kFontFolder + "dejavu/DejaVuSerif.ttf";
const std::string kSans = kFontFolder + "dejavu/DejaVuSans.ttf";
const std::string kWenQuanYi = kFontFolder + "wqy/wqy-microhei.ttc"; // two faces

// Mappings of `path` in this process now.
int mappingsOf(const std::string& path)
{
    std::ifstream maps("/proc/self/maps");
    int mappings = 0;
    for (std::string line; std::getline(maps, line);) {
        const std::size_t at = line.rfind(path);
        mappings += at != std::string::npos && at + path.size() == line.size() ? 1 : 0;
    }
    return mappings;
}

// A FreeType library for one test.
class FreeType
{
public:
    FreeType() { EXPECT_EQ(FT_Init_FreeType(&m_library), 0); }
    ~FreeType() { FT_Done_FreeType(m_library); }
    FreeType(const FreeType&) = delete;
    FreeType& operator=(const FreeType&) = delete;
    FT_Library library() const { return m_library; }

    // Face `index` of `path` opened by FreeType itself, through its path.
    FT_Error openByPath(const std::string& path, FT_Long index, FT_Face* face) const
    {
        FT_Open_Args args = {};
        args.flags = FT_OPEN_PATHNAME;
        args.pathname = const_cast<char*>(path.c_str());
        return FT_Open_Face(m_library, &args, index, face);
    }

private:
    FT_Library m_library = nullptr;
};

// Threads that measure text in the same face keep their faces (the toolkit's are per thread) on one mapping of the
// font file, not one each.
TEST(SharedFontFilesTest, ThreadsMeasuringInOneFaceMapItsFileOnce)
{
    ASSERT_TRUE(std::ifstream(kSerif).good()) << "package fonts-dejavu-core";
    std::mutex mutex;
    std::condition_variable changed;
    int measured = 0;
    bool counted = false;
    std::vector<int> widths(3, 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        threads.emplace_back([&, i]() {
            QFont font(QStringLiteral("DejaVu Serif"));
            font.setPixelSize(23);
            const int width = QFontMetrics(font).horizontalAdvance(QStringLiteral("AVoid Tea"));
            std::unique_lock<std::mutex> lock(mutex);
            widths[i] = width;
            ++measured;
            changed.notify_all();
            // The thread's faces live until it ends.
            changed.wait(lock, [&]() { return counted; });
        });
    }
    int mappings = 0;
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&]() { return measured == static_cast<int>(widths.size()); });
        mappings = mappingsOf(kSerif);
        counted = true;
        changed.notify_all();
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mappings, 1);
    EXPECT_GT(widths[0], 0);
    EXPECT_EQ(widths[1], widths[0]);
    EXPECT_EQ(widths[2], widths[0]);
}

// A face opened through the shared mapping is the one FreeType opens through the path: the same face of a
// collection, the same glyphs, and every glyph's hinted metrics at several sizes.
TEST(SharedFontFilesTest, AFaceIsTheOneFreeTypeOpensByItsPath)
{
    struct Case
    {
        std::string path;
        FT_Long index;
    };
    const Case cases[] = {{kSerif, 0}, {kWenQuanYi, 0}, {kWenQuanYi, 1}};
    FreeType freeType;
    // The toolkit's faces of this thread, opened by earlier tests.
    const std::size_t files = SharedFontFiles::mappedFiles();
    const std::size_t faces = SharedFontFiles::openFaces();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " face " + std::to_string(c.index));
        ASSERT_TRUE(std::ifstream(c.path).good()) << "packages fonts-dejavu-core, fonts-wqy-microhei";
        FT_Face shared = nullptr;
        FT_Face own = nullptr;
        ASSERT_EQ(FT_New_Face(freeType.library(), c.path.c_str(), c.index, &shared), 0);
        ASSERT_EQ(freeType.openByPath(c.path, c.index, &own), 0);
        EXPECT_EQ(SharedFontFiles::openFaces(), faces + 1);
        EXPECT_STREQ(shared->family_name, own->family_name);
        EXPECT_STREQ(shared->style_name, own->style_name);
        EXPECT_EQ(shared->num_faces, own->num_faces);
        ASSERT_EQ(shared->num_glyphs, own->num_glyphs);
        for (const FT_UInt pixels : {9u, 16u, 31u}) {
            ASSERT_EQ(FT_Set_Pixel_Sizes(shared, 0, pixels), 0);
            ASSERT_EQ(FT_Set_Pixel_Sizes(own, 0, pixels), 0);
            int differing = 0;
            // Every glyph of a small face, a spread of a large one's.
            const FT_Long step = shared->num_glyphs / 2000 + 1;
            for (FT_Long glyph = 0; glyph < shared->num_glyphs; glyph += step) {
                ASSERT_EQ(FT_Load_Glyph(shared, static_cast<FT_UInt>(glyph), FT_LOAD_DEFAULT), 0);
                const FT_Glyph_Metrics metrics = shared->glyph->metrics;
                const FT_Vector advance = shared->glyph->advance;
                ASSERT_EQ(FT_Load_Glyph(own, static_cast<FT_UInt>(glyph), FT_LOAD_DEFAULT), 0);
                differing += advance.x != own->glyph->advance.x || metrics.width != own->glyph->metrics.width
                        || metrics.height != own->glyph->metrics.height
                        || metrics.horiBearingX != own->glyph->metrics.horiBearingX
                        || metrics.horiBearingY != own->glyph->metrics.horiBearingY
                    ? 1
                    : 0;
            }
            EXPECT_EQ(differing, 0) << "at " << pixels << " px";
        }
        FT_Done_Face(own);
        FT_Done_Face(shared);
        EXPECT_EQ(SharedFontFiles::openFaces(), faces);
        EXPECT_EQ(SharedFontFiles::mappedFiles(), files);
    }
}

// Faces of one file share its mapping until the last is done; a file rewritten in place (another size, a later
// modification) is another file, whose faces read what it holds now.
TEST(SharedFontFilesTest, FacesOfOneFileShareItsMappingUntilTheLastIsDone)
{
    const TempFolder folder;
    const std::string path = folder.writeFile("face.ttf", readWholeFile(kSerif));
    FreeType freeType;
    const std::size_t files = SharedFontFiles::mappedFiles();
    const std::size_t faces = SharedFontFiles::openFaces();
    FT_Face first = nullptr;
    FT_Face second = nullptr;
    ASSERT_EQ(FT_New_Face(freeType.library(), path.c_str(), 0, &first), 0);
    ASSERT_EQ(FT_New_Face(freeType.library(), path.c_str(), 0, &second), 0);
    EXPECT_EQ(mappingsOf(path), 1);
    EXPECT_EQ(SharedFontFiles::mappedFiles(), files + 1);
    EXPECT_EQ(SharedFontFiles::openFaces(), faces + 2);
    FT_Done_Face(first);
    EXPECT_EQ(mappingsOf(path), 1);
    EXPECT_EQ(SharedFontFiles::openFaces(), faces + 1);

    // Larger than before: the pages the face still open maps stay inside the file.
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << readWholeFile(kSans);
    }
    FT_Face rewritten = nullptr;
    ASSERT_EQ(FT_New_Face(freeType.library(), path.c_str(), 0, &rewritten), 0);
    EXPECT_STREQ(rewritten->family_name, "DejaVu Sans");
    EXPECT_EQ(SharedFontFiles::mappedFiles(), files + 2);
    FT_Done_Face(second);
    FT_Done_Face(rewritten);
    EXPECT_EQ(mappingsOf(path), 0);
    EXPECT_EQ(SharedFontFiles::mappedFiles(), files);
    EXPECT_EQ(SharedFontFiles::openFaces(), faces);
}

// What FreeType cannot open gets FreeType's own error and leaves nothing mapped: a missing file, an empty one, a
// folder, a file that is no font, a face past a file's last, a truncated font.
TEST(SharedFontFilesTest, WhatFreeTypeCannotOpenGetsItsOwnError)
{
    const TempFolder folder;
    const std::string sans = readWholeFile(kSans);
    struct Case
    {
        const char* name;
        std::string path;
        FT_Long index;
    };
    const Case cases[] = {
        {"missing", folder.filePath("missing.ttf"), 0},
        {"empty", folder.writeFile("empty.ttf", ""), 0},
        {"folder", folder.path(), 0},
        {"no font", folder.writeFile("text.ttf", "not a font at all, only some text"), 0},
        {"face past the last", kSans, 1},
        {"truncated", folder.writeFile("half.ttf", sans.substr(0, sans.size() / 64)), 0},
    };
    FreeType freeType;
    const std::size_t files = SharedFontFiles::mappedFiles();
    const std::size_t faces = SharedFontFiles::openFaces();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FT_Face face = nullptr;
        FT_Face own = nullptr;
        const FT_Error error = FT_New_Face(freeType.library(), c.path.c_str(), c.index, &face);
        EXPECT_EQ(error, freeType.openByPath(c.path, c.index, &own));
        EXPECT_NE(error, 0);
        EXPECT_EQ(face, nullptr);
        EXPECT_EQ(SharedFontFiles::mappedFiles(), files);
        EXPECT_EQ(SharedFontFiles::openFaces(), faces);
    }
}

} // namespace
