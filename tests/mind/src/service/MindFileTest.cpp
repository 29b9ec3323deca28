/*
 * Checks MindFile's conversion of MindNode trees to and from JSON, saving and reading .mind files,
 * and packing and unpacking .mindz archives, using Google Test in a TempFolder owned by the
 * fixture. Helpers build trees directly (addChild, chain, fullMap) or as raw document text
 * (nestedDocument, wideMap, noise), and snapshot records a folder's bytes so failure cases can
 * prove nothing changed. Frozen, FileSizeLimit and LogCapture change process-wide state (mode bits
 * or the immutable flag, RLIMIT_FSIZE with SIGXFSZ, the Qt message handler) and undo it in their
 * destructors, so each is scoped tightly around the call under test. Trees made with new are freed
 * with MindNode::deleteTree once the readers and writers that borrowed them are done.
 */
#include "mind/src/service/MindFile.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <quazip5/JlCompress.h>
#include <sys/ioctl.h>
#include <sys/resource.h>

#include "mind/src/service/LineStyle.h"
#include "mind/src/service/MindNode.h"
#include "mind/src/service/NodeStyle.h"
#include "tests/support/TestFiles.h"

namespace {

// Creates the child list on first use and appends the new node to it, so the child is owned
// through the parent and freed when deleteTree runs on the root.
MindNode* addChild(MindNode* parent, qint64 id)
{
    if (!parent->children) {
        parent->children = new QList<MindNode*>;
    }
    // The parent's current nodeId goes to the constructor, so the parent's own id must be set
    // before its children are added.
    auto* child = new MindNode(parent->nodeId);
    child->nodeId = id;
    parent->children->append(child);
    return child;
}

// A straight line of `levels` nodes, the root counting as one.
MindNode* chain(int levels)
{
    auto* root = new MindNode(-1);
    root->nodeId = 0;
    MindNode* last = root;
    // For levels 3 this adds ids 1 and 2, each under the one before, giving 0 → 1 → 2; levels of 1
    // or less returns the root alone.
    for (int i = 1; i < levels; ++i) {
        last = addChild(last, i);
    }
    return root;
}

// A document of `levels` nested nodes, written as text so that it may be deeper than any tree we would build.
QByteArray nestedDocument(int levels)
{
    QByteArray text;
    // Each opening fragment below is exactly 20 bytes; the two-byte closings are not counted, so
    // this is only a first guess at the size.
    text.reserve(levels * 20);
    for (int i = 1; i < levels; ++i) {
        text += "{\"nd\":1,\"t\":\"\",\"c\":[";
    }
    // For levels 2 the result is {"nd":1,"t":"","c":[{"nd":1,"t":""}]}; every node carries id 1,
    // so a reader that accepts the depth also has repeated ids to handle.
    text += "{\"nd\":1,\"t\":\"\"}";
    for (int i = 1; i < levels; ++i) {
        text += "]}";
    }
    return text;
}

// Letters that hardly compress, the same on every run.
std::string noise(size_t length)
{
    std::string text;
    unsigned state = 12345;
    while (text.size() < length) {
        // A fixed seed and a linear congruential step make the same letters on every run; unsigned
        // arithmetic wraps by definition, and the higher bits pick one of 26 letters.
        state = state * 1103515245u + 12345u;
        text += static_cast<char>('a' + (state >> 16) % 26);
    }
    return text;
}

QStringList sortedKeys(const QJsonObject& object)
{
    QStringList keys = object.keys();
    // Sorted so a comparison with a literal list does not depend on the order the object returns.
    keys.sort();
    return keys;
}

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Every file below a folder (hidden ones too) with its bytes: the whole state a failure must leave unchanged.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    // Hidden entries are included so a leftover probe or temporary file also counts as a change.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            // Inner keys are prefixed with the folder name, so a file a/b.mind appears as
            // "a/b.mind".
            const QMap<QString, QByteArray> inner = snapshot(entry.filePath());
            for (auto it = inner.begin(); it != inner.end(); ++it) {
                files.insert(entry.fileName() + "/" + it.key(), it.value());
            }
            // The folder itself is recorded with a trailing slash and no bytes, so even a new
            // empty folder shows up as a difference.
            files.insert(entry.fileName() + "/", QByteArray());
        } else {
            QFile file(entry.filePath());
            file.open(QIODevice::ReadOnly);
            files.insert(entry.fileName(), file.readAll());
        }
    }
    return files;
}

// Makes a file or folder unchangeable for this process while it lives: read-only mode bits, and for root (who
// ignores mode bits) the file system's immutable flag. writable() tells whether that worked here.
class Frozen
{
public:
    // The old mode is read in the initializer, before the constructor body changes it, so the
    // destructor can restore it.
    explicit Frozen(const QString& path)
        : m_path(path)
        , m_mode(QFile::permissions(path))
    {
        // Read and execute bits are kept for everyone: a frozen folder can still be listed and
        // entered, only not written.
        QFile::setPermissions(path,
                              QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                  | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
        // The immutable flag is tried only for root, since mode bits alone already stop other
        // users.
        if (geteuid() == 0) {
            m_immutable = setImmutable(true);
        }
    }
    ~Frozen()
    {
        // The flag is cleared before the mode is restored because an immutable file refuses a mode
        // change as well; it is cleared only if this object set it.
        if (m_immutable) {
            setImmutable(false);
        }
        QFile::setPermissions(m_path, m_mode);
    }
    Frozen(const Frozen&) = delete;
    Frozen& operator=(const Frozen&) = delete;

    // True when this process can still create a file in the folder or replace the file.
    bool writable() const
    {
        const QFileInfo info(m_path);
        // For a folder the probe goes inside it; for a file it goes into the file's folder.
        const QString probe = (info.isDir() ? m_path : info.absolutePath()) + "/.probe";
        QFile file(probe);
        // If not even a new file can be created, neither the folder nor the file within it can be
        // changed.
        if (!file.open(QIODevice::WriteOnly)) {
            return false;
        }
        file.close();
        // QFile::rename will not overwrite an existing file, so the probe is first moved to a side
        // name and then POSIX rename puts it over the frozen file. When that succeeds the frozen
        // file now holds the empty probe, and the caller skips its case.
        const bool replaced = !info.isDir() && QFile::rename(probe, m_path + ".probe-target")
            && ::rename(QFile::encodeName(m_path + ".probe-target").constData(), QFile::encodeName(m_path).constData())
                == 0;
        // Both names are removed because the probe may sit under either one, depending on which
        // rename failed.
        QFile::remove(probe);
        QFile::remove(m_path + ".probe-target");
        // For a folder, creating the probe is proof enough; for a file only a completed
        // replacement counts.
        return info.isDir() || replaced;
    }

private:
    bool setImmutable(bool on)
    {
        // O_NONBLOCK keeps the open from waiting on special files; O_RDONLY is enough for the flag
        // ioctls and also opens folders.
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) {
            return false;
        }
        int flags = 0;
        // Flags are read, changed and written back so other attribute bits stay as they were; a
        // file system that rejects these ioctls makes this return false, leaving only the mode
        // bits.
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    // Path as given to the constructor, used again by writable and the destructor.
    QString m_path;
    QFileDevice::Permissions m_mode;
    // True only when the constructor managed to set the immutable flag, so the destructor clears
    // nothing it did not set.
    bool m_immutable = false;
};

// While it lives, no file of this process may grow beyond `bytes`: writes past that fail (as on a full disk).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // Without this the kernel stops the process instead of failing the write.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered and the hard limit is copied unchanged, which any user
        // may do; restoring m_old later raises it back.
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old {};
    // The handler in place before SIG_IGN, put back by the destructor after the limit is restored.
    void (*m_oldHandler)(int) = nullptr;
};

// Each test gets its own TempFolder; path and folder turn its std::string paths into QString for
// MindFile.
class MindFileTest : public ::testing::Test
{
public:
    QString path(const QString& name) const { return qs(m_folder.filePath(name.toStdString())); }
    QString folder() const { return qs(m_folder.path()); }

    // Writes `root` to `name` and reads it back into a new root (deleted by the caller with deleteTree).
    MindNode* writeAndRead(MindNode* root, const QString& name, MindFile* reader)
    {
        MindFile writer(path(name), root);
        QString error;
        // EXPECT rather than ASSERT, because an ASSERT macro can only return from a function that
        // returns void.
        EXPECT_TRUE(writer.saveMindJsonFile(&error)) << error.toStdString();
        auto* copy = new MindNode(-1);
        // The reader is pointed at the written file and at a fresh root; the caller owns that root
        // and must free it.
        reader->mindPath = path(name);
        reader->root = copy;
        EXPECT_TRUE(reader->readMindJsonFile(&error)) << error.toStdString();
        return copy;
    }

    QJsonObject readJson(const QString& name) const
    {
        QFile file(path(name));
        file.open(QIODevice::ReadOnly);
        // A missing file or one that is not a JSON object gives an empty object here.
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    TempFolder m_folder;
};

// A default node still writes its id, title, rectangle and line style; the line style is an empty
// object when nothing in it differs from the default.
TEST_F(MindFileTest, DefaultChildlessNodeWritesOnlyTheBaseKeys)
{
    MindNode node(-1);
    const QJsonObject object = MindFile::mindNodeToJson(&node);
    EXPECT_EQ(sortedKeys(object), QStringList({"h", "l", "nd", "t", "w", "x", "y"}));
    EXPECT_TRUE(object.value("l").isObject());
    EXPECT_TRUE(object.value("l").toObject().isEmpty());
}

struct WriteCase
{
    const char* name;
    std::function<void(MindNode*)> change;
    // The keys besides the base keys, with their values; "l" is compared whole when listed.
    QJsonObject extra;
};

// Each case changes one group of fields on a default node; after the base keys are stripped only
// the keys that change caused should remain.
TEST_F(MindFileTest, KeysAreWrittenOnlyAwayFromTheirDefaults)
{
    const WriteCase cases[] = {
        {"empty child list", [](MindNode* n) { n->children = new QList<MindNode*>; }, {{"c", QJsonArray()}}},
        {"number -1 is absent", [](MindNode* n) { n->number = -1; }, {}},
        {"number 0 is present", [](MindNode* n) { n->number = 0; }, {{"number", 0}}},
        {"number beyond 32 bits", [](MindNode* n) { n->number = 123456789012LL; }, {{"number", 123456789012LL}}},
        {"kind", [](MindNode* n) { n->type = 21; }, {{"type", 21}}},
        {"side", [](MindNode* n) { n->orientation = MindNode::Left; }, {{"o", 1}}},
        {"carried number", [](MindNode* n) { n->s = 4; }, {{"s", 4}}},
        {"collapsed", [](MindNode* n) { n->expand = false; }, {{"expand", false}}},
        {"read-only", [](MindNode* n) { n->onlyRead = true; }, {{"onlyRead", true}}},
        {"carried texts",
         [](MindNode* n) {
             n->content = "body";
             n->note = "remark";
         },
         {{"content", "body"}, {"note", "remark"}}},
        {"only underline",
         [](MindNode* n) { n->nodeStyle->underline = true; },
         {{"n", QJsonObject {{"underline", true}}}}},
        {"every text style field",
         [](MindNode* n) {
             n->nodeStyle->fontSize = 20;
             n->nodeStyle->typeface = "Serif";
             n->nodeStyle->color = "#112233";
             n->nodeStyle->background = "#445566";
             n->nodeStyle->bold = n->nodeStyle->italic = n->nodeStyle->strikeOut = true;
         },
         {{"n",
           QJsonObject {{"fontSize", 20},
                        {"typeface", "Serif"},
                        {"c", "#112233"},
                        {"background", "#445566"},
                        {"bold", true},
                        {"italic", true},
                        {"strikeOut", true}}}}},
        {"every line style field",
         [](MindNode* n) {
             n->lineStyle->color = "#DD306C";
             n->lineStyle->width = 6;
             n->lineStyle->type = 2;
             n->lineStyle->s = 3;
         },
         {{"l", QJsonObject {{"c", "#DD306C"}, {"tn", 6}, {"type", 2}, {"s", 3}}}}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        MindNode node(-1);
        c.change(&node);
        QJsonObject object = MindFile::mindNodeToJson(&node);
        // When the case does not expect a line style, "l" must still be present as an empty
        // object.
        if (!c.extra.contains("l")) {
            EXPECT_EQ(object.value("l"), QJsonValue(QJsonObject()));
        }
        // Base keys are removed unless the case lists them; "l" stays when listed so it is
        // compared whole. For the "side" case the object left is {"o":1}.
        for (const char* base : {"nd", "t", "x", "y", "w", "h", "l"}) {
            if (!c.extra.contains(base)) {
                object.remove(base);
            }
        }
        EXPECT_EQ(object, c.extra) << QJsonDocument(object).toJson().toStdString();
    }
}

struct ReadCase
{
    const char* name;
    const char* json;
    std::function<void(const MindNode&, const MindFile&)> check;
};

TEST_F(MindFileTest, ReadingTakesEachKeyAndIgnoresWrongTypes)
{
    // The cases show the reading rules: a node enters nodeMap only when it has a "c" list, a key
    // of the wrong type leaves its default, a fractional coordinate reads 0, a missing "x" leaves
    // the rectangle null, large values are clamped to kMaxCoordinate and a negative height to 0,
    // and numbers keep 64 bits.
    const ReadCase cases[] = {
        {"empty child list is entered in nodeMap", R"({"nd":7,"t":"a","c":[]})",
         [](const MindNode& n, const MindFile& f) {
             ASSERT_NE(n.children, nullptr);
             EXPECT_TRUE(n.children->isEmpty());
             EXPECT_EQ(f.nodeMap.value(7), &n);
         }},
        {"no child list, not in nodeMap", R"({"nd":7,"t":"a"})",
         [](const MindNode& n, const MindFile& f) {
             EXPECT_EQ(n.children, nullptr);
             EXPECT_TRUE(f.nodeMap.isEmpty());
         }},
        {"only underline", R"({"nd":1,"t":"","n":{"underline":true}})",
         [](const MindNode& n, const MindFile&) {
             EXPECT_TRUE(n.nodeStyle->underline);
             EXPECT_FALSE(n.nodeStyle->strikeOut);
             EXPECT_FALSE(n.nodeStyle->bold);
             EXPECT_EQ(n.nodeStyle->fontSize, 16);
         }},
        {"line style not an object", R"({"nd":1,"t":"","l":5})",
         [](const MindNode& n, const MindFile&) {
             EXPECT_TRUE(n.lineStyle->color.isEmpty());
             EXPECT_EQ(n.lineStyle->width, 0);
             EXPECT_EQ(n.lineStyle->type, 1);
             EXPECT_EQ(n.lineStyle->s, 1);
         }},
        {"text style not an object", R"({"nd":1,"t":"","n":["bold"]})",
         [](const MindNode& n, const MindFile&) { EXPECT_TRUE(n.nodeStyle->isDefault()); }},
        {"fractional coordinate reads 0", R"({"nd":1,"t":"","x":1.5,"y":2,"w":3,"h":4})",
         [](const MindNode& n, const MindFile&) { EXPECT_EQ(n.rect, QRectF(0, 2, 3, 4)); }},
        {"huge rectangle is pulled back within the coordinate bound",
         R"({"nd":1,"t":"","x":2147483647,"y":-2147483648,"w":2147483647,"h":-5})",
         [](const MindNode& n, const MindFile&) {
             EXPECT_EQ(n.rect.left(), MindFile::kMaxCoordinate);
             EXPECT_EQ(n.rect.top(), -MindFile::kMaxCoordinate);
             EXPECT_EQ(n.rect.width(), MindFile::kMaxCoordinate);
             EXPECT_EQ(n.rect.height(), 0);
         }},
        {"position number out of range", R"({"nd":1,"t":"","number":1e300})",
         [](const MindNode& n, const MindFile&) { EXPECT_EQ(n.number, 0); }},
        {"no x keeps a null rectangle", R"({"nd":1,"t":"","y":2,"w":3,"h":4})",
         [](const MindNode& n, const MindFile&) { EXPECT_TRUE(n.rect.isNull()); }},
        {"id keeps 64 bits", R"({"nd":5000000000,"t":""})",
         [](const MindNode& n, const MindFile&) { EXPECT_EQ(n.nodeId, 5000000000LL); }},
        {"position number keeps 64 bits", R"({"nd":1,"t":"","number":123456789012})",
         [](const MindNode& n, const MindFile&) { EXPECT_EQ(n.number, 123456789012LL); }},
        {"missing title is empty", R"({"nd":3})",
         [](const MindNode& n, const MindFile&) {
             EXPECT_EQ(n.nodeId, 3);
             EXPECT_TRUE(n.title.isEmpty());
         }},
        {"children take the parent's id", R"({"nd":4,"t":"","c":[{"nd":5,"t":"x"},{"nd":6,"t":"y","o":1}]})",
         [](const MindNode& n, const MindFile&) {
             ASSERT_EQ(n.children->size(), 2);
             EXPECT_EQ(n.children->at(0)->parentId, 4);
             EXPECT_EQ(n.children->at(1)->title, "y");
             EXPECT_EQ(n.children->at(1)->orientation, MindNode::Left);
             EXPECT_EQ(n.children->at(0)->orientation, MindNode::Right);
         }},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* root = new MindNode(-1);
        MindFile file(path("case.mind"), root);
        QString error;
        // jsonToMindNode fills the given root in place; the root is made with new because
        // deleteTree frees the node it is given as well as its children.
        ASSERT_TRUE(file.jsonToMindNode(QJsonDocument::fromJson(c.json).object(), root, &error)) << error.toStdString();
        c.check(*root, file);
        MindNode::deleteTree(root);
    }
}

// Collects what is logged while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        // The handler must be a plain function pointer, so the lambda cannot capture this; the
        // static pointer carries the list instead, which allows one capture at a time.
        s_lines = &m_lines;
        m_old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            s_lines->append(text);
        });
    }
    ~LogCapture()
    {
        // The old handler is put back before the pointer is cleared, so no message can reach the
        // lambda with a null list.
        qInstallMessageHandler(m_old);
        s_lines = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool contains(const QString& part) const
    {
        // Any message level counts; a line matches when it contains the text anywhere.
        return std::any_of(m_lines.begin(), m_lines.end(),
                           [&part](const QString& line) { return line.contains(part); });
    }

private:
    static QStringList* s_lines;
    QStringList m_lines;
    QtMessageHandler m_old = nullptr;
};
QStringList* LogCapture::s_lines = nullptr;

// Every node of the tree as "id<parentId:title", depth first.
QStringList idsOf(const MindNode* root)
{
    QStringList out;
    std::vector<const MindNode*> stack {root};
    while (!stack.empty()) {
        const MindNode* node = stack.back();
        stack.pop_back();
        out << QStringLiteral("%1<%2:%3").arg(node->nodeId).arg(node->parentId).arg(node->title);
        if (node->children) {
            // Children are pushed last to first so the first child is popped next, giving document
            // order: r, a, a1, b for r with children a (holding a1) and b.
            for (int i = node->children->size() - 1; i >= 0; --i) {
                stack.push_back(node->children->at(i));
            }
        }
    }
    return out;
}

// Reading keeps each valid id the first time it appears and gives later repeats, and missing or
// unusable ids, new numbers; the expected lists show what those numbers are.
TEST_F(MindFileTest, IdsAreReadAs64BitAndRepeatedOrMissingOnesAreRenumbered)
{
    const struct
    {
        const char* name;
        QByteArray json;
        QStringList ids;
        bool logged;
    } cases[] = {
        {"13-digit ids, as clocks in milliseconds make them",
         R"({"nd":1702345678901,"t":"r","c":[{"nd":1702345678902,"t":"a","c":[{"nd":1702345678903,"t":"a1"}]},
             {"nd":1702345678904,"t":"b"}]})",
         {"1702345678901<-1:r", "1702345678902<1702345678901:a", "1702345678903<1702345678902:a1",
          "1702345678904<1702345678901:b"},
         false},
        {"a repeated id: the first keeps it, the later one and its children move",
         R"({"nd":0,"t":"r","c":[{"nd":1,"t":"a","c":[{"nd":2,"t":"a1"}]},{"nd":1,"t":"b","c":[{"nd":3,"t":"b1"}]},
             {"nd":2,"t":"c"}]})",
         {"0<-1:r", "1<0:a", "2<1:a1", "4<0:b", "3<4:b1", "5<0:c"}, true},
        {"a child repeating the root's id", R"({"nd":0,"t":"r","c":[{"nd":0,"t":"a","c":[{"nd":0,"t":"a1"}]}]})",
         {"0<-1:r", "1<0:a", "2<1:a1"}, true},
        {"missing, negative, fractional and text ids",
         R"({"t":"r","c":[{"nd":-10,"t":"a"},{"nd":2.5,"t":"b"},{"nd":"7","t":"c"},{"nd":1e300,"t":"d"}]})",
         {"0<-1:r", "1<0:a", "2<0:b", "3<0:c", "4<0:d"}, true},
        {"ids past 2^53, where the next id would overflow",
         R"({"nd":9223372036854775807,"t":"r","c":[{"nd":9223372036854775807,"t":"a"},
             {"nd":9007199254740993,"t":"b"}]})",
         {"0<-1:r", "1<0:a", "2<0:b"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The braces close the file before it is read, so the written bytes are on disk.
            QFile file(path("ids.mind"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.json);
        }
        auto* root = new MindNode(-1);
        MindFile reader(path("ids.mind"), root);
        LogCapture log;
        QString error;
        ASSERT_TRUE(reader.readMindJsonFile(&error)) << error.toStdString();
        EXPECT_EQ(idsOf(root), c.ids);
        EXPECT_EQ(log.contains(QStringLiteral("node ids renumbered")), c.logged);
        // After renumbering, nodeMap must be keyed by each node's new id, not by the id in the
        // file.
        for (MindNode* holder : qAsConst(reader.nodeMap)) {
            EXPECT_EQ(reader.nodeMap.value(holder->nodeId), holder);
        }
        // What was read saves and reads back unchanged.
        MindFile writer(path("ids-again.mind"), root);
        ASSERT_TRUE(writer.saveMindJsonFile(&error)) << error.toStdString();
        auto* again = new MindNode(-1);
        MindFile rereader(path("ids-again.mind"), again);
        ASSERT_TRUE(rereader.readMindJsonFile(&error)) << error.toStdString();
        EXPECT_EQ(idsOf(again), c.ids);
        MindNode::deleteTree(again);
        MindNode::deleteTree(root);
    }
}

// A three-level map with every field away from its default.
MindNode* fullMap()
{
    // Values are chosen to catch lossy paths: markup and quotes in titles, non-ASCII text, a
    // newline in the note, and a position number of 2^32.
    auto* root = new MindNode(-1);
    root->nodeId = 0;
    root->orientation = MindNode::Center;
    root->s = 4;
    root->title = "<p>Main <b>Mind</b></p>";
    root->rect = QRectF(4925, 4985, 150, 30);
    root->nodeStyle->background = "#85C253";
    root->nodeStyle->fontSize = 18;
    MindNode* left = addChild(root, 1);
    left->orientation = MindNode::Left;
    left->title = "Contents \"quoted\" 目录";
    left->type = 20;
    left->number = 4294967296LL;
    left->onlyRead = true;
    left->expand = false;
    left->content = "chapter body";
    left->note = "a\nnote";
    left->rect = QRectF(4685, 4900, 150, 30);
    left->lineStyle->color = "#DD306C";
    left->lineStyle->width = 8;
    left->lineStyle->type = 3;
    left->lineStyle->s = 2;
    left->nodeStyle->bold = left->nodeStyle->italic = left->nodeStyle->underline = left->nodeStyle->strikeOut = true;
    left->nodeStyle->typeface = "Noto Serif";
    left->nodeStyle->color = "#000000";
    MindNode* leaf = addChild(left, 2);
    leaf->orientation = MindNode::Left;
    leaf->title = "leaf";
    leaf->type = 22;
    leaf->number = 0;
    leaf->s = 7;
    leaf->rect = QRectF(4445, 4860, 160, 42);
    leaf->lineStyle->color = "#DD306C";
    leaf->lineStyle->width = 6;
    // An empty child list, which is written as "c":[] and puts the leaf into nodeMap on reading.
    leaf->children = new QList<MindNode*>;
    MindNode* right = addChild(root, 3);
    right->title = "right";
    right->rect = QRectF(5165, 4960, 150, 30);
    right->lineStyle->color = "#BF58F6";
    right->lineStyle->width = 8;
    return root;
}

TEST_F(MindFileTest, ThreeLevelMapSurvivesTheArchiveRoundTrip)
{
    MindNode* original = fullMap();
    MindFile writer(path("maps/trip.mind"), original);
    // The folder is made before the first save.
    QDir().mkpath(path("maps"));
    QString error;
    ASSERT_TRUE(writer.saveMindJsonFile(&error)) << error.toStdString();
    // The archive goes to a folder that does not exist yet.
    ASSERT_TRUE(MindFile::compressMindFile(path("maps/trip.mind"), path("packed/trip.mindz"), &error))
        << error.toStdString();
    // The archive holds a single member named by the file name alone, without the folder.
    EXPECT_EQ(JlCompress::getFileList(path("packed/trip.mindz")), QStringList({"trip.mind"}));
    // No temporary file is left beside the archive.
    EXPECT_EQ(QDir(path("packed")).entryList(QDir::Files | QDir::Hidden), QStringList({"trip.mindz"}));

    ASSERT_TRUE(MindFile::extractMindFile(path("packed/trip.mindz"), {"trip.mind"}, path("out"), &error))
        << error.toStdString();
    EXPECT_EQ(QDir(path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"trip.mind"}));
    auto* copy = new MindNode(-1);
    MindFile reader(path("out/trip.mind"), copy);
    ASSERT_TRUE(reader.readMindJsonFile(&error)) << error.toStdString();

    // Comparing through mindNodeToJson covers every key the writer produces; the byte comparison
    // below also shows the saved text is the same on each save.
    EXPECT_EQ(MindFile::mindNodeToJson(copy), MindFile::mindNodeToJson(original));
    EXPECT_EQ(readWholeFile(path("out/trip.mind").toStdString()), readWholeFile(path("maps/trip.mind").toStdString()));
    // Nodes with a child list are entered by id: the root, "left" and the leaf with its empty list.
    EXPECT_EQ(reader.nodeMap.keys(), QList<qint64>({0, 1, 2}));
    MindNode::deleteTree(copy);
    MindNode::deleteTree(original);
}

TEST_F(MindFileTest, SavingAgainReplacesTheFileAndLeavesNothingElse)
{
    MindNode* root = fullMap();
    MindFile file(path("again.mind"), root);
    ASSERT_TRUE(file.saveMindJsonFile());
    root->title = "changed";
    ASSERT_TRUE(file.saveMindJsonFile());
    ASSERT_TRUE(MindFile::compressMindFile(path("again.mind"), path("again.mindz")));
    ASSERT_TRUE(MindFile::compressMindFile(path("again.mind"), path("again.mindz")));
    // Saving and compressing twice replaces both files in place and leaves no temporary or backup
    // file.
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"again.mind", "again.mindz"}));
    EXPECT_EQ(readJson("again.mind").value("t").toString(), "changed");
    MindNode::deleteTree(root);
}

// A map's text: a root with `children` nodes below it.
std::string wideMap(int children)
{
    std::string text = "{\"nd\":0,\"t\":\"wide\",\"c\":[";
    for (int i = 1; i <= children; ++i) {
        // For children 2 the text is {"nd":0,"t":"wide","c":[{"nd":1,"t":"n"},{"nd":2,"t":"n"}]},
        // children + 1 nodes in all.
        text += "{\"nd\":" + std::to_string(i) + ",\"t\":\"n\"}";
        if (i < children) {
            text += ',';
        }
    }
    text += "]}";
    return text;
}

struct FailureCase
{
    const char* name;
    // Turns the old state into the case's input (a damaged file); may be empty.
    std::function<void(MindFileTest*)> prepare;
    // Runs the failing operation; returns its result and leaves its error text in *error; sets *skipped when
    // this file system cannot make a path unwritable for this user.
    std::function<bool(MindFileTest*, QString* error, bool* skipped)> run;
    // The error text, or its start when `prefix` is set.
    QString expectedError;
    bool prefix;
};

TEST_F(MindFileTest, EachFailureLeavesTheOldFilesByteForByte)
{
    const QString mind = path("map.mind");
    const QString mindz = path("map.mindz");
    const auto writeMind = [](const std::string& bytes) {
        // Returns a prepare step that overwrites map.mind with the given bytes.
        return [bytes](MindFileTest* test) { test->m_folder.writeFile("map.mind", bytes); };
    };
    const auto readInto = [mind](MindNode* root, QString* error) {
        // A failing read must leave the root as it was: the title set here survives and no child
        // list appears.
        root->title = "kept";
        MindFile file(mind, root);
        const bool ok = file.readMindJsonFile(error);
        EXPECT_EQ(root->title, "kept");
        EXPECT_EQ(root->children, nullptr);
        return ok;
    };
    const auto extract = [mindz](const QStringList& names) {
        return [mindz, names](MindFileTest* test, QString* error, bool*) {
            // Extracts into the test folder itself, where map.mind already exists, so a failed
            // extraction must not touch it.
            return MindFile::extractMindFile(mindz, names, test->folder(), error);
        };
    };
    const FailureCase cases[] = {
        {"save into an unwritable folder", nullptr,
         [&](MindFileTest* test, QString* error, bool* skipped) {
             MindNode* root = fullMap();
             root->title = "new";
             MindFile file(mind, root);
             // The folder is frozen only for this lambda; when it still proves writable the save
             // is not attempted and the case is skipped.
             Frozen frozen(test->folder());
             *skipped = frozen.writable();
             const bool ok = *skipped || file.saveMindJsonFile(error);
             MindNode::deleteTree(root);
             return ok;
         },
         "mind save file open fail, filePath : " + mind, false},
        {"save that cannot be written whole", nullptr,
         [&](MindFileTest*, QString* error, bool*) {
             MindNode* root = fullMap();
             root->title = "new";
             MindFile file(mind, root);
             bool ok = true;
             {
                 // The limit lives only in this block, so later writes by the loop are not cut
                 // short; fullMap's JSON is longer than 100 bytes, so the write fails with the
                 // system's "File too large" error.
                 FileSizeLimit limit(100);
                 ok = file.saveMindJsonFile(error);
             }
             MindNode::deleteTree(root);
             return ok;
         },
         "mind save file fail !! File too large, filePath : " + mind, false},
        {"archive that cannot be written whole", writeMind("{\"nd\": 0, \"t\": \"" + noise(4096) + "\"}"),
         [&](MindFileTest*, QString* error, bool*) {
             // The map written by prepare is 4096 hardly compressible letters, so its archive
             // cannot fit under the 100-byte limit.
             FileSizeLimit limit(100);
             return MindFile::compressMindFile(mind, mindz, error);
         },
         " Compress mind fail !!", false},
        {"archive that cannot be replaced", writeMind("{\"nd\": 0, \"t\": \"newer\"}"),
         [&](MindFileTest* test, QString* error, bool* skipped) {
             // Root may rename over any file of a writable folder, so there the archive itself is frozen;
             // anyone else can neither create nor rename in a read-only folder.
             Frozen frozen(geteuid() == 0 ? mindz : test->folder());
             *skipped = frozen.writable();
             return *skipped || MindFile::compressMindFile(mind, mindz, error);
         },
         " Compress mind fail !!", false},
        {"truncated archive",
         [mindz](MindFileTest* test) {
             // The last 30 bytes include the zip end record (22 bytes when there is no comment),
             // so the archive can no longer be listed.
             const std::string whole = readWholeFile(mindz.toStdString());
             test->m_folder.writeFile("map.mindz", whole.substr(0, whole.size() - 30));
         },
         extract({"map.mind"}), "mindz file cannot be read or lacks map.mind, filePath : " + mindz, false},
        {"archive with a damaged member",
         [mindz](MindFileTest* test) {
             std::string bytes = readWholeFile(mindz.toStdString());
             // Inside the compressed data of the only member (after its 30-byte header and its name).
             bytes[45] = static_cast<char>(bytes[45] ^ 0x55);
             test->m_folder.writeFile("map.mindz", bytes);
         },
         extract({"map.mind"}), "mindz file is damaged, filePath : " + mindz, false},
        {"archive without the named member", nullptr, extract({"other.mind"}),
         "mindz file cannot be read or lacks other.mind, filePath : " + mindz, false},
        {"member name with a folder", nullptr, extract({"../map.mind"}),
         "mindz member name is not a file name : ../map.mind", false},
        {"missing .mind on read", [mind](MindFileTest*) { QFile::remove(mind); },
         [&](MindFileTest*, QString* error, bool*) {
             // A stack root suffices because a failed read adds no children to free.
             MindNode root(-1);
             return readInto(&root, error);
         },
         "mind file does not exist, filePath : " + mind, false},
        {"non-JSON .mind on read", writeMind("{\"nd\": 0, \"t\": \"cut"),
         [&](MindFileTest*, QString* error, bool*) {
             MindNode root(-1);
             return readInto(&root, error);
         },
         "mind file is not JSON (unterminated string at offset 20), filePath : " + mind, false},
        {"JSON array .mind on read", writeMind("[{\"nd\": 4}]"),
         [&](MindFileTest*, QString* error, bool*) {
             MindNode root(-1);
             return readInto(&root, error);
         },
         "mind file holds no JSON object, filePath : " + mind, false},
        {".mind with one node more than allowed on read", writeMind(wideMap(MindFile::kMaxNodes)),
         [&](MindFileTest*, QString* error, bool*) {
             // wideMap(kMaxNodes) holds the root plus kMaxNodes children, one node over the limit.
             MindNode root(-1);
             return readInto(&root, error);
         },
         QStringLiteral("mind tree holds more than %1 nodes, filePath : ").arg(MindFile::kMaxNodes) + mind, false},
        {"save of a tree with one node more than allowed", nullptr,
         [&](MindFileTest*, QString* error, bool*) {
             // One root and kMaxNodes children, again one node over the limit.
             MindNode* root = chain(1);
             for (int i = 1; i <= MindFile::kMaxNodes; ++i) {
                 addChild(root, i);
             }
             MindFile file(mind, root);
             const bool ok = file.saveMindJsonFile(error);
             MindNode::deleteTree(root);
             return ok;
         },
         QStringLiteral("mind tree holds more than %1 nodes").arg(MindFile::kMaxNodes), false},
        {"100000-level .mind on read", writeMind(nestedDocument(100000).toStdString()),
         [&](MindFileTest*, QString* error, bool*) {
             // The JSON parser refuses this nesting before any node is made; only the start of the
             // message is checked because the parser's text follows it.
             MindNode root(-1);
             return readInto(&root, error);
         },
         "mind file is not JSON (too deeply nested document", true},
    };
    QStringList skippedCases;
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The old state: a map and its archive.
        MindNode* root = fullMap();
        MindFile file(mind, root);
        ASSERT_TRUE(file.saveMindJsonFile());
        ASSERT_TRUE(MindFile::compressMindFile(mind, mindz));
        MindNode::deleteTree(root);
        if (c.prepare) {
            c.prepare(this);
        }
        // Taken after prepare, so a damaged file is part of the state that must stay unchanged.
        const QMap<QString, QByteArray> before = snapshot(folder());

        QString error;
        bool skipped = false;
        const bool ok = c.run(this, &error, &skipped);
        // A skipped case has nothing to check, since its operation was not attempted.
        if (skipped) {
            skippedCases << c.name;
            continue;
        }
        EXPECT_FALSE(ok);
        if (c.prefix) {
            EXPECT_TRUE(error.startsWith(c.expectedError)) << error.toStdString();
        } else {
            EXPECT_EQ(error, c.expectedError);
        }
        EXPECT_EQ(snapshot(folder()), before);
    }
    if (!skippedCases.isEmpty()) {
        // The skip is reported after the loop, so all other cases are still checked and any
        // failure among them is still recorded.
        GTEST_SKIP() << "no way to make a path unwritable here for: " << skippedCases.join(", ").toStdString();
    }
}

TEST_F(MindFileTest, UnpackingAndReadingStopAtTheSizeLimitAndLeaveNothingBehind)
{
    // One byte beyond the limit, made sparse so that the test writes next to nothing.
    const auto oversize = [](const QString& file) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // resize makes a sparse file of kMaxUnpackedBytes + 1 zero bytes, which also compresses to
        // very little.
        ASSERT_TRUE(out.resize(MindFile::kMaxUnpackedBytes + 1));
    };
    QDir().mkpath(path("source"));
    oversize(path("source/map.mind"));
    ASSERT_TRUE(MindFile::compressMindFile(path("source/map.mind"), path("maps/map.mindz")));

    QString error;
    MindFile::ReadFault fault = MindFile::NoFault;
    // The size of the unpacked member is checked, and the refusal leaves only the archive in the
    // folder, with no partial map.
    EXPECT_FALSE(MindFile::extractMindFile(path("maps/map.mindz"), {"map.mind"}, path("maps"), &error, &fault));
    EXPECT_EQ(fault, MindFile::TooLarge);
    EXPECT_EQ(error, QStringLiteral("mindz member map.mind unpacks to more than %1 bytes, filePath : ")
                             .arg(MindFile::kMaxUnpackedBytes)
                         + path("maps/map.mindz"));
    EXPECT_EQ(QDir(path("maps")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"map.mindz"}));

    auto* root = new MindNode(-1);
    MindFile reader(path("source/map.mind"), root);
    // Reading refuses the same file by its size and records the cause in lastFault.
    EXPECT_FALSE(reader.readMindJsonFile(&error));
    EXPECT_EQ(reader.lastFault, MindFile::TooLarge);
    EXPECT_EQ(error,
              QStringLiteral("mind file is larger than %1 bytes, filePath : ").arg(MindFile::kMaxUnpackedBytes)
                  + path("source/map.mind"));
    MindNode::deleteTree(root);
}

TEST_F(MindFileTest, AnUnpackedMapIsWritableByItsOwnerOnlyWhateverTheArchiveRecorded)
{
    ASSERT_TRUE(QDir().mkpath(path("source")));
    MindNode* root = fullMap();
    ASSERT_TRUE(MindFile(path("source/map.mind"), root).saveMindJsonFile());
    MindNode::deleteTree(root);
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(path("source/map.mind"), everyone));
    ASSERT_TRUE(MindFile::compressMindFile(path("source/map.mind"), path("maps/map.mindz")));
    // The archive carries the world-writable mode along.
    ASSERT_EQ(JlCompress::extractFile(path("maps/map.mindz"), "map.mind", path("plain/map.mind")),
              path("plain/map.mind"));
    ASSERT_TRUE(QFile::permissions(path("plain/map.mind")).testFlag(QFileDevice::WriteOther));

    ASSERT_TRUE(MindFile::extractMindFile(path("maps/map.mindz"), {"map.mind"}, path("maps")));
    // QFile::permissions also reports the User bits for the current user, which mirror the Owner
    // bits here, so they are masked out; what remains must be owner read-write and read for group
    // and others.
    EXPECT_EQ(QFile::permissions(path("maps/map.mind")) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

TEST_F(MindFileTest, TreesDeeperThanTheBoundAreRefused)
{
    struct DepthCase
    {
        int levels;
        bool accepted;
    };
    // Exactly kMaxDepth levels must be accepted and one level more refused, both when saving and
    // when reading.
    const DepthCase cases[] = {{MindFile::kMaxDepth, true}, {MindFile::kMaxDepth + 1, false}};
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.levels);
        // Saving: a refused tree leaves the old file.
        m_folder.writeFile("deep.mind", "old");
        MindNode* root = chain(c.levels);
        MindFile writer(path("deep.mind"), root);
        QString error;
        EXPECT_EQ(writer.saveMindJsonFile(&error), c.accepted) << error.toStdString();
        if (!c.accepted) {
            EXPECT_EQ(error, QString("mind tree is deeper than %1 levels").arg(MindFile::kMaxDepth));
            EXPECT_EQ(readWholeFile(path("deep.mind").toStdString()), "old");
        }
        MindNode::deleteTree(root);

        // Reading: what was saved at the bound reads back; a deeper document leaves the root untouched.
        if (!c.accepted) {
            m_folder.writeFile("deep.mind", nestedDocument(c.levels).toStdString());
        }
        MindNode target(-1);
        MindFile reader(path("deep.mind"), &target);
        error.clear();
        EXPECT_EQ(reader.readMindJsonFile(&error), c.accepted) << error.toStdString();
        if (c.accepted) {
            // Counting starts at 1 for the root and follows first children down the chain.
            int depth = 1;
            for (MindNode* node = &target; node->children && !node->children->isEmpty(); node = node->children->at(0)) {
                ++depth;
            }
            EXPECT_EQ(depth, c.levels);
            // target lives on the stack, so only its children are freed with deleteTree.
            for (MindNode* child : *target.children) {
                MindNode::deleteTree(child);
            }
        } else {
            EXPECT_EQ(target.children, nullptr);
            EXPECT_TRUE(error.startsWith("mind tree is deeper than")) << error.toStdString();
        }
    }
}

TEST_F(MindFileTest, NodeThatAppearsTwiceIsNotSaved)
{
    MindNode* root = chain(3);
    MindNode* middle = root->children->at(0);
    // A node listed under its own child: the tree has a cycle.
    middle->children->at(0)->children = new QList<MindNode*>({middle});
    MindFile file(path("cycle.mind"), root);
    QString error;
    EXPECT_FALSE(file.saveMindJsonFile(&error));
    // The error names the node reached twice, here id 1, and the file is never created.
    EXPECT_EQ(error, "mind tree holds node 1 twice");
    EXPECT_FALSE(QFileInfo::exists(path("cycle.mind")));
    // The list is emptied first so deleteTree does not follow the cycle back into node 1.
    middle->children->at(0)->children->clear();
    MindNode::deleteTree(root);
}

} // namespace
