#include "allocator_setup.hpp"

#include <cstdlib>
#if defined(__GLIBC__)
#include <climits>
#include <cstdint>
#include <cstdio>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include "wendo/sanitizers.hpp"

namespace wendo {

// A level allocates tens of megabytes in small pieces and frees them when it is left. Two of glibc's
// habits would make the footprint creep over a session although nothing leaks:
// - an arena per thread: the raster threads would keep heaps of their own, which the levels fragment
//   one after another. One heap serves every thread instead.
// - a cache per thread of up to seven freed pieces of each small size, which malloc_trim does not
//   touch: after a level those pieces lie scattered over the level's freed pages and keep hundreds of
//   them resident, a different few hundred after every level. Measured over 45 levels of play, the
//   resident memory grew by about 1 MiB with the cache and by under half of that without; the frame
//   time did not change, and a level's load varied as much either way (156-224 ms). The cache is a
//   start-up setting only (the GLIBC_TUNABLES variable, read by the dynamic loader before any code of
//   ours runs; mallopt has no such setting), so the process starts itself again once with it set; a
//   variable the user set is left as it is.
//
// The restart runs /proc/self/exe again, which is this program only when the kernel started it
// directly. Under valgrind (its tool is the executable) or when the dynamic loader was started by
// hand (`ld.so ./wendo`, the loader is), a restart would run the wrong program or lose the run's
// set-up, so there the process runs on with the cache.
namespace {

#if defined(__GLIBC__) && !defined(WENDO_SANITIZER_ALLOCATOR)
// True when the file /proc/self/exe names is the one this function's code was loaded from, found by
// the code's address in /proc/self/maps (device and inode compared, not names).
bool startedDirectly() {
    struct stat exe {};
    if (stat("/proc/self/exe", &exe) != 0) {
        return false;
    }
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (maps == nullptr) {
        return false;
    }
    const auto here = reinterpret_cast<uintptr_t>(&startedDirectly);
    bool same = false;
    char line[PATH_MAX + 128];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long start = 0;
        unsigned long end = 0;
        unsigned major = 0;
        unsigned minor = 0;
        unsigned long inode = 0;
        if (std::sscanf(line, "%lx-%lx %*s %*s %x:%x %lu", &start, &end, &major, &minor, &inode) == 5 &&
            here >= start && here < end) {
            same = inode == exe.st_ino && makedev(major, minor) == exe.st_dev;
            break;
        }
    }
    std::fclose(maps);
    return same;
}
#endif

} // namespace

void setUpAllocator(char** argv) {
#if defined(__GLIBC__) && !defined(WENDO_SANITIZER_ALLOCATOR)
    mallopt(M_ARENA_MAX, 1);
    constexpr const char* tunables = "GLIBC_TUNABLES";
    if (std::getenv(tunables) != nullptr || argv == nullptr || argv[0] == nullptr || !startedDirectly()) {
        return;
    }
    // The executable's own path rather than /proc/self/exe, whose name the process would then go by.
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0 || setenv(tunables, "glibc.malloc.tcache_count=0", 1) != 0) {
        return;
    }
    self[length] = '\0';
    execv(self, argv);
    // Not restarted (the executable moved or deleted since it started): run on with the cache, and
    // keep the variable from any child.
    unsetenv(tunables);
#else
    (void)argv;
#endif
}

} // namespace wendo
