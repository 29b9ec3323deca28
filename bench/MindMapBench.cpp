// Mind maps of thousands of nodes: saving, opening and showing a generated map, as the shelf's mind-map editor
// does it. A map of N nodes is generated (a root, then six children per node breadth first, every tenth title long
// enough to wrap over several lines, every node expanded and placed in columns by depth), then:
//
//   mind_map_bench [--nodes N]...
//
// --nodes  map sizes to measure, one run each in a fresh temporary folder (default 2000 and 20000)
// Prints one JSON object per size:
//   save_ms        the tree written as ".mind" and packed into its ".mindz" (MindFile::saveMindJsonFile and
//                  compressMindFile, as a save does before the upload)
//   open_ms        the ".mindz" unpacked and parsed (what the bridge does on its pool) and the nodes built from it
//                  (on the interface thread)
//   show_ms        the editor view made over the read tree (every item, the overlap check) and painted once
//   toggle_ms      one first-level branch collapsed and expanded again with the whole map shown
//   mind_bytes, mindz_bytes  the sizes of the two files
//   peak_rss_mb    the process's peak resident size after the run
// Exits with 1 when the map does not read back whole or the editor shows a different number of nodes.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>
#include <QPixmap>
#include <QTemporaryDir>
#include <sys/resource.h>

#include "mind/src/page/MindNodeUIService.h"
#include "mind/src/page/MindView.h"
#include "mind/src/page/MindViewHost.h"
#include "mind/src/service/LineStyle.h"
#include "mind/src/service/MindBridge.h"
#include "mind/src/service/MindFile.h"
#include "mind/src/service/MindNode.h"
#include "mind/src/service/MindNodeService.h"

namespace {

constexpr int kFanOut = 6;

double peakRssMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The generated map: breadth first, `kFanOut` children per node, placed in columns by depth and rows by order.
MindNode* generateMap(int count)
{
    auto* root = new MindNode(-1);
    root->nodeId = 0;
    root->title = QStringLiteral("Generated map");
    root->orientation = MindNode::Center;
    root->rect = QRectF(4925, 4985, 150, 30);
    std::vector<MindNode*> nodes {root};
    std::vector<int> depth {0};
    std::vector<int> rowsAtDepth(64, 0);
    for (int id = 1; id < count; ++id) {
        const int parentIndex = (id - 1) / kFanOut;
        MindNode* parent = nodes[parentIndex];
        auto* node = new MindNode(parent->nodeId);
        node->nodeId = id;
        node->title = id % 10 == 0
            ? QStringLiteral("Idea %1, a longer thought that wraps over more than one line of its node").arg(id)
            : QStringLiteral("Idea %1").arg(id);
        const int level = depth[parentIndex] + 1;
        node->orientation = parent == root ? (id % 2 ? MindNode::Right : MindNode::Left) : parent->orientation;
        const int side = node->orientation == MindNode::Right ? 1 : -1;
        const int row = rowsAtDepth[level]++;
        node->rect = QRectF(5000 + side * (100 + 240 * level), 5000 + 40 * (row - count / 12), 150, 24);
        node->lineStyle->color = QStringLiteral("#DD306C");
        node->lineStyle->width = level == 1 ? 8 : std::max(2, 8 - 2 * (level - 1));
        if (!parent->children) {
            parent->children = new QList<MindNode*>;
        }
        parent->children->append(node);
        nodes.push_back(node);
        depth.push_back(level);
    }
    return root;
}

class BenchBridge : public MindBridge
{
public:
    explicit BenchBridge(MindNode* root)
        : m_root(root)
    { }
    bool isNeedSave() override { return false; }
    void setNeedSave() override { }
    bool save(FinishCall, FailCall, QObject*) override { return true; }
    bool updateMindNode(MindNode*, const QString&, QString*) override { return true; }
    bool modifyMindNode(MindNode*, QString*) override { return true; }
    void clickMindNode(MindNode*) override { }
    void entryMindNode(MindNode*) override { }
    MindNode* rootMindNode() override { return m_root; }
    QString userId() override { return QStringLiteral("7"); }
    int bookId() override { return 1; }
    void askSave(FinishCall, FailCall, QObject*, QCloseEvent*) override { }

private:
    MindNode* const m_root;
};

class BenchHost : public MindViewHost
{
public:
    PageStyle* pageStyle() override { return nullptr; }
    int scrollBarWidth() override { return 8; }
    QString customBackground() override { return QString(); }
    void showMessage(const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
};

int countNodes(const MindNode* root)
{
    int count = 0;
    std::vector<const MindNode*> stack {root};
    while (!stack.empty()) {
        const MindNode* node = stack.back();
        stack.pop_back();
        ++count;
        if (node->children) {
            stack.insert(stack.end(), node->children->begin(), node->children->end());
        }
    }
    return count;
}

bool runOnce(int count)
{
    QTemporaryDir folder;
    const QString mind = folder.filePath(QStringLiteral("map.mind"));
    const QString mindz = folder.filePath(QStringLiteral("map.mindz"));
    QString error;

    MindNode* generated = generateMap(count);
    QElapsedTimer timer;
    timer.start();
    const bool saved = MindFile(mind, generated).saveMindJsonFile(&error) && MindFile::compressMindFile(mind, mindz);
    const double saveMs = timer.nsecsElapsed() / 1e6;
    MindNode::deleteTree(generated);
    if (!saved) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(error));
        return false;
    }
    const qint64 mindBytes = QFileInfo(mind).size();
    QFile::remove(mind);

    timer.restart();
    auto* root = new MindNode(-1);
    MindFile reader(mind, root);
    QJsonObject object;
    const bool read = MindFile::extractMindFile(mindz, {QStringLiteral("map.mind")}, folder.path(), &error)
        && MindFile::readMindJsonDocument(mind, &object, &error) && reader.jsonToMindNode(object, root, &error);
    const double openMs = timer.nsecsElapsed() / 1e6;
    if (!read || countNodes(root) != count) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        MindNode::deleteTree(root);
        return false;
    }

    BenchBridge bridge(root);
    timer.restart();
    auto view = std::make_unique<MindView>(&bridge, std::make_unique<BenchHost>(), MindView::EditorMode);
    view->resize(1200, 800);
    view->show();
    QApplication::processEvents();
    view->grab();
    const double showMs = timer.nsecsElapsed() / 1e6;
    MindNodeUIService* editor = view->nodeEditor();
    const int shown = editor ? editor->layout()->nodeMap.size() : 0;

    timer.restart();
    editor->expandRetractMindNode(QVariant::fromValue<qint64>(1));
    editor->expandRetractMindNode(QVariant::fromValue<qint64>(1));
    const double toggleMs = timer.nsecsElapsed() / 1e6;
    view.reset();

    std::printf("{\"nodes\": %d, \"save_ms\": %.1f, \"open_ms\": %.1f, \"show_ms\": %.1f, \"toggle_ms\": %.1f, "
                "\"mind_bytes\": %lld, \"mindz_bytes\": %lld, \"peak_rss_mb\": %.1f}\n",
                count, saveMs, openMs, showMs, toggleMs, static_cast<long long>(mindBytes),
                static_cast<long long>(QFileInfo(mindz).size()), peakRssMegabytes());
    std::fflush(stdout);
    if (shown != count) {
        std::fprintf(stderr, "the editor holds %d nodes of %d\n", shown, count);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The editor logs every node it places; the figures are what matters here.
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--nodes") == 0 && i + 1 < argc) {
            sizes.push_back(std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: mind_map_bench [--nodes N]...\n");
            return 2;
        }
    }
    if (sizes.empty()) {
        sizes = {2000, 20000};
    }
    for (int count : sizes) {
        if (count < 1 || count > MindFile::kMaxNodes) {
            std::fprintf(stderr, "--nodes must lie between 1 and %d\n", MindFile::kMaxNodes);
            return 2;
        }
        if (!runOnce(count)) {
            return 1;
        }
    }
    return 0;
}
