#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTPARAGRAPHSERVICEHANDLER_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTPARAGRAPHSERVICEHANDLER_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include <QString>

class ParagraphBuilder;
class ParseFinishData;
class Position;
class TextParagraphService;

// The reading core's cache of decoded paragraphs, by block index and paragraph index. A paragraph is decoded
// once, on its first lookup, and kept until clear(), until trim() drops it, or until the handler's destruction.
// Each page preparation is one use: trim() keeps every paragraph of the previous use (the next page of a huge
// paragraph finds it decoded) and drops the others that have not been looked up longest while more than
// kKeptParagraphs paragraphs or kKeptElements elements are cached besides.
//
// Thread-safety: none; used under the reading core's lock. Ownership: owns every cached paragraph; the builder
// and the parse results are borrowed and must outlive the handler.
class TextParagraphServiceHandler
{
public:
    // `builder` may be null (nothing can be decoded then).
    TextParagraphServiceHandler(ParagraphBuilder* builder, ParseFinishData* parseResults);
    // Deletes every cached paragraph.
    ~TextParagraphServiceHandler();
    TextParagraphServiceHandler(const TextParagraphServiceHandler&) = delete;
    TextParagraphServiceHandler& operator=(const TextParagraphServiceHandler&) = delete;

    // The cached paragraph of the position's block and paragraph; on a miss it is decoded and cached. Null
    // without a builder, and (nothing cached) for a paragraph of a block that pagination still writes and has not
    // published yet. A paragraph that cannot be decoded is cached with the elements it got (maybe none).
    // The paragraph stays owned by the cache and valid until clear() or the handler's destruction.
    TextParagraphService* getTextParagraphService(const Position& position);

    // Decodes the position's paragraph without the cache: find its bytes, decode them, check the result.
    // Null without a builder or for a paragraph not published yet; owned by the caller.
    std::unique_ptr<TextParagraphService> buildTextParagraphService(const Position& position) const;

    // Deletes every cached paragraph.
    void clear();
    // Ends a use and starts the next one (see above); paragraphs looked up from now on belong to the new use.
    void trim();
    // Counts the cached paragraphs from `from`'s to `to`'s (both included, by block and paragraph index) as looked
    // up in the current use, so that the next trim() keeps them: a spread laid out in an earlier use and still
    // shown, or kept for a page turn, points into them.
    void keep(const Position& from, const Position& to);

    // Bounds on what trim() keeps besides the paragraphs of the previous use.
    static constexpr std::size_t kKeptParagraphs = 256;
    static constexpr int64_t kKeptElements = 100000;

private:
    struct Entry
    {
        std::unique_ptr<TextParagraphService> paragraph;
        uint64_t lastUse = 0;
    };

    const QString m_tag;
    std::map<int32_t, std::map<int32_t, Entry>> m_cache;
    uint64_t m_use = 1;
    ParagraphBuilder* const m_builder; // borrowed
    ParseFinishData* const m_parseResults; // borrowed
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTPARAGRAPHSERVICEHANDLER_H
