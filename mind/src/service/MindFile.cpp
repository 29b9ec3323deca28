/*
 * Reads and writes one mind map as a JSON document of nested node objects with short keys ("nd"
 * id, "t" title, "c" children, "l" line style, "n" text style), and packs it into or unpacks it
 * from a zip archive. Reading checks size, JSON shape, depth and node count before any node is
 * made, then fills the tree under root recursively and renumbers missing or repeated ids, entering
 * nodes in nodeMap. Saving checks the tree for repeats, depth and count first, then writes through
 * a QSaveFile, so a failed write leaves the old file. Archive work stages its output beside the
 * destination and renames it into place; the readers name the kind of failure in a ReadFault.
 */
#include "mind/src/service/MindFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <vector>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QVariant>
#include <quazip5/JlCompress.h>
#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include <quazip5/quazipfileinfo.h>
#include <quazip5/unzip.h>

#include "mind/src/service/LineStyle.h"
#include "mind/src/service/MindNode.h"
#include "mind/src/service/NodeStyle.h"

namespace {

// A null `error` means the caller does not want the text.
void setError(QString* error, const QString& text)
{
    if (error) {
        *error = text;
    }
}

// Only values that differ from LineStyle's defaults (empty colour, width 0, type 1, s 1) are
// written, so a default style, like a null one, becomes {}; lineStyleFromJson reads {} back as the
// defaults.
QJsonObject lineStyleToJson(const LineStyle* style)
{
    QJsonObject object;
    if (!style) {
        return object;
    }
    if (!style->color.isEmpty()) {
        object.insert(QStringLiteral("c"), style->color);
    }
    if (style->width > 0) {
        object.insert(QStringLiteral("tn"), style->width);
    }
    if (style->type != 1) {
        object.insert(QStringLiteral("type"), style->type);
    }
    if (style->s != 1) {
        object.insert(QStringLiteral("s"), style->s);
    }
    return object;
}

// `style` must not be null; nodeToJson calls this only for a style that is not default. Like the
// line style, default values (font size 16, empty texts, false flags) are left out.
QJsonObject nodeStyleToJson(const NodeStyle* style)
{
    QJsonObject object;
    if (style->fontSize != 16) {
        object.insert(QStringLiteral("fontSize"), style->fontSize);
    }
    if (!style->color.isEmpty()) {
        object.insert(QStringLiteral("c"), style->color);
    }
    if (!style->background.isEmpty()) {
        object.insert(QStringLiteral("background"), style->background);
    }
    if (!style->typeface.isEmpty()) {
        object.insert(QStringLiteral("typeface"), style->typeface);
    }
    if (style->bold) {
        object.insert(QStringLiteral("bold"), true);
    }
    if (style->italic) {
        object.insert(QStringLiteral("italic"), true);
    }
    if (style->underline) {
        object.insert(QStringLiteral("underline"), true);
    }
    if (style->strikeOut) {
        object.insert(QStringLiteral("strikeOut"), true);
    }
    return object;
}

// `level` is the node's depth, the root being 1; the recursion stops at MindFile::kMaxDepth.
QJsonObject nodeToJson(const MindNode* node, int level)
{
    QJsonObject object;
    // The id goes out as a JSON number; toNodeId accepts ids up to 2^53 on reading, the range a
    // double holds exactly.
    object.insert(QStringLiteral("nd"), QJsonValue(node->nodeId));
    object.insert(QStringLiteral("t"), node->title);
    if (node->type != 1) {
        object.insert(QStringLiteral("type"), node->type);
    }
    // A negative number is not written at all.
    if (node->number >= 0) {
        object.insert(QStringLiteral("number"), QJsonValue(node->number));
    }
    if (!node->content.isEmpty()) {
        object.insert(QStringLiteral("content"), node->content);
    }
    if (!node->note.isEmpty()) {
        object.insert(QStringLiteral("note"), node->note);
    }
    // The geometry is always written, so fillMindNode's test for "x" finds it on reading back.
    object.insert(QStringLiteral("x"), node->rect.x());
    object.insert(QStringLiteral("y"), node->rect.y());
    object.insert(QStringLiteral("w"), node->rect.width());
    object.insert(QStringLiteral("h"), node->rect.height());
    if (node->orientation != MindNode::Right) {
        object.insert(QStringLiteral("o"), node->orientation);
    }
    if (node->s != 2) {
        object.insert(QStringLiteral("s"), node->s);
    }
    if (!node->expand) {
        object.insert(QStringLiteral("expand"), false);
    }
    if (node->onlyRead) {
        object.insert(QStringLiteral("onlyRead"), true);
    }
    // "l" is always present, even as {}.
    object.insert(QStringLiteral("l"), lineStyleToJson(node->lineStyle));
    if (node->nodeStyle && !node->nodeStyle->isDefault()) {
        object.insert(QStringLiteral("n"), nodeStyleToJson(node->nodeStyle));
    }
    // An empty child list is written as [] at any depth, a non-empty one only above kMaxDepth;
    // saveMindJsonFile runs checkTree first, which refuses a tree with a real child below that
    // level. A null child list writes no "c", and null entries are skipped.
    if (node->children && (node->children->isEmpty() || level < MindFile::kMaxDepth)) {
        QJsonArray children;
        for (const MindNode* child : *node->children) {
            if (child) {
                children.append(nodeToJson(child, level + 1));
            }
        }
        object.insert(QStringLiteral("c"), children);
    }
    return object;
}

QString tooManyNodes()
{
    // Shared by the tree check, the document check and jsonToMindNode so that all report the same
    // text.
    return QStringLiteral("mind tree holds more than %1 nodes").arg(MindFile::kMaxNodes);
}

// Walks the tree without recursion: false when a node shows up twice (a cycle or a shared subtree, which the
// writer would follow for ever or write twice) or the tree is deeper than MindFile::kMaxDepth levels.
bool checkTree(const MindNode* root, QString* error)
{
    struct Frame
    {
        const MindNode* node;
        int level;
    };
    QSet<const MindNode*> seen;
    // The root stands at level 1.
    std::vector<Frame> stack {{root, 1}};
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        // Tested when a node is popped, so a node reached through two parents, or through itself,
        // is caught the second time.
        if (seen.contains(frame.node)) {
            setError(error, QStringLiteral("mind tree holds node %1 twice").arg(frame.node->nodeId));
            return false;
        }
        seen.insert(frame.node);
        // The walk stops as soon as the kMaxNodes + 1st distinct node is seen.
        if (seen.size() > MindFile::kMaxNodes) {
            setError(error, tooManyNodes());
            return false;
        }
        if (!frame.node->children) {
            continue;
        }
        for (const MindNode* child : *frame.node->children) {
            if (!child) {
                continue;
            }
            // Tested per non-null child: a node at level kMaxDepth may still hold an empty list or
            // only nulls, but any real child would stand one level too deep.
            if (frame.level >= MindFile::kMaxDepth) {
                setError(error, QStringLiteral("mind tree is deeper than %1 levels").arg(MindFile::kMaxDepth));
                return false;
            }
            stack.push_back({child, frame.level + 1});
        }
    }
    return true;
}

// Walks the document's tree without recursion, counting its nodes up to one past MindFile::kMaxNodes. False
// when a node lies deeper than MindFile::kMaxDepth levels.
bool jsonShape(const QJsonObject& root, int* nodes)
{
    // One child array under way and the index of its next element.
    struct Level
    {
        QJsonArray children;
        int next;
    };
    *nodes = 1;
    std::vector<Level> stack;
    const QJsonValue rootChildren = root.value(QStringLiteral("c"));
    // Empty arrays are never pushed, so every array on the stack holds at least one node at its
    // level, and the depth test below means a node really lies there.
    if (rootChildren.isArray() && !rootChildren.toArray().isEmpty()) {
        stack.push_back({rootChildren.toArray(), 0});
    }
    // Counting stops at kMaxNodes + 1; the callers compare against kMaxNodes.
    while (!stack.empty() && *nodes <= MindFile::kMaxNodes) {
        // The nodes of the top array stand at level stack.size() + 1.
        if (static_cast<int>(stack.size()) + 1 > MindFile::kMaxDepth) {
            return false;
        }
        Level& top = stack.back();
        if (top.next >= top.children.size()) {
            stack.pop_back();
            continue;
        }
        ++*nodes;
        // An element that is not an object reads as an empty one and counts as a node without
        // children, as fillMindNode makes a default child for it.
        const QJsonValue grandChildren = top.children.at(top.next++).toObject().value(QStringLiteral("c"));
        if (grandChildren.isArray() && !grandChildren.toArray().isEmpty()) {
            stack.push_back({grandChildren.toArray(), 0});
        }
    }
    return true;
}

LineStyle* lineStyleFromJson(const QJsonObject& object)
{
    // The caller owns the new style; keys that are missing keep the constructor's defaults.
    auto* style = new LineStyle;
    if (object.contains(QStringLiteral("c"))) {
        style->color = object.value(QStringLiteral("c")).toString();
    }
    if (object.contains(QStringLiteral("tn"))) {
        style->width = object.value(QStringLiteral("tn")).toInt();
    }
    if (object.contains(QStringLiteral("type"))) {
        style->type = object.value(QStringLiteral("type")).toInt();
    }
    if (object.contains(QStringLiteral("s"))) {
        style->s = object.value(QStringLiteral("s")).toInt();
    }
    return style;
}

NodeStyle* nodeStyleFromJson(const QJsonObject& object)
{
    // Keys that are missing keep the fields a new NodeStyle starts with.
    auto* style = new NodeStyle;
    if (object.contains(QStringLiteral("fontSize"))) {
        style->fontSize = object.value(QStringLiteral("fontSize")).toInt();
    }
    if (object.contains(QStringLiteral("c"))) {
        style->color = object.value(QStringLiteral("c")).toString();
    }
    if (object.contains(QStringLiteral("background"))) {
        style->background = object.value(QStringLiteral("background")).toString();
    }
    if (object.contains(QStringLiteral("typeface"))) {
        style->typeface = object.value(QStringLiteral("typeface")).toString();
    }
    if (object.contains(QStringLiteral("bold"))) {
        style->bold = object.value(QStringLiteral("bold")).toBool();
    }
    if (object.contains(QStringLiteral("italic"))) {
        style->italic = object.value(QStringLiteral("italic")).toBool();
    }
    if (object.contains(QStringLiteral("underline"))) {
        style->underline = object.value(QStringLiteral("underline")).toBool();
    }
    if (object.contains(QStringLiteral("strikeOut"))) {
        style->strikeOut = object.value(QStringLiteral("strikeOut")).toBool();
    }
    return style;
}

// A JSON number as a 64-bit integer: whole numbers as they are, fractions truncated, anything out of range or
// not a number 0.
qint64 toInt64(const QJsonValue& value)
{
    const QVariant variant = value.toVariant();
    // A value that already reads as a 64-bit integer is returned as it is.
    if (variant.type() == QVariant::LongLong) {
        return variant.toLongLong();
    }
    // A value that is not a number reads as 0.0 here. Example: 1e19 gives 0, and -3.7 gives -3, as
    // the cast truncates toward zero.
    const double number = value.toDouble();
    // 2^63: converting anything at or beyond it (or NaN) to an integer is undefined.
    if (!(std::fabs(number) < 9223372036854775808.0)) {
        return 0;
    }
    return static_cast<qint64>(number);
}

// A node id as a 64-bit integer; -10 (not assigned) when the value is missing, not a whole number or out of range.
// Ids run up to 2^53 (what a double holds exactly), so that the next ids handed out above the largest one read never
// overflow.
qint64 toNodeId(const QJsonValue& value)
{
    constexpr qint64 kUnassigned = -10;
    constexpr qint64 kLargestId = qint64(1) << 53;
    const QVariant variant = value.toVariant();
    // Negative integers pass through as they are; renumberTree treats every negative id as
    // missing.
    if (variant.type() == QVariant::LongLong) {
        const qint64 id = variant.toLongLong();
        return id <= kLargestId ? id : kUnassigned;
    }
    if (!value.isDouble()) {
        return kUnassigned;
    }
    const double number = value.toDouble();
    // Example: 42.0 gives 42, while 42.5, 1e20 and NaN (which fails the comparison) give -10.
    if (!(std::fabs(number) <= double(kLargestId)) || std::trunc(number) != number) {
        return kUnassigned;
    }
    return static_cast<qint64>(number);
}

// Gives every node below and including `top` an id of its own: a negative id (missing in the file) or one that an
// earlier node (in depth-first order) already holds gets the next id above the largest one read. Children's parent
// ids follow their parent. Enters every node that has a child list in `nodeMap`. Returns how many ids changed.
int renumberTree(MindNode* top, QMap<qint64, MindNode*>& nodeMap)
{
    // Starting at -1 lets a tree whose ids are all negative be numbered from 0.
    qint64 largest = -1;
    std::vector<MindNode*> stack {top};
    while (!stack.empty()) {
        MindNode* node = stack.back();
        stack.pop_back();
        largest = std::max(largest, node->nodeId);
        if (node->children) {
            // The first pass only seeks the maximum, so its order does not matter.
            stack.insert(stack.end(), node->children->begin(), node->children->end());
        }
    }
    int renumbered = 0;
    QSet<qint64> taken;
    stack.assign(1, top);
    while (!stack.empty()) {
        MindNode* node = stack.back();
        stack.pop_back();
        // Example: ids 5, -10, 5 in depth-first order give largest 5; the first 5 stays, -10
        // becomes 6 and the second 5 becomes 7.
        if (node->nodeId < 0 || taken.contains(node->nodeId)) {
            node->nodeId = ++largest;
            ++renumbered;
        }
        taken.insert(node->nodeId);
        if (!node->children) {
            continue;
        }
        // Only nodes with a child list (even an empty one) are entered, under their final ids;
        // entries already in `nodeMap` stay.
        nodeMap.insert(node->nodeId, node);
        // Pushed in reverse so that the first of repeated ids keeps it.
        for (int i = node->children->size() - 1; i >= 0; --i) {
            MindNode* child = node->children->at(i);
            // The parent's id is final here, as it was renumbered before its children were pushed.
            child->parentId = node->nodeId;
            stack.push_back(child);
        }
    }
    return renumbered;
}

// Recursion depth is bounded: callers check the document with jsonDepthWithinBound first.
void fillMindNode(const QJsonObject& object, MindNode* node)
{
    // A missing "nd" reads as -10, which renumberTree replaces.
    node->nodeId = toNodeId(object.value(QStringLiteral("nd")));
    node->title = object.value(QStringLiteral("t")).toString();
    if (object.contains(QStringLiteral("type"))) {
        node->type = object.value(QStringLiteral("type")).toInt();
    }
    if (object.contains(QStringLiteral("number"))) {
        node->number = toInt64(object.value(QStringLiteral("number")));
    }
    if (object.contains(QStringLiteral("content"))) {
        node->content = object.value(QStringLiteral("content")).toString();
    }
    if (object.contains(QStringLiteral("note"))) {
        node->note = object.value(QStringLiteral("note")).toString();
    }
    // Geometry is read only when "x" is present; a "y", "w" or "h" missing then reads as 0.
    if (object.contains(QStringLiteral("x"))) {
        // Whole numbers only: a fraction or a non-number reads as 0. Absurd values are pulled back within
        // kMaxCoordinate, so that the editor's integer arithmetic on them cannot overflow.
        const auto coordinate = [&object](const char* key, int low) {
            return qBound(low, object.value(QLatin1String(key)).toInt(), MindFile::kMaxCoordinate);
        };
        // Width and height are bounded below by 0, so a negative size reads as 0.
        node->rect = QRectF(coordinate("x", -MindFile::kMaxCoordinate), coordinate("y", -MindFile::kMaxCoordinate),
                            coordinate("w", 0), coordinate("h", 0));
    }
    if (object.contains(QStringLiteral("o"))) {
        node->orientation = object.value(QStringLiteral("o")).toInt();
    }
    if (object.contains(QStringLiteral("s"))) {
        node->s = object.value(QStringLiteral("s")).toInt();
    }
    if (object.contains(QStringLiteral("expand"))) {
        node->expand = object.value(QStringLiteral("expand")).toBool();
    }
    if (object.contains(QStringLiteral("onlyRead"))) {
        node->onlyRead = object.value(QStringLiteral("onlyRead")).toBool();
    }
    const QJsonValue line = object.value(QStringLiteral("l"));
    // A "l" that is not an object leaves the node's line style as it was; the same holds for "n"
    // below.
    if (line.isObject()) {
        delete node->lineStyle;
        node->lineStyle = lineStyleFromJson(line.toObject());
    }
    const QJsonValue text = object.value(QStringLiteral("n"));
    if (text.isObject()) {
        delete node->nodeStyle;
        node->nodeStyle = nodeStyleFromJson(text.toObject());
    }
    const QJsonValue children = object.value(QStringLiteral("c"));
    // Each element becomes a new child; the parent id given now is the one read from the file, and
    // renumberTree sets the final one.
    if (children.isArray()) {
        delete node->children;
        node->children = new QList<MindNode*>;
        const QJsonArray array = children.toArray();
        for (const QJsonValue& element : array) {
            auto* child = new MindNode(node->nodeId);
            fillMindNode(element.toObject(), child);
            node->children->append(child);
        }
    }
}

// A name of one file in one folder: no separator, not "." or "..".
bool isBareFileName(const QString& name)
{
    // extractMindFile uses this to keep every unpacked member inside its folder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// A name beside `path` that no file has yet.
QString temporarySibling(const QString& path)
{
    QString candidate;
    do {
        // Eight hex digits of a random number, as in "map.mindz.3fa01c2e.part"; drawn again while
        // such a file exists.
        candidate
            = path + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    } while (QFileInfo::exists(candidate));
    return candidate;
}

// Moves `from` over `to` in one step: `to` is either the old file or the new one, never missing or partial.
bool replaceFile(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

// Only stores the path and the root that reading fills and saving writes; nothing is read here.
MindFile::MindFile(const QString& mindPath, MindNode* root)
    : root(root)
    , mindPath(mindPath)
{ }

bool MindFile::readMindJsonFile(QString* error)
{
    // Reset first, so a success leaves NoFault.
    lastFault = NoFault;
    if (!root) {
        setError(error, QStringLiteral("mind file has no root node to read into, filePath : ") + mindPath);
        lastFault = Unreadable;
        return false;
    }
    QJsonObject object;
    // readMindJsonDocument sets lastFault itself on failure.
    if (!readMindJsonDocument(mindPath, &object, error, &lastFault)) {
        return false;
    }
    QString treeError;
    // jsonToMindNode sets lastFault on its own failures; the path is added to its text here.
    if (!jsonToMindNode(object, root, &treeError)) {
        setError(error, treeError + QStringLiteral(", filePath : ") + mindPath);
        return false;
    }
    return true;
}

bool MindFile::readMindJsonDocument(const QString& path, QJsonObject* object, QString* error, ReadFault* fault)
{
    // Failures are Unreadable unless the call says TooLarge.
    const auto fail = [error, fault](const QString& reason, ReadFault kind = Unreadable) {
        setError(error, reason);
        if (fault) {
            *fault = kind;
        }
        return false;
    };
    if (fault) {
        *fault = NoFault;
    }
    QFile file(path);
    if (!file.exists()) {
        return fail(QStringLiteral("mind file does not exist, filePath : ") + path);
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("mind file open fail (%1), filePath : ").arg(file.errorString()) + path);
    }
    // The size is tested before reading, so an oversized file is refused without loading it.
    if (file.size() > kMaxUnpackedBytes) {
        return fail(QStringLiteral("mind file is larger than %1 bytes, filePath : ").arg(kMaxUnpackedBytes) + path,
                    TooLarge);
    }
    // One byte past the limit is asked for, so a file that grew, or whose size was misreported,
    // still fails the second test.
    const QByteArray bytes = file.read(kMaxUnpackedBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        return fail(QStringLiteral("mind file read fail (%1), filePath : ").arg(file.errorString()) + path);
    }
    if (bytes.size() > kMaxUnpackedBytes) {
        return fail(QStringLiteral("mind file is larger than %1 bytes, filePath : ").arg(kMaxUnpackedBytes) + path,
                    TooLarge);
    }
    file.close();

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // The parser's reason and byte offset go into the message.
    if (document.isNull()) {
        return fail(QStringLiteral("mind file is not JSON (%1 at offset %2), filePath : ")
                        .arg(parseError.errorString())
                        .arg(parseError.offset)
                    + path);
    }
    if (!document.isObject()) {
        return fail(QStringLiteral("mind file holds no JSON object, filePath : ") + path);
    }
    int nodes = 0;
    // jsonShape fails only on depth, which counts as Unreadable; too many nodes counts as
    // TooLarge.
    if (!jsonShape(document.object(), &nodes)) {
        return fail(QStringLiteral("mind tree is deeper than %1 levels, filePath : ").arg(kMaxDepth) + path);
    }
    if (nodes > kMaxNodes) {
        return fail(tooManyNodes() + QStringLiteral(", filePath : ") + path, TooLarge);
    }
    *object = document.object();
    return true;
}

bool MindFile::saveMindJsonFile(QString* error)
{
    if (!root) {
        setError(error, QStringLiteral("data is null"));
        return false;
    }
    QString treeError;
    // checkTree also bounds the recursion of nodeToJson below.
    if (!checkTree(root, &treeError)) {
        qDebug().noquote() << "save file make Json fail !!" << treeError;
        setError(error, treeError);
        return false;
    }
    const QJsonObject object = mindNodeToJson(root);
    qDebug() << "save file make Json end";
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    qDebug() << "save file to Json end";
    if (QFileInfo::exists(mindPath)) {
        // Replaced only once the new text is complete (below).
        qDebug().noquote() << "mind save file exist filePath : " << mindPath;
    }
    if (text.isEmpty()) {
        qDebug() << "data is null !!";
        setError(error, QStringLiteral("data is null"));
        return false;
    }

    // QSaveFile writes to a temporary file and replaces mindPath only on commit().
    QSaveFile file(mindPath);
    if (!file.open(QIODevice::WriteOnly)) {
        const QString reason = QStringLiteral("mind save file open fail, filePath : ") + mindPath;
        qDebug().noquote() << reason;
        setError(error, reason);
        return false;
    }
    // errno is cleared so that a value left by an earlier call is not taken as the write's reason.
    errno = 0;
    const qint64 written = file.write(text);
    int writeErrno = errno;
    qDebug() << "mind save file write len : " << written;
    // The toolkit's commit() does not notice a buffered write that the disk refused (full, over quota), so the
    // buffer is flushed and checked here; a short or refused write must not replace the old file.
    bool flushed = written == text.size();
    // The flush is tried only after a complete write.
    if (flushed) {
        errno = 0;
        flushed = file.flush();
        writeErrno = errno;
    }
    // The toolkit reports a refused write as "Unknown error", and cancelling replaces even that: the system's
    // own reason (disk full, file too large, ...) is kept here.
    QString writeError;
    if (!flushed) {
        writeError = writeErrno != 0 ? qt_error_string(writeErrno) : file.errorString();
        qDebug().noquote() << "mind save file flush fail !!" << writeError;
        // After cancelWriting() commit() fails, so the old file stays and the reason kept above is
        // reported.
        file.cancelWriting();
    }
    if (!file.commit()) {
        const QString reason
            = QStringLiteral("mind save file fail !! %1, filePath : ").arg(flushed ? file.errorString() : writeError)
            + mindPath;
        qDebug().noquote() << reason;
        setError(error, reason);
        return false;
    }
    return true;
}

bool MindFile::jsonToMindNode(const QJsonObject& object, MindNode* node, QString* error)
{
    if (!node) {
        setError(error, QStringLiteral("no node to read into"));
        return false;
    }
    // Repeated here so that any caller of jsonToMindNode gets the same bounds before fillMindNode
    // recurses.
    int nodes = 0;
    if (!jsonShape(object, &nodes)) {
        setError(error, QStringLiteral("mind tree is deeper than %1 levels").arg(kMaxDepth));
        lastFault = Unreadable;
        return false;
    }
    if (nodes > kMaxNodes) {
        setError(error, tooManyNodes());
        lastFault = TooLarge;
        return false;
    }
    fillMindNode(object, node);
    // The count is also kept in renumberedIds for the caller.
    const int renumbered = renumberTree(node, nodeMap);
    renumberedIds = renumbered;
    if (renumbered > 0) {
        qWarning().noquote() << "mind file: " << renumbered << " repeated or missing node ids renumbered, filePath : "
                             << mindPath;
    }
    return true;
}

QJsonObject MindFile::mindNodeToJson(const MindNode* node)
{
    // A null node gives an empty object.
    return node ? nodeToJson(node, 1) : QJsonObject();
}

bool MindFile::compressMindFile(const QString& mindPath, const QString& mindzPath, QString* error)
{
    qDebug().noquote() << "mind compress filePath  : " << mindzPath;
    const QString failure = QStringLiteral(" Compress mind fail !!");
    const QFileInfo target(mindzPath);
    // A sibling name keeps the final rename within the target's folder.
    const QString temporary = temporarySibling(mindzPath);
    // Each step runs only when the one before succeeded: the source must be a file and the
    // target's folder must exist before packing, and the rename comes last.
    bool done = QFileInfo(mindPath).isFile() && QDir().mkpath(target.absolutePath())
        && JlCompress::compressFile(temporary, mindPath) && replaceFile(temporary, mindzPath);
    if (!done) {
        // Removes a partial archive; when none was made the removal simply fails.
        QFile::remove(temporary);
        qDebug().noquote() << failure << mindPath << "->" << mindzPath;
        setError(error, failure);
        return false;
    }
    return true;
}

bool MindFile::extractMindFile(const QString& mindzPath, const QStringList& memberNames, const QString& folder,
                               QString* error, ReadFault* fault)
{
    const auto fail = [error, fault](const QString& reason, ReadFault kind = Unreadable) {
        qDebug().noquote() << reason;
        setError(error, reason);
        if (fault) {
            *fault = kind;
        }
        return false;
    };
    if (fault) {
        *fault = NoFault;
    }
    if (!QFileInfo(mindzPath).isFile()) {
        return fail(QStringLiteral("mindz file does not exist, filePath : ") + mindzPath);
    }
    // All names are checked before anything is made on disk.
    for (const QString& name : memberNames) {
        if (!isBareFileName(name)) {
            return fail(QStringLiteral("mindz member name is not a file name : ") + name);
        }
    }
    if (!QDir().mkpath(folder)) {
        return fail(QStringLiteral("mind folder cannot be made, folder : ") + folder);
    }
    // Unpacked beside the destination, so that moving a member into place is a rename on one file system; the
    // staging folder goes with whatever it holds when anything fails.
    QTemporaryDir staging(QDir(folder).filePath(QStringLiteral(".mindz-XXXXXX")));
    // Staging fails when no folder can be made inside the destination folder.
    if (!staging.isValid()) {
        return fail(QStringLiteral("mind folder is not writable, folder : ") + folder);
    }
    // Read before unpacking, to date each unpacked member below.
    const QDateTime archiveTime = QFileInfo(mindzPath).lastModified();
    QuaZip zip(mindzPath);
    if (!zip.open(QuaZip::mdUnzip)) {
        return fail(QStringLiteral("mindz file cannot be read or lacks %1, filePath : ").arg(memberNames.join(", "))
                    + mindzPath);
    }
    for (const QString& name : memberNames) {
        // Member names must match exactly, case included.
        if (!zip.setCurrentFile(name, QuaZip::csSensitive)) {
            return fail(QStringLiteral("mindz file cannot be read or lacks %1, filePath : ").arg(name) + mindzPath);
        }
        QuaZipFileInfo64 info;
        // The size recorded in the archive is tested when it can be read; a false one is caught by
        // the byte count below.
        if (zip.getCurrentFileInfo(&info) && info.uncompressedSize > quint64(kMaxUnpackedBytes)) {
            return fail(QStringLiteral("mindz member %1 unpacks to more than %2 bytes, filePath : ")
                                .arg(name)
                                .arg(kMaxUnpackedBytes)
                            + mindzPath,
                        TooLarge);
        }
        QuaZipFile member(&zip);
        if (!member.open(QIODevice::ReadOnly)) {
            return fail(QStringLiteral("mindz file is damaged, filePath : ") + mindzPath);
        }
        QFile out(QDir(staging.path()).filePath(name));
        if (!out.open(QIODevice::WriteOnly)) {
            return fail(QStringLiteral("mind file cannot be written (%1), filePath : ").arg(out.errorString())
                        + out.fileName());
        }
        // The size in the archive's directory may lie: the bytes themselves are counted.
        QByteArray buffer(64 * 1024, Qt::Uninitialized);
        // The bytes actually read so far for this member.
        qint64 total = 0;
        for (;;) {
            const qint64 count = member.read(buffer.data(), buffer.size());
            // A negative count is a read error in the archive.
            if (count < 0) {
                return fail(QStringLiteral("mindz file is damaged, filePath : ") + mindzPath);
            }
            if (count == 0) {
                break;
            }
            total += count;
            // Example: one byte past kMaxUnpackedBytes fails at once, in the middle of the member.
            if (total > kMaxUnpackedBytes) {
                return fail(QStringLiteral("mindz member %1 unpacks to more than %2 bytes, filePath : ")
                                    .arg(name)
                                    .arg(kMaxUnpackedBytes)
                                + mindzPath,
                            TooLarge);
            }
            if (out.write(buffer.constData(), count) != count) {
                return fail(QStringLiteral("mind file cannot be written (%1), filePath : ").arg(out.errorString())
                            + out.fileName());
            }
        }
        // Closing a member read to its end checks its checksum.
        member.close();
        // A checksum mismatch shows up as a zip error after the close.
        if (member.getZipError() != UNZ_OK) {
            return fail(QStringLiteral("mindz file is damaged, filePath : ") + mindzPath);
        }
        if (!out.flush()) {
            return fail(QStringLiteral("mind file cannot be written (%1), filePath : ").arg(out.errorString())
                        + out.fileName());
        }
        // Dated as its archive: a ".mind" later than its ".mindz" is one written since (whose packing failed),
        // not one merely unpacked.
        out.setFileTime(archiveTime, QFileDevice::FileModificationTime);
        // The time is set before closing, while the file is still open.
        out.close();
        // Readable by others, writable by the owner only, whatever mode the archive recorded.
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                           | QFileDevice::ReadOther);
    }
    // Every member is unpacked and checked before any is moved, so a damaged or oversized member
    // leaves every destination file untouched.
    for (const QString& name : memberNames) {
        const QString destination = QDir(folder).filePath(name);
        if (!replaceFile(QDir(staging.path()).filePath(name), destination)) {
            return fail(QStringLiteral("mind file cannot be replaced, filePath : ") + destination);
        }
    }
    return true;
}
