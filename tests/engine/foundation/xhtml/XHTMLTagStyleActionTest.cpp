/*
 * Checks that two XHTMLParser instances on separate threads leave the shared BookModel's font maps
 * consistent, each with its own RecordingBookReader over the same model. Each direction parses its
 * own kDocuments generated files. The style element of each file declares one font family unique
 * to that file and one "Shared" family that both directions declare with different files. After
 * both threads join, the test reads the face map and the registered-font map under the model's
 * font mutex. It checks the parse and load counts, every unique face and its file, and that the
 * shared face kept one direction's file.
 */
#include "engine/foundation/xhtml/XHTMLTagStyleAction.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/base/MutexLock.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/xhtml/XHTMLParser.h"
#include "tests/engine/foundation/xhtml/RecordingBookReader.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

// Documents per direction, so the face map below is expected to hold 2 * 25 + 1 = 51 entries, the
// extra one being the shared family.
constexpr int kDocuments = 25;

// One pagination direction: its own reader and parser over the shared book, parsing its own block's files.
struct Direction
{
    // The reader fills the given block and both reader and parser are told the direction; the
    // parser's third argument stays false in this test.
    Direction(const std::shared_ptr<BookModel>& model, int32_t block, bool forward)
        : reader(model)
        , parser(&reader, forward, false)
    {
        reader.blockIndex = block;
        reader.forward = forward;
    }

    RecordingBookReader reader;
    XHTMLParser parser;
    // Count of readFile calls that returned true; only this direction's thread writes it, and it
    // is read only after the join.
    int parsed = 0;
};

// The font-face map of the book is written by the style elements of both directions at once.
TEST(XHTMLTagStyleActionTest, TwoDirectionsKeepTheBookFontsConsistent)
{
    installEngineTestPlatform();
    TempFolder folder;
    BookInfo book;
    book.bookId = "style-action-threads";
    auto model = std::make_shared<BookModel>(book);
    // Two block entries, because the directions fill blocks 1 and 0.
    model->initBlockEntries(2);

    // Every document declares a family of its own and one that all documents share.
    std::vector<std::vector<std::string>> paths(2);
    for (int direction = 0; direction < 2; ++direction) {
        for (int i = 0; i < kDocuments; ++i) {
            const std::string family = "F" + std::to_string(direction) + "-" + std::to_string(i);
            // For direction 0 and document 3 the family is F0-3, loaded from fonts/F0-3.ttf, while
            // Shared points at shared0.ttf or shared1.ttf by direction, so both threads declare
            // the same family with different files.
            const std::string css = "@font-face { font-family: " + family + "; src: url('fonts/" + family
                + ".ttf'); }\n@font-face { font-family: Shared; src: url('fonts/shared" + std::to_string(direction)
                + ".ttf'); }\np { font-family: " + family + "; }";
            // Files are named like d0-3.xhtml, and the link points at the paragraph's own id.
            paths[direction].push_back(folder.writeFile(
                "d" + std::to_string(direction) + "-" + std::to_string(i) + ".xhtml",
                xhtmlDocument("<p id=\"p\">text <a href=\"#p\">link</a></p>", "<style>" + css + "</style>")));
        }
    }

    // forward runs over paths[0] into block 1, backward over paths[1] into block 0, as the thread
    // starts below pass them.
    Direction forward(model, 1, true);
    Direction backward(model, 0, false);
    const auto run = [&folder, &paths](Direction* direction, int index) {
        for (const std::string& path : paths[index]) {
            // Each file starts from an empty style stack.
            direction->parser.clearStyleStack();
            // Drops the folder path and its separator, leaving a name such as d0-3.xhtml.
            const std::string name = path.substr(folder.path().size() + 1);
            // The base directory ends in "/", which is why the expected face files below are the
            // folder path plus "/fonts/...".
            if (direction->parser.readFile(File(path), name, folder.path() + "/", std::string(), nullptr)) {
                ++direction->parsed;
            }
        }
    };
    // Both directions parse at the same time; folder and paths are captured by reference and
    // outlive the threads, since both are joined before the test goes on.
    std::thread first(run, &forward, 0);
    std::thread second(run, &backward, 1);
    first.join();
    second.join();

    EXPECT_EQ(forward.parsed, kDocuments);
    EXPECT_EQ(backward.parsed, kDocuments);
    // One font load is expected per document, although each style element holds two @font-face
    // rules.
    EXPECT_EQ(forward.reader.fontLoads(), kDocuments);
    EXPECT_EQ(backward.reader.fontLoads(), kDocuments);
    MutexLock lock(model->getFontMutex());
    const FontFaceMap& faces = model->getFontFaceMap();
    EXPECT_EQ(faces.size(), 2u * kDocuments + 1);
    for (int direction = 0; direction < 2; ++direction) {
        for (int i = 0; i < kDocuments; ++i) {
            const std::string family = "F" + std::to_string(direction) + "-" + std::to_string(i);
            // The expected key replaces the leading F with f, so F0-3 is looked up as f0-3, and
            // the shared family as shared.
            const std::string face = "f" + family.substr(1); // its face key
            ASSERT_EQ(faces.count(face), 1u) << face;
            EXPECT_EQ(faces.at(face), folder.path() + "/fonts/" + family + ".ttf");
            EXPECT_EQ(model->getRegisteredFontMap().at(face), "Registered " + face);
        }
    }
    // The shared family keeps the file of whichever direction declared it first.
    const std::string shared = faces.at("shared");
    EXPECT_TRUE(shared == folder.path() + "/fonts/shared0.ttf" || shared == folder.path() + "/fonts/shared1.ttf");
    // Every face, the shared one included, has a registration, so both maps hold 51 entries.
    EXPECT_EQ(model->getRegisteredFontMap().size(), faces.size());
}

} // namespace
