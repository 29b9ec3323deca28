#ifndef READCORE_ENGINE_FOUNDATION_CSS_LINKEDSHEETINDEXES_H
#define READCORE_ENGINE_FOUNDATION_CSS_LINKEDSHEETINDEXES_H

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/base/Mutex.h"
#include "engine/foundation/base/MutexLock.h"
#include "engine/foundation/base/ThreadAnnotations.h"
#include "engine/foundation/css/StyleContainers.h"
#include "engine/foundation/css/StyleRuleIndex.h"

// The rule indexes of a book's linked style sheets, made once for every parse of the book: the forward and the
// backward parse of an opening run at the same time and link the same sheets, so they read one index each sheet
// combination instead of building one each.
//
// Every ancestor text of the sheets' keys is numbered when this is made (names()). A parser that uses these
// indexes numbers its texts in an AncestorNames over names() (read, not copied), so that one number holds in these
// indexes and in those it builds for its documents' style elements (whose new texts are numbered after these).
//
// Thread-safety: index() may be called from several threads at once; names() and the indexes index() returns
// never change. Lifetime: the sheets' maps and styles must outlive this object and not change while it lives.
class LinkedSheetIndexes
{
public:
    // `sheets`: style sheet path -> its selector map (a book model's style sheet cache).
    explicit LinkedSheetIndexes(const std::map<std::string, StyleMap>& sheets);
    LinkedSheetIndexes(const LinkedSheetIndexes&) = delete;
    LinkedSheetIndexes& operator=(const LinkedSheetIndexes&) = delete;

    // The numbers of all ancestor texts of the sheets' keys.
    const StyleRuleIndex::AncestorNames& names() const { return m_names; }

    // The index over `maps`, given in lookup order as StyleRuleIndex takes them, made on the first request and
    // the same object for every later one. Null when one of the maps is not a sheet this was made from (the
    // caller then builds an index of its own).
    const StyleRuleIndex* index(const std::vector<const StyleMap*>& maps);

private:
    std::set<const StyleMap*> m_sheets;
    StyleRuleIndex::AncestorNames m_names;
    Mutex m_mutex;
    std::map<std::vector<const StyleMap*>, std::unique_ptr<StyleRuleIndex>> m_indexes GUARDED_BY(m_mutex);
};

#endif // READCORE_ENGINE_FOUNDATION_CSS_LINKEDSHEETINDEXES_H
