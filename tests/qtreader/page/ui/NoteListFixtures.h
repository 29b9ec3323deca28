#ifndef READCORE_TESTS_QTREADER_PAGE_UI_NOTELISTFIXTURES_H
#define READCORE_TESTS_QTREADER_PAGE_UI_NOTELISTFIXTURES_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QDir>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSemaphore>
#include <QString>
#include <QThreadPool>

#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/Catalog.h"
#include "qtreader/src/page/CatalogService.h"
#include "qtreader/src/page/widget/AppConfigProxy.h"
#include "qtreader/src/service/text/Stress.h"
#include "tests/qtreader/page/ui/MarkTestHost.h"
#include "tests/support/FakeReaderMainWindow.h"

// A book's contents for the note panel and the exports: a root with the top-level entries the test adds, looked
// up by index.
class NoteBookContents : public CatalogService
{
public:
    NoteBookContents()
        : m_root(std::make_unique<Catalog>())
    {
        m_root->setId(0);
    }

    // `start`: the position where the chapter begins (-1: none, the entry holds no position).
    void addEntry(int index, const std::string& title, qint64 start = -1)
    {
        auto entry = std::make_unique<Catalog>();
        entry->setId(index);
        entry->setParentId(0);
        entry->setTitle(title);
        m_byIndex.insert(index, m_root->addChild(std::move(entry)));
        if (start >= 0) {
            m_byStart.insert(start, m_byIndex.value(index));
        }
    }

    const Catalog* catalogList() override { return m_root.get(); }
    const Catalog* catalogByIndex(int index) override { return m_byIndex.value(index, nullptr); }
    // The entry with the greatest start at or before `position`.
    const Catalog* catalogByPosition(qint64 position) override
    {
        auto it = m_byStart.upperBound(position);
        return it == m_byStart.begin() ? nullptr : *(--it);
    }
    std::optional<PageAddress> pageIndexByHtmlName(const std::string&) override { return std::nullopt; }
    void emitEntryCatalog(const Catalog*) override { }

private:
    std::unique_ptr<Catalog> m_root;
    QMap<int, const Catalog*> m_byIndex;
    QMap<qint64, const Catalog*> m_byStart;
};

// The reading area as the note panel sees it: MarkTestHost's memory and real pushes, a reader window's
// application settings (font, scroll bars), book "B" with id 42 read by user "N", a book-image folder, a pool of
// its own, and the store's chapter map kept as the highlight store keeps it (newest note last in its chapter).
class NoteListHost : public MarkTestHost
{
public:
    NoteListHost(const QString& folder, const QString& styleKey)
        : MarkTestHost(folder, styleKey)
        , window(folder, styleKey)
        , proxy(&window)
    {
        info.bookId = "42";
        info.bookTitle = "B";
        book = &info;
        nickName = QStringLiteral("N");
        imageFolder = folder + QStringLiteral("/btp");
        QDir().mkpath(imageFolder);
        threads.setMaxThreadCount(1);
        pool = &threads;
        window.scrollWidth = 7;
    }
    ~NoteListHost() override { threads.waitForDone(); }

    AppConfigProxy* appConfig() override { return &proxy; }

    // A note in memory (owned by it), filed under `chapter`.
    Stress* note(int chapter, qint64 start, const std::string& text, const std::string& comment = "", int32_t kind = 3,
                 const std::string& background = "1", int32_t uploaded = 0)
    {
        Stress* made = storedMark(text, start, kind);
        made->catalogId = chapter;
        made->commentcontent = comment;
        made->background = background;
        made->upload = uploaded;
        made->times = 1700000000000LL;
        chapters[chapter].append(made);
        return made;
    }

    // Takes a note out of the chapter map and frees it.
    void forget(qint64 start)
    {
        for (auto it = chapters.begin(); it != chapters.end(); ++it) {
            for (int i = it.value().size() - 1; i >= 0; --i) {
                if (!it.value().at(i).isNull() && it.value().at(i)->getStartNumber() == start) {
                    it.value().removeAt(i);
                }
            }
            if (it.value().isEmpty()) {
                chapters.erase(it);
                break;
            }
        }
        delete memory.take(start);
    }

    // Replaces the record at `start` by a copy with `text`, freeing the old one, as a pushed change may.
    Stress* replace(qint64 start, const std::string& text)
    {
        Stress* old = memory.value(start)->getStress();
        Stress* made = newMark(text, start);
        made->catalogId = old->catalogId;
        made->stressType = old->stressType;
        made->background = old->background;
        for (QPointer<Stress>& entry : chapters[old->catalogId]) {
            if (entry.data() == old) {
                entry = made;
            }
        }
        delete memory.take(start);
        memory.insert(start, new TextStress(made));
        return made;
    }

    // Occupies the pool's only thread until release(), so that a task started meanwhile waits.
    void holdPool()
    {
        threads.start([this] { m_gate.acquire(); });
    }
    void release() { m_gate.release(); }

    FakeReaderMainWindow window;
    AppConfigProxy proxy;
    BookInfo info;
    QThreadPool threads;
    QMap<int, QList<QPointer<Stress>>> chapters;

private:
    QSemaphore m_gate;
};

#endif // READCORE_TESTS_QTREADER_PAGE_UI_NOTELISTFIXTURES_H
