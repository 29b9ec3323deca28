#ifndef READCORE_ENGINE_FOUNDATION_TEXT_TABLEROWSPLIT_H
#define READCORE_ENGINE_FOUNDATION_TEXT_TABLEROWSPLIT_H

#include <cstdint>
#include <vector>

// Where a table row taller than a page breaks. The engine's pagination and the page layout both cut such a row
// with this one rule, so that every page shows the same part of it.
//
// A row is its cells, each a list of lines (as high as their tallest character or picture, a padding between two
// of them), every line named by the element of the row paragraph it starts with. The row is cut into parts, each
// as high as `room` at most (the first one as high as `firstRoom`, the room the page the row starts on has left):
// a part takes from every cell the lines that follow the ones earlier parts took, as many as fit under the part's
// extra height, and at least one, so that every part advances every cell that is not done (a line taller than a
// page stands alone on its part). A part is as high as its tallest cell plus the extra height, and starts where
// the earliest of its lines starts in the row; the parts of a row start at increasing elements.
//
// A row starts under lines already on a page only when the first line of every cell fits the room left there
// (firstLinesFit): then every cell begins on that page, and the rest of the row goes on over the next pages.
//
// Thread-safety: none needed; a pure function.
class TableRowSplit
{
public:
    struct Line
    {
        int32_t height = 0;
        int32_t element = 0; // the element of the row paragraph the line starts with
    };
    struct Part
    {
        int32_t startElement = 0;
        int32_t height = 0;
        // For each cell: the index of its first line in the part and of the line after its last one (equal when
        // the cell has no line in it).
        std::vector<std::size_t> first;
        std::vector<std::size_t> end;
    };

    // The parts of a row of `cells`: none when no cell holds a line. The first part has `firstRoom` (`room` for a
    // row that opens its page), every other one `room`.
    static std::vector<Part> split(const std::vector<std::vector<Line>>& cells, int32_t firstRoom, int32_t room,
                                   int32_t padding, int32_t extraHeight);
    // Whether the first line of every cell that holds one fits `room` under the extra height; false when no cell
    // holds a line.
    static bool firstLinesFit(const std::vector<std::vector<Line>>& cells, int32_t room, int32_t extraHeight);
};

#endif // READCORE_ENGINE_FOUNDATION_TEXT_TABLEROWSPLIT_H
