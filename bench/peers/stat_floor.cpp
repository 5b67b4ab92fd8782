// The floor for a no-op build: stat every file of a project tree once.
// Usage: kivo_stat_floor LISTFILE [THREADS] (one path per line; with
// THREADS the names are split into that many interleaved shares, each
// stat'ed on its own thread).
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: kivo_stat_floor LISTFILE [THREADS]\n");
        return 2;
    }
    long threads = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 1;
    if (threads < 1 || threads > 256) {
        std::fprintf(stderr, "kivo_stat_floor: THREADS must be 1 to 256\n");
        return 2;
    }
    std::ifstream list(argv[1]);
    std::vector<std::string> paths;
    for (std::string path; std::getline(list, path);) paths.push_back(std::move(path));

    std::atomic<long> newest{0};
    auto share = [&](std::size_t first) {
        long local = 0;
        struct stat st;
        for (std::size_t i = first; i < paths.size(); i += static_cast<std::size_t>(threads))
            if (::stat(paths[i].c_str(), &st) == 0 && st.st_mtime > local) local = st.st_mtime;
        long seen = newest.load();
        while (local > seen && !newest.compare_exchange_weak(seen, local)) {
        }
    };
    if (threads == 1) {
        share(0);
    } else {
        std::vector<std::thread> pool;
        for (long t = 0; t < threads; ++t) pool.emplace_back(share, static_cast<std::size_t>(t));
        for (auto& t : pool) t.join();
    }
    std::printf("%zu files, newest %ld\n", paths.size(), newest.load());
    return 0;
}
