// The floor for a no-op build: stat every file of a project tree once.
// Usage: kivo_stat_floor LISTFILE (one path per line).
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kivo_stat_floor LISTFILE\n");
        return 2;
    }
    std::ifstream list(argv[1]);
    std::string path;
    long newest = 0, count = 0;
    struct stat st;
    while (std::getline(list, path)) {
        if (::stat(path.c_str(), &st) == 0 && st.st_mtime > newest) newest = st.st_mtime;
        ++count;
    }
    std::printf("%ld files, newest %ld\n", count, newest);
    return 0;
}
