#ifndef READCORE_ENGINE_FOUNDATION_TEXT_CATALOG_H
#define READCORE_ENGINE_FOUNDATION_TEXT_CATALOG_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One entry of a book's table of contents: where it points (block and href), what it shows (title), and where
// it sits (id, parent id, order number, level). Entries form a tree below the book model's contents root.
//
// Ownership: an entry owns its children; destroying an entry destroys its whole subtree exactly once (without
// recursion, so any depth is safe). The id map and reading-order list of a book model only point into the tree.
// Thread-safety: none; a tree is built by one thread (the contents loader) and only read afterwards.
class Catalog
{
public:
    // A new entry: id, parent id, order number and level -1, block index 0, empty href and title, no children
    // list.
    Catalog();
    ~Catalog();
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    // The entry's number; 0 for the root.
    int32_t getId() const { return m_id; }
    void setId(int32_t id) { m_id = id; }
    // The parent's id; -1 for the root.
    int32_t getParentId() const { return m_parentId; }
    void setParentId(int32_t id) { m_parentId = id; }
    // The block (content file) the entry points into; for an outline entry of a PDF the page.
    int32_t getBlockIndex() const { return m_blockIndex; }
    void setBlockIndex(int32_t block) { m_blockIndex = block; }
    // Position in reading order among all entries.
    int32_t getOrderNumber() const { return m_orderNumber; }
    void setOrderNumber(int32_t number) { m_orderNumber = number; }
    // Depth: 0 for top-level EPUB entries, 1 for TXT chapters.
    int32_t getLevel() const { return m_level; }
    void setLevel(int32_t level) { m_level = level; }
    // The target (UTF-8): a content file name with an optional "#" and anchor, a chapter file name, or an
    // outline target.
    const std::string& getHref() const { return m_href; }
    void setHref(const std::string& href) { m_href = href; }
    // The label shown to the reader (UTF-8).
    const std::string& getTitle() const { return m_title; }
    void setTitle(const std::string& title) { m_title = title; }

    // The children in order, or null while no child has been added.
    const std::vector<std::unique_ptr<Catalog>>* getChildren() const { return m_children.get(); }
    // Number of children; 0 without a children list.
    std::size_t getChildCount() const { return m_children ? m_children->size() : 0; }
    // Appends `child` (taking it over; null is ignored and gives null), creating the children list on the first
    // call. Returns the child, which lives as long as this entry.
    Catalog* addChild(std::unique_ptr<Catalog> child);

private:
    int32_t m_id = -1;
    int32_t m_parentId = -1;
    int32_t m_blockIndex = 0;
    int32_t m_orderNumber = -1;
    int32_t m_level = -1;
    std::string m_href;
    std::string m_title;
    std::unique_ptr<std::vector<std::unique_ptr<Catalog>>> m_children;
};

#endif // READCORE_ENGINE_FOUNDATION_TEXT_CATALOG_H
