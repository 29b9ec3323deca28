#ifndef READCORE_MIND_SRC_SERVICE_MINDBRIDGE_H
#define READCORE_MIND_SRC_SERVICE_MINDBRIDGE_H

#include <functional>

#include <QMetaType>
#include <QString>

class MindNode;
class QCloseEvent;
class QObject;

// The source of one shown mind map, as the editor sees it: it hands over the tree's root, says whether a node may
// change and whether something waits to be saved, saves, and answers presses on nodes. A shelf mind-map file and
// a book's contents or notes are such sources.
//
// Every implementation is a QObject with the signals fail(QString) and finish(); save() and askSave() tie them to
// the receiver given there.
// Thread-safety: interface thread only.
// Ownership: the tree under rootMindNode() is the bridge's until a view shows it; from then on the view's layout
// owns it (and deletes it with the view). A bridge must outlive every view that shows it. Nodes passed in are
// borrowed for the call.
class MindBridge
{
public:
    using FinishCall = std::function<void()>;
    using FailCall = std::function<void(const QString& message)>;

    virtual ~MindBridge() = default;

    // Something changed since the last successful save.
    virtual bool isNeedSave() = 0;
    // Marks the map as changed.
    virtual void setNeedSave() = 0;
    // Saves the map. `onFinish` runs once the save has succeeded, `onFail` with the reason of a failure; both run on
    // the interface thread and only while `receiver` lives. A receiver given again replaces its earlier calls.
    // Returns false when the save failed at once.
    virtual bool save(FinishCall onFinish, FailCall onFail, QObject* receiver) = 0;
    // The text of `node` was edited; `plainText` is its text without markup. False (with *error set when given)
    // when the change could not be kept.
    virtual bool updateMindNode(MindNode* node, const QString& plainText, QString* error) = 0;
    // Whether `node` may be changed; the bridge notes the coming change.
    virtual bool modifyMindNode(MindNode* node, QString* error) = 0;
    // A press on `node`.
    virtual void clickMindNode(MindNode* node) = 0;
    // Opens the place that `node` stands for.
    virtual void entryMindNode(MindNode* node) = 0;
    // Never null.
    virtual MindNode* rootMindNode() = 0;
    // The user whose map this is; empty for a book's maps.
    virtual QString userId() = 0;
    // The shelf item's id; 0 for a book's maps.
    virtual int bookId() = 0;
    // The window showing the map is about to close with `event`: the bridge may ask to save first, and accepts or
    // ignores the event. `onFinish` and `onFail` as for save().
    virtual void askSave(FinishCall onFinish, FailCall onFail, QObject* receiver, QCloseEvent* event) = 0;
    // Why the map could not be opened (naming the file), or empty when it opened. A map that failed to open is
    // never saved over its file.
    virtual QString loadError() { return QString(); }
    // True while the map is still being opened (off the interface thread); rootMindNode() is not complete then.
    virtual bool isLoading() { return false; }
    // Runs `onLoaded` on the interface thread once the map is open (at once when it is), only while `receiver`
    // lives.
    virtual void whenLoaded(FinishCall onLoaded, QObject* receiver)
    {
        Q_UNUSED(receiver)
        onLoaded();
    }
};

// Bridges travel in signals (the panels' showMind).
Q_DECLARE_METATYPE(MindBridge*)

#endif // READCORE_MIND_SRC_SERVICE_MINDBRIDGE_H
