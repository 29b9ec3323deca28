#include "VidivuVO/ui/MindNodeFileBridge.h"

#include <utility>

#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPainter>
#include <QTemporaryDir>

#include "VidivuVO/service/SingleFileUpLoadService.h"
#include "mind/src/page/MindView.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/StorageLocationNotifier.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/src/page/service/MindReaderArea.h"

namespace {

int askByDefault(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    return box.exec();
}

// The storage folder and a path below it, joined by exactly one "/".
QString joinStorage(const QString& folder, const QString& relative)
{
    QString tail = relative;
    while (tail.startsWith(QLatin1Char('/'))) {
        tail.remove(0, 1);
    }
    return folder.endsWith(QLatin1Char('/')) ? folder + tail : folder + QLatin1Char('/') + tail;
}

// The ".mind" holds changes its archive lacks (packing it failed): it is dated after the archive, whatever the
// clock says (set back since the archive was packed) and however coarse the file system's times are, so that the
// next opening reads it instead of unpacking the archive over it.
void dateAfterArchive(const QString& mindPath, const QString& mindzPath)
{
    const QFileInfo archive(mindzPath);
    if (!archive.exists()) {
        return;
    }
    const QDateTime after = archive.lastModified().addSecs(2);
    QFile mind(mindPath);
    if (QFileInfo(mindPath).lastModified() < after && mind.open(QIODevice::ReadOnly)) {
        mind.setFileTime(after, QFileDevice::FileModificationTime);
    }
}

// Whether the ".mind" at `mindPath` holds exactly what the archive's member `mindName` unpacks to. Unpacks into a
// scratch folder inside `folder`, which goes afterwards.
bool sameAsArchive(const QString& mindzPath, const QString& mindName, const QString& mindPath, const QString& folder)
{
    QTemporaryDir scratch(QDir(folder).filePath(QStringLiteral(".mind-compare-XXXXXX")));
    if (!scratch.isValid() || !MindFile::extractMindFile(mindzPath, {mindName}, scratch.path())) {
        return false;
    }
    QFile unpacked(scratch.filePath(mindName));
    QFile mind(mindPath);
    return unpacked.open(QIODevice::ReadOnly) && mind.open(QIODevice::ReadOnly) && unpacked.size() == mind.size()
        && unpacked.readAll() == mind.readAll();
}

} // namespace

MindNodeFileBridge::MindNodeFileBridge(FileEntity* entity, User* user, const QString& storageFolder, QObject* parent)
    : QObject(parent)
    , m_user(user)
    , m_storageFolder(storageFolder)
    , m_fileEntity(entity)
    , m_root(new MindNode(-1))
    , m_mindFile(QString(), m_root.data())
    , m_question(askByDefault)
{
    setStorageFolder(storageFolder);
    // The shelf's files moved to another storage location: the map is saved there from now on.
    connect(StorageLocationNotifier::instance(), &StorageLocationNotifier::storageLocationChanged, this,
            [this](const QString& previous, const QString& location) {
                if (QDir::cleanPath(previous) == QDir::cleanPath(m_storageFolder)) {
                    setStorageFolder(location);
                }
            });
    openMindFile();
}

void MindNodeFileBridge::setStorageFolder(const QString& storageFolder)
{
    m_storageFolder = storageFolder;
    const QString filePath = joinStorage(storageFolder, m_fileEntity ? m_fileEntity->bookPath : QString());
    const int slash = filePath.lastIndexOf(QLatin1Char('/'));
    m_folder = slash >= 0 ? filePath.left(slash + 1) : QString();
    const QString fileName = filePath.mid(slash + 1);
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString baseName = dot >= 0 ? fileName.left(dot) : fileName;
    // A shelf item that is a ".mind" itself (added from disk) is the map's text, and its archive goes beside it;
    // otherwise the item is the archive and the text is unpacked beside it.
    const bool text = fileName.endsWith(QStringLiteral(".mind"), Qt::CaseInsensitive);
    m_mindName = text ? fileName : baseName + QStringLiteral(".mind");
    m_mindPath = m_folder + m_mindName;
    m_mindzPath = text ? m_folder + baseName + QStringLiteral(".mindz") : filePath;
    m_mindFile.mindPath = m_mindPath;
}

MindNodeFileBridge::~MindNodeFileBridge()
{
    // The upload steps finish before the service they report to goes.
    m_threadPool.waitForDone();
    if (m_upload) {
        m_upload->deleteLater();
    }
    MindNode::deleteTree(m_root.data());
}

MindReaderArea* MindNodeFileBridge::createReaderArea(FileEntity* entity, User* user, const QString& storageFolder,
                                                     ReaderMainWindow* mainWindow, ConfigCoreService* config,
                                                     QWidget* parent, MindNodeFileBridge** bridge)
{
    auto* made = new MindNodeFileBridge(entity, user, storageFolder);
    auto* area = new MindReaderArea(made, mainWindow, config, MindView::EditorMode, parent);
    // The view deletes its scene before its children, so the bridge outlives every item that reaches it.
    made->setParent(area);
    area->setRenderHint(QPainter::Antialiasing, true);
    if (bridge) {
        *bridge = made;
    }
    return area;
}

void MindNodeFileBridge::makeNewRoot()
{
    m_root->orientation = MindNode::Center;
    m_root->s = 4;
    m_root->parentId = -1;
    m_root->nodeId = 0;
    m_root->title = tr("Main Mind");
    m_root->expand = true;
    m_root->onlyRead = false;
}

void MindNodeFileBridge::openMindFile()
{
    if (!QFileInfo::exists(m_mindzPath) && !QFileInfo::exists(m_mindPath)) {
        makeNewRoot();
        return;
    }
    // Unpacking and parsing run on the pool; the tree's nodes are made here, on the interface thread. The pool is
    // waited for before the bridge goes, so the report below never outlives it.
    m_loading = true;
    const QString mindzPath = m_mindzPath;
    const QString mindPath = m_mindPath;
    const QString mindName = m_mindName;
    const QString folder = m_folder;
    m_threadPool.start([this, mindzPath, mindPath, mindName, folder] {
        const QFileInfo mind(mindPath);
        const QFileInfo archive(mindzPath);
        // A ".mind" written after its archive holds the newest map (packing it failed): it is not unpacked over.
        // One merely dated later (unpacked by older versions, or copied) holds what the archive holds.
        const bool newerMind = mind.exists()
            && (!archive.exists()
                || (mind.lastModified() > archive.lastModified()
                    && !sameAsArchive(mindzPath, mindName, mindPath, folder)));
        QJsonObject object;
        QString error;
        MindFile::ReadFault fault = MindFile::NoFault;
        // The ".mind" beside the archive is replaced only by a complete unpacking, and a damaged archive is never
        // written over: the user's map stays recoverable.
        const bool read = (newerMind || MindFile::extractMindFile(mindzPath, {mindName}, folder, &error, &fault))
            && MindFile::readMindJsonDocument(mindPath, &object, &error, &fault);
        QMetaObject::invokeMethod(
            this,
            [this, read, object, error, fault, newerMind] { finishOpening(read, object, error, fault, newerMind); },
            Qt::QueuedConnection);
    });
}

void MindNodeFileBridge::finishOpening(bool read, const QJsonObject& object, QString error, int fault, bool newerMind)
{
    if (read && !m_mindFile.jsonToMindNode(object, m_root.data(), &error)) {
        read = false;
        fault = m_mindFile.lastFault;
    }
    if (!read) {
        qDebug().noquote() << "MindNodeFileBridge open fail :" << error;
        if (fault == MindFile::TooLarge) {
            m_loadError = tr("The mind map file %1 is too large to open: a map may hold at most %2 nodes and %3 MB "
                             "of text. It is kept as it is and nothing is saved over it.")
                              .arg(m_mindzPath)
                              .arg(MindFile::kMaxNodes)
                              .arg(MindFile::kMaxUnpackedBytes / (1024 * 1024));
        } else {
            m_loadError = tr("The mind map file %1 cannot be opened: it is damaged or unreadable. It is kept as it "
                             "is and nothing is saved over it.")
                              .arg(m_mindzPath);
        }
        makeNewRoot();
    } else if (newerMind) {
        qDebug().noquote() << "MindNodeFileBridge open : the mind file is newer than its archive, filePath :"
                           << m_mindPath;
        // Its archive (and the cloud's copy) lag behind.
        markChanged();
    }
    m_loading = false;
    emit loaded();
}

bool MindNodeFileBridge::isLoading()
{
    return m_loading;
}

void MindNodeFileBridge::whenLoaded(FinishCall onLoaded, QObject* receiver)
{
    if (!m_loading || !receiver) {
        if (onLoaded) {
            onLoaded();
        }
        return;
    }
    connect(this, &MindNodeFileBridge::loaded, receiver, std::move(onLoaded));
}

bool MindNodeFileBridge::isNeedSave()
{
    return m_needSave;
}

void MindNodeFileBridge::setNeedSave()
{
    markChanged();
}

void MindNodeFileBridge::markChanged()
{
    m_needSave = true;
    ++m_changes;
}

void MindNodeFileBridge::savedUpTo(quint64 changes)
{
    // An edit made while the save ran is not in the files: the map still needs saving.
    m_needSave = m_changes != changes;
}

void MindNodeFileBridge::tie(FinishCall onFinish, FailCall onFail, QObject* receiver)
{
    if (!receiver) {
        return;
    }
    for (const QMetaObject::Connection& connection : m_calls.take(receiver)) {
        disconnect(connection);
    }
    QList<QMetaObject::Connection> calls;
    if (onFinish) {
        calls << connect(this, &MindNodeFileBridge::finish, receiver, std::move(onFinish));
    }
    if (onFail) {
        calls << connect(this, &MindNodeFileBridge::fail, receiver, std::move(onFail));
    }
    m_calls.insert(receiver, calls);
}

bool MindNodeFileBridge::save(FinishCall onFinish, FailCall onFail, QObject* receiver)
{
    tie(std::move(onFinish), std::move(onFail), receiver);
    startSave();
    return true;
}

bool MindNodeFileBridge::updateMindNode(MindNode* node, const QString& plainText, QString* error)
{
    Q_UNUSED(error)
    markChanged();
    // The root's text is the map's name; the title itself holds markup, so the text is compared.
    if (node && node == m_root && m_fileEntity && plainText != m_fileEntity->bookName) {
        emit updateFileName(plainText, m_fileEntity);
    }
    return true;
}

bool MindNodeFileBridge::modifyMindNode(MindNode* node, QString* error)
{
    Q_UNUSED(node)
    Q_UNUSED(error)
    markChanged();
    return true;
}

void MindNodeFileBridge::clickMindNode(MindNode* node)
{
    Q_UNUSED(node)
}

void MindNodeFileBridge::entryMindNode(MindNode* node)
{
    Q_UNUSED(node)
}

MindNode* MindNodeFileBridge::rootMindNode()
{
    return m_root.data();
}

QString MindNodeFileBridge::userId()
{
    return m_user ? m_user->userId : QString();
}

int MindNodeFileBridge::bookId()
{
    return m_fileEntity ? static_cast<int>(m_fileEntity->bookId) : 0;
}

QString MindNodeFileBridge::loadError()
{
    return m_loadError;
}

void MindNodeFileBridge::setQuestion(Question question)
{
    m_question = question ? std::move(question) : Question(askByDefault);
}

void MindNodeFileBridge::setBookRegistrar(BookRegistrar registrar)
{
    m_registrar = std::move(registrar);
}

bool MindNodeFileBridge::isSaving()
{
    QMutexLocker lock(&m_mutex);
    return m_saving;
}

void MindNodeFileBridge::setSaving(bool saving)
{
    QMutexLocker lock(&m_mutex);
    m_saving = saving;
}

void MindNodeFileBridge::askSave(FinishCall onFinish, FailCall onFail, QObject* receiver, QCloseEvent* event)
{
    tie(std::move(onFinish), std::move(onFail), receiver);
    if (!event) {
        return;
    }
    const bool guest = !m_user || m_user->userId == User::NoneLoginUserId;
    if (guest || !m_needSave) {
        event->accept();
        return;
    }
    switch (m_question(tr("Hint"), QStringLiteral("save?"))) {
    case QMessageBox::Yes:
        // Through the save request, so a save already under way is not started twice; the receiver closes on
        // finish().
        startSave();
        event->ignore();
        break;
    case QMessageBox::No:
        event->accept();
        break;
    case QMessageBox::Cancel:
        event->ignore();
        break;
    default:
        break;
    }
}

void MindNodeFileBridge::startSave()
{
    if (m_loading) {
        // Nothing of the map has been shown, nor changed, yet.
        qDebug() << "mind file still opening";
        return;
    }
    if (!m_loadError.isEmpty()) {
        emit fail(m_loadError);
        return;
    }
    if (!m_user || m_user->userId == User::NoneLoginUserId) {
        emit fail(tr("Register/Login"));
        return;
    }
    qDebug() << "start save ......";
    bool running = false;
    {
        QMutexLocker lock(&m_mutex);
        running = m_saving;
        m_saving = true;
    }
    if (running) {
        qDebug() << "saveing";
        keepChangesBesideRunningSave();
        return;
    }
    qDebug() << "start saveing";
    saveMindFile();
}

void MindNodeFileBridge::keepChangesBesideRunningSave()
{
    if (m_changes == m_savingChanges || !m_root) {
        return;
    }
    // The archive of the running save is going up and is left alone. What changed since that save began is written
    // to the ".mind" (dated after its archive), which the next opening then reads instead of the archive: closing
    // the map now loses nothing.
    QString error;
    m_mindFile.root = m_root.data();
    if (!m_mindFile.saveMindJsonFile(&error)) {
        emit fail(error);
        return;
    }
    dateAfterArchive(m_mindPath, m_mindzPath);
}

void MindNodeFileBridge::saveMindFile()
{
    if (!m_fileEntity || !m_root) {
        setSaving(false);
        emit fail(QStringLiteral("data is null"));
        return;
    }
    QString error;
    // What the files will hold: the changes made up to now.
    m_savingChanges = m_changes;
    m_mindFile.root = m_root.data();
    QDir().mkpath(m_folder);
    if (!m_mindFile.saveMindJsonFile(&error)) {
        setSaving(false);
        emit fail(error);
        return;
    }
    if (!MindFile::compressMindFile(m_mindPath, m_mindzPath, &error)) {
        dateAfterArchive(m_mindPath, m_mindzPath);
        setSaving(false);
        emit fail(error);
        return;
    }
    // The entity's bookPath already names the archive, relative to the storage folder, as the library keeps it.
    if (m_fileEntity->idState == 0) {
        qDebug() << "start addMindFile";
        addMindFile(m_fileEntity);
    } else {
        qDebug() << "uploadFile";
        uploadFile(m_fileEntity);
    }
}

void MindNodeFileBridge::addMindFile(FileEntity* entity)
{
    if (!m_registrar) {
        // The library's own road: the one-entity add request puts the map in the library, then its file goes up
        // without the storage and existence checks.
        auto* upload = new SingleFileUpLoadService(entity, m_user, &m_threadPool);
        m_upload = upload;
        connect(upload, qOverload<FileEntity*, FileEntity*>(&SingleFileUpLoadService::addBookFinish), this,
                &MindNodeFileBridge::addBookFinish);
        connect(upload, &SingleFileUpLoadService::fail, this, &MindNodeFileBridge::fileUpLoadFail);
        connect(upload, &SingleFileUpLoadService::success, this, &MindNodeFileBridge::fileUpLoadSuccess);
        upload->addBook(false, false);
        return;
    }
    QPointer<MindNodeFileBridge> self(this);
    m_registrar(
        entity, m_user,
        [self, entity](FileEntity* registered) {
            if (!self) {
                return;
            }
            self->addBookFinish(registered, entity);
            // A new map's file is not in the cloud yet: it goes up without the storage and existence checks.
            auto* upload = new SingleFileUpLoadService(registered, self->m_user, &self->m_threadPool);
            self->m_upload = upload;
            connect(upload, &SingleFileUpLoadService::fail, self.data(), &MindNodeFileBridge::fileUpLoadFail);
            connect(upload, &SingleFileUpLoadService::success, self.data(), &MindNodeFileBridge::fileUpLoadSuccess);
            upload->upLoadFile(false);
        },
        [self, entity](const QString& message) {
            if (self) {
                self->fileUpLoadFail(entity, true, message);
            }
        });
}

void MindNodeFileBridge::uploadFile(FileEntity* entity)
{
    auto* upload = new SingleFileUpLoadService(entity, m_user, &m_threadPool);
    m_upload = upload;
    connect(upload, &SingleFileUpLoadService::success, this, &MindNodeFileBridge::uploadFileSuccess);
    connect(upload, &SingleFileUpLoadService::fail, this,
            [this](FileEntity* failed, bool showMessage, QString message) {
                if (!showMessage) {
                    // The service deletes itself after such a failure.
                    m_upload = nullptr;
                }
                upLoadFail(failed, message);
            });
    upload->reUpLoadFile();
}

void MindNodeFileBridge::releaseUpload()
{
    if (m_upload) {
        m_upload->deleteLater();
        m_upload = nullptr;
    }
}

void MindNodeFileBridge::addBookFinish(FileEntity* registered, FileEntity* given)
{
    emit saveFinish(registered, given);
    m_fileEntity = registered;
}

void MindNodeFileBridge::fileUpLoadSuccess(FileEntity* entity)
{
    Q_UNUSED(entity)
    qDebug() << "addMindFinish";
    releaseUpload();
    setSaving(false);
    savedUpTo(m_savingChanges);
    emit finish();
    qDebug() << "addMindFinish over";
}

void MindNodeFileBridge::fileUpLoadFail(FileEntity* entity, bool showMessage, QString message)
{
    Q_UNUSED(entity)
    qDebug() << "start addMindFile fail !!";
    QString text;
    if (showMessage) {
        qDebug().noquote() << "start addMindFile fail : " << message;
        text = message;
        releaseUpload();
    } else {
        // The service deletes itself after reporting that the cloud space is too small.
        m_upload = nullptr;
        text = tr("There is not enough storage space, please upgrade members or invite friends to sign up for space .");
    }
    setSaving(false);
    emit fail(text);
}

void MindNodeFileBridge::upLoadFail(FileEntity* entity, QString message)
{
    Q_UNUSED(entity)
    qDebug().noquote() << "upLoadFail : " << message;
    releaseUpload();
    setSaving(false);
    emit fail(message);
}

void MindNodeFileBridge::uploadFileSuccess(FileEntity* entity)
{
    Q_UNUSED(entity)
    qDebug() << "uploadFileSuccess";
    releaseUpload();
    setSaving(false);
    savedUpTo(m_savingChanges);
    emit finish();
    qDebug() << "uploadFileSuccess over";
}
