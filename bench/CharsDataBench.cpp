// Loads the generated character table the way the reader does and prints one JSON object: the load time, the
// resident size before and after, and the peak resident size. Nothing here needs Qt.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "qtreader/src/chars/CharTable.h"

namespace {

using Clock = std::chrono::steady_clock;

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
long statusKilobytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, field.size() + 1, field + ":") == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    std::string path = LUMIVEL_CHARS_DATA_FILE;
    int reloads = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--reloads" && i + 1 < argc) {
            reloads = std::max(0, std::atoi(argv[++i]));
        } else if (!arg.empty() && arg[0] != '-') {
            path = arg;
        } else {
            std::fprintf(stderr, "usage: chars_data_bench [--reloads N] [charsData.json]\n");
            return 2;
        }
    }

    const long baselineRss = statusKilobytes("VmRSS");
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof()) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    const long textRss = statusKilobytes("VmRSS");

    // The first load, as the reader's loader makes it once per process.
    std::string error;
    auto start = Clock::now();
    const bool ok = loadCharsData(text, &error);
    const double firstLoadMs = millisecondsSince(start);
    if (!ok) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    const long loadedRss = statusKilobytes("VmRSS");
    const long firstPeakRss = statusKilobytes("VmHWM");

    // Every member looked up, as the painter does per drawn character; the best of five rounds.
    std::vector<std::string> characters;
    {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.size() > 2 && line[0] == '"') {
                characters.push_back(line.substr(1, line.find('"', 1) - 1));
            }
        }
    }
    std::size_t found = 0;
    double lookupNs = 0;
    for (int round = 0; round < 5; ++round) {
        found = 0;
        start = Clock::now();
        for (const std::string& character : characters) {
            found += findCharData(character) ? 1 : 0;
        }
        const double ns = characters.empty() ? 0.0 : millisecondsSince(start) * 1e6 / characters.size();
        lookupNs = round == 0 ? ns : std::min(lookupNs, ns);
    }

    std::vector<double> reloadMs;
    for (int i = 0; i < reloads; ++i) {
        start = Clock::now();
        loadCharsData(text);
        reloadMs.push_back(millisecondsSince(start));
    }
    std::sort(reloadMs.begin(), reloadMs.end());
    const double reloadMedianMs = reloadMs.empty() ? 0.0 : reloadMs[reloadMs.size() / 2];

    std::printf("{\"file\": \"%s\", \"bytes\": %zu, \"members\": %zu, \"found\": %zu, \"first_load_ms\": %.1f, "
                "\"reload_median_ms\": %.1f, \"lookup_ns\": %.0f, \"baseline_rss_kb\": %ld, \"text_rss_kb\": %ld, "
                "\"loaded_rss_kb\": %ld, \"first_load_peak_rss_kb\": %ld, \"peak_rss_kb\": %ld}\n",
                path.c_str(), text.size(), CharTable::instance().size(), found, firstLoadMs, reloadMedianMs, lookupNs,
                baselineRss, textRss, loadedRss, firstPeakRss, statusKilobytes("VmHWM"));
    return found == characters.size() && found == CharTable::instance().size() ? 0 : 1;
}
