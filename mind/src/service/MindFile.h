#ifndef READCORE_MIND_SRC_SERVICE_MINDFILE_H
#define READCORE_MIND_SRC_SERVICE_MINDFILE_H

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

class MindNode;

// Reads and writes one mind map: the ".mind" file (the node tree as one JSON document whose top-level object is
// the root) and the ".mindz" archive (a ZIP that holds the ".mind" file under its bare name).
//
// Files on disk are never left half written: a ".mind" is written through a temporary file that replaces the old
// one only when complete, and a ".mindz" is built under a temporary name beside it and renamed over the old one;
// a failure leaves the old file as it was. Reading refuses a file that is missing, unreadable, not a JSON object
// or nested deeper than kMaxDepth levels, and leaves the root as it was.
//
// Thread-safety: none; one holder per open map, used on one thread.
// Ownership: `root` is borrowed and must outlive the holder; the nodes that reading creates below the root are
// not owned by the holder either (the layout service or whoever reads them deletes them).
class MindFile
{
public:
    // The deepest tree (in node levels, the root counting as 1) that is read or written. The toolkit's JSON
    // reader refuses documents nested deeper than about 512 node levels, so a deeper tree could be written but
    // never read back.
    static constexpr int kMaxDepth = 500;
    // The most nodes a map may hold, and the largest ".mind" text read or unpacked from a ".mindz": beyond them a
    // map is refused as too large (a bigger one would take the editor minutes and gigabytes to open).
    static constexpr int kMaxNodes = 20000;
    static constexpr qint64 kMaxUnpackedBytes = 64 * 1024 * 1024;

    // Positions read lie within +-kMaxCoordinate pixels and sizes within 0..kMaxCoordinate; beyond is pulled back.
    static constexpr int kMaxCoordinate = 1 << 24;

    // Why reading or unpacking failed.
    enum ReadFault { NoFault = 0, Unreadable, TooLarge };

    // `root` may be null until reading or writing; both then fail.
    MindFile(const QString& mindPath, MindNode* root);

    // Reads `mindPath` into `root` and enters every node that has a child list in `nodeMap`. Ids are 64-bit (up to
    // 2^53); a node whose id is missing, negative, larger or already held by an earlier node gets a new one (above
    // the largest id read), its children's parent ids following, and the log says how many were renumbered. On
    // failure returns false, leaves `root` as it was and sets *error (when given) to a text that names the fault
    // and the path.
    bool readMindJsonFile(QString* error = nullptr);

    // Reads and parses `path` as a map's document without building nodes (any thread): refuses a file that is
    // missing, unreadable, larger than kMaxUnpackedBytes, not a JSON object, deeper than kMaxDepth levels or with
    // more than kMaxNodes nodes, with *error and *fault (when given) set.
    static bool readMindJsonDocument(const QString& path, QJsonObject* object, QString* error = nullptr,
                                     ReadFault* fault = nullptr);

    // Writes the tree under `root` to `mindPath` as indented JSON. The old file stays until the new one is
    // complete. On failure returns false with *error set: "data is null", "mind save file open fail, filePath : "
    // + path, or the text of the failed write or check (a tree with more than kMaxNodes nodes is refused too).
    bool saveMindJsonFile(QString* error = nullptr);

    // Fills `node` (already constructed) from `object` and builds its subtree, every id unique as for
    // readMindJsonFile; nodes with a child list are entered in `nodeMap`. Refuses, without touching `node`, a tree
    // deeper than kMaxDepth levels or with more than kMaxNodes nodes (false and *error set).
    bool jsonToMindNode(const QJsonObject& object, MindNode* node, QString* error = nullptr);

    // The node and its subtree as a JSON object; keys at their defaults are left out. Levels below kMaxDepth
    // are not written (saveMindJsonFile refuses such a tree before).
    static QJsonObject mindNodeToJson(const MindNode* node);

    // Packs the ".mind" file into a new archive at `mindzPath` with the one member named by the ".mind" file's
    // name; missing folders of `mindzPath` are made. The archive is built under a temporary name and replaces the
    // old one only when complete. On failure returns false, keeps the old archive and sets *error to
    // " Compress mind fail !!".
    static bool compressMindFile(const QString& mindPath, const QString& mindzPath, QString* error = nullptr);

    // Unpacks the named members (bare file names) of `mindzPath` into `folder`, each written 0644 whatever mode
    // the archive recorded and dated as the archive itself (modification time). They are unpacked into a
    // temporary folder inside `folder` first and moved into place only when every one of them was read whole, so a
    // corrupt or truncated archive, one that lacks a member or one whose member unpacks to more than
    // kMaxUnpackedBytes (fault TooLarge) leaves `folder` unchanged and nothing else on disk. False on any failure,
    // with *error and *fault set. Any thread.
    static bool extractMindFile(const QString& mindzPath, const QStringList& memberNames, const QString& folder,
                                QString* error = nullptr, ReadFault* fault = nullptr);

    // Not owned.
    MindNode* root;
    // Node id -> node, for every node read with a child list (also an empty one). Filled by reading, never
    // cleared by it.
    QMap<qint64, MindNode*> nodeMap;
    QString mindPath;
    // Why the last readMindJsonFile or jsonToMindNode failed.
    ReadFault lastFault = NoFault;
    // How many ids the last readMindJsonFile or jsonToMindNode that succeeded gave anew.
    int renumberedIds = 0;
};

#endif // READCORE_MIND_SRC_SERVICE_MINDFILE_H
