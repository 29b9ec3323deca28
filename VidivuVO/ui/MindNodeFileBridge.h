#ifndef READCORE_VIDIVUVO_UI_MINDNODEFILEBRIDGE_H
#define READCORE_VIDIVUVO_UI_MINDNODEFILEBRIDGE_H

#include <functional>

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include "mind/src/service/MindBridge.h"
#include "mind/src/service/MindFile.h"
#include "mind/src/service/MindNode.h"

class ConfigCoreService;
class FileEntity;
class MindReaderArea;
class ReaderMainWindow;
class SingleFileUpLoadService;
class QWidget;
class User;

// A shelf mind-map file (file type 4) as the editor's source. It opens the entity's ".mindz" (the storage folder
// + the entity's bookPath; the folder follows a move of the storage location) into a tree, every node editable; saving
// writes the ".mind" beside it and packs it into the ".mindz" (each through a temporary file), then registers a new map
// as a book and uploads it, or uploads a known map again, on the bridge's own pool.
//
// A ".mindz" that cannot be unpacked or read is reported (loadError(), naming the file) and never saved over:
// the damaged archive stays for recovery, and the ".mind" beside it is only replaced by a complete unpacking.
// A guest cannot save ("Register/Login"); a save asked for while one runs is dropped.
//
// Thread-safety: interface thread; the upload services' replies arrive there too. The saving flag is guarded by
// the bridge's mutex.
// Ownership: `entity` and `user` are borrowed and outlive the bridge (a registered entity replaces the given one
// and is the library's). The tree is the bridge's until a view shows it.
class MindNodeFileBridge : public QObject, public MindBridge
{
    Q_OBJECT
public:
    // Answers the "save?" question asked on closing with unsaved changes: QMessageBox::Yes, No, Cancel, or any
    // other value. The default shows a message box.
    using Question = std::function<int(const QString& title, const QString& text)>;
    // Registers a new map's entity as a book of `user` with the web service; calls `registered` with the new
    // entity, or `failed` with the reason, on the interface thread.
    // Without a registrar (the application's case) a new map is added by SingleFileUpLoadService::addBook, which
    // registers it through the library's add request and then uploads it.
    using BookRegistrar
        = std::function<void(FileEntity* entity, User* user, std::function<void(FileEntity*)> registered,
                             std::function<void(const QString&)> failed)>;

    // Opens the entity's map: without a ".mindz" (nor a ".mind") at once as a new root titled "Main Mind";
    // otherwise the archive is unpacked and read on the bridge's pool and loaded() follows on the interface
    // thread. A ".mind" newer than its ".mindz" (its packing failed) is read instead of the archive, and the map
    // then needs saving. A map beyond MindFile's limits is refused with a message that says so.
    MindNodeFileBridge(FileEntity* entity, User* user, const QString& storageFolder, QObject* parent = nullptr);
    ~MindNodeFileBridge() override;
    Q_DISABLE_COPY(MindNodeFileBridge)

    // What the reader makes for a shelf mind map: the bridge over the entity's file and an antialiased view in
    // editor mode over it. The bridge is a child of the view (it lives as long as the tab); *bridge receives it
    // when asked for, so that the reader can connect saveFinish and updateFileName.
    static MindReaderArea* createReaderArea(FileEntity* entity, User* user, const QString& storageFolder,
                                            ReaderMainWindow* mainWindow, ConfigCoreService* config,
                                            QWidget* parent = nullptr, MindNodeFileBridge** bridge = nullptr);

    // True from a change until a save that holds it has been uploaded; a change made while a save runs keeps it
    // true after that save.
    bool isNeedSave() override;
    void setNeedSave() override;
    // Starts a save and upload (see startSave); finish() after the upload, fail(reason) on any failure.
    bool save(FinishCall onFinish, FailCall onFail, QObject* receiver) override;
    // Marks the map changed; an edited root renames the map (updateFileName).
    bool updateMindNode(MindNode* node, const QString& plainText, QString* error) override;
    // Every node may change; the map is marked changed.
    bool modifyMindNode(MindNode* node, QString* error) override;
    void clickMindNode(MindNode* node) override;
    void entryMindNode(MindNode* node) override;
    MindNode* rootMindNode() override;
    QString userId() override;
    int bookId() override;
    // With unsaved changes of a logged-in user asks "save?": Yes saves and keeps the window open (the receiver
    // closes on finish()), No closes, Cancel keeps it open. Otherwise the window closes.
    void askSave(FinishCall onFinish, FailCall onFail, QObject* receiver, QCloseEvent* event) override;
    QString loadError() override;
    bool isLoading() override;
    void whenLoaded(FinishCall onLoaded, QObject* receiver) override;

    void setQuestion(Question question);
    void setBookRegistrar(BookRegistrar registrar);

    // The shelf item: the registered one once a new map was added.
    FileEntity* fileEntity() const { return m_fileEntity; }
    QString mindzPath() const { return m_mindzPath; }
    QString mindPath() const { return m_mindPath; }
    bool isSaving();

signals:
    void fail(QString message);
    void finish();
    // A new map was registered as `registered` (the library's entity); `given` is the entity the bridge had.
    void saveFinish(FileEntity* registered, FileEntity* given);
    // The root's text changed: the map's new name.
    void updateFileName(QString name, FileEntity* entity);
    // The map has been opened (or failed to open: loadError()).
    void loaded();

public slots:
    // A save request: refused for a map that could not be opened and for the guest. While a save runs no second
    // one starts; changes made since the running one began are written to the ".mind" alone.
    void startSave();
    // Writes both files and starts the add or upload; call through startSave, which guards it.
    void saveMindFile();
    void addMindFile(FileEntity* entity);
    void addBookFinish(FileEntity* registered, FileEntity* given);
    void fileUpLoadFail(FileEntity* entity, bool showMessage, QString message);
    void fileUpLoadSuccess(FileEntity* entity);
    void uploadFile(FileEntity* entity);
    void upLoadFail(FileEntity* entity, QString message);
    void uploadFileSuccess(FileEntity* entity);

private:
    // The map's ".mindz" and ".mind" paths below `storageFolder`.
    void setStorageFolder(const QString& storageFolder);
    void openMindFile();
    // On the interface thread, with what the pool read: builds the tree or reports why it could not.
    void finishOpening(bool read, const QJsonObject& object, QString error, int fault, bool newerMind);
    void makeNewRoot();
    void tie(FinishCall onFinish, FailCall onFail, QObject* receiver);
    void setSaving(bool saving);
    // A save asked for while one runs: changes made since that one began go to the ".mind" only.
    void keepChangesBesideRunningSave();
    void markChanged();
    // A save that wrote the map as it was after `changes` changes succeeded.
    void savedUpTo(quint64 changes);
    // The upload service of the running save; the bridge lets it go after its last report.
    void releaseUpload();

    User* const m_user;
    QString m_storageFolder;
    QThreadPool m_threadPool;
    FileEntity* m_fileEntity;
    QString m_mindzPath;
    QString m_folder;
    QString m_mindName;
    QString m_mindPath;
    QPointer<MindNode> m_root;
    bool m_needSave = false;
    // Changes reported so far, and how many of them the running save's files hold.
    quint64 m_changes = 0;
    quint64 m_savingChanges = 0;
    QMutex m_mutex;
    // Guarded by m_mutex.
    bool m_saving = false;
    MindFile m_mindFile;
    QString m_loadError;
    bool m_loading = false;
    Question m_question;
    BookRegistrar m_registrar;
    QPointer<SingleFileUpLoadService> m_upload;
    QMap<QObject*, QList<QMetaObject::Connection>> m_calls;
};

#endif // READCORE_VIDIVUVO_UI_MINDNODEFILEBRIDGE_H
