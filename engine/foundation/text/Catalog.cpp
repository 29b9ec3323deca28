#include "engine/foundation/text/Catalog.h"

#include <utility>

Catalog::Catalog() = default;

Catalog::~Catalog()
{
    // Contents trees come from book files, which may nest entries arbitrarily deep: release them through a work
    // list instead of letting each entry's destructor recurse into its children.
    std::vector<std::unique_ptr<Catalog>> pending;
    if (m_children) {
        pending = std::move(*m_children);
        m_children.reset();
    }
    while (!pending.empty()) {
        std::unique_ptr<Catalog> entry = std::move(pending.back());
        pending.pop_back();
        if (entry->m_children) {
            for (std::unique_ptr<Catalog>& child : *entry->m_children) {
                pending.push_back(std::move(child));
            }
            entry->m_children.reset();
        }
    }
}

Catalog* Catalog::addChild(std::unique_ptr<Catalog> child)
{
    if (!child) {
        return nullptr;
    }
    if (!m_children) {
        m_children = std::make_unique<std::vector<std::unique_ptr<Catalog>>>();
    }
    m_children->push_back(std::move(child));
    return m_children->back().get();
}
