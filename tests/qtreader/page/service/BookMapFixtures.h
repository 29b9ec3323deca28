#ifndef READCORE_TESTS_QTREADER_PAGE_SERVICE_BOOKMAPFIXTURES_H
#define READCORE_TESTS_QTREADER_PAGE_SERVICE_BOOKMAPFIXTURES_H

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "engine/foundation/text/Catalog.h"
#include "mind/src/service/MindNode.h"
#include "qtreader/src/page/CatalogService.h"
#include "qtreader/src/service/text/Stress.h"
#include "tests/support/RecordingReaderHandler.h"

// Texts in test failures as text rather than bytes.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// The contents of a small book, by index:
//   0 "Book"
//   ├─ 1 "Chapter 1" ─ 2 "Section 1.1", 3 "Section 1.2"
//   ├─ 4 "Chapter 2"
//   └─ 5 "Chapter 3" ─ 6 "Section 3.1"
// as the contents source of a reading area hands it out, recording the entries it is asked to open.
class SmallBookContents : public CatalogService
{
public:
    SmallBookContents()
        : m_root(entry(0, "Book"))
    {
        Catalog* one = m_root->addChild(entry(1, "Chapter 1"));
        one->addChild(entry(2, "Section 1.1"));
        one->addChild(entry(3, "Section 1.2"));
        m_root->addChild(entry(4, "Chapter 2"));
        m_root->addChild(entry(5, "Chapter 3"))->addChild(entry(6, "Section 3.1"));
        index(m_root.get());
    }

    const Catalog* root() const { return m_root.get(); }

    const Catalog* catalogList() override { return m_root.get(); }
    const Catalog* catalogByIndex(int index) override { return m_byIndex.value(index, nullptr); }
    const Catalog* catalogByPosition(qint64) override { return nullptr; }
    std::optional<PageAddress> pageIndexByHtmlName(const std::string&) override { return std::nullopt; }
    void emitEntryCatalog(const Catalog* entry) override { opened.append(entry->getId()); }

    QList<int> opened;

private:
    static std::unique_ptr<Catalog> entry(int id, const char* title)
    {
        auto made = std::make_unique<Catalog>();
        made->setId(id);
        made->setTitle(title);
        return made;
    }
    void index(const Catalog* entry)
    {
        m_byIndex.insert(entry->getId(), entry);
        if (entry->getChildren()) {
            for (const auto& child : *entry->getChildren()) {
                child->setParentId(entry->getId());
                index(child.get());
            }
        }
    }

    std::unique_ptr<Catalog> m_root;
    QMap<int, const Catalog*> m_byIndex;
};

// Notes made as the highlight store holds them.
class NoteShelf
{
public:
    QPointer<Stress> note(qint64 start, const char* text, const char* comment = "", int deleted = 0)
    {
        auto made = std::make_unique<Stress>();
        made->setStartNumber(start);
        made->content = text;
        made->commentcontent = comment;
        made->deleted = deleted;
        m_notes.push_back(std::move(made));
        return m_notes.back().get();
    }
    // Frees a note, leaving expired pointers behind.
    void drop(const QPointer<Stress>& note)
    {
        for (auto it = m_notes.begin(); it != m_notes.end(); ++it) {
            if (it->get() == note.data()) {
                m_notes.erase(it);
                return;
            }
        }
    }

private:
    std::vector<std::unique_ptr<Stress>> m_notes;
};

// "id:type:title" of every node below `node`, depth first, with "(" and ")" around a node's child list ("()"
// for an empty one); nodes without a child list have none.
inline QString outline(const MindNode* node)
{
    QString text = QStringLiteral("%1:%2:%3").arg(node->nodeId).arg(node->type).arg(node->title);
    if (node->children) {
        QStringList parts;
        for (const MindNode* child : *node->children) {
            parts << outline(child);
        }
        text += QStringLiteral("(") + parts.join(QStringLiteral(" ")) + QStringLiteral(")");
    }
    return text;
}

#endif // READCORE_TESTS_QTREADER_PAGE_SERVICE_BOOKMAPFIXTURES_H
