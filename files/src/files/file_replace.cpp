/*
 * Fills a temporary file beside the destination and renames it into place as the last step. The
 * first reason for a failure is kept in a string that also steers the flow: while it is empty the
 * next step may run, and once it is set the temporary is unlinked and the reason returned.
 */
#include "files/file_replace.hpp"

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace wendo::files {

namespace {

// The permissions an ordinary new file gets. umask cannot be read without setting it; the two calls
// are back to back and nothing of ours creates files concurrently.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

Failure failure(const std::filesystem::path& path, const std::string& why) {
    return fail("cannot write " + path.string() + ": " + why);
}

} // namespace

Status replaceFile(const std::filesystem::path& path, const std::function<Status(std::FILE*)>& write) {
    assert(write && "replaceFile without a writer");
    if (path.empty() || !path.has_filename()) {
        return failure(path, "not a file name");
    }
    // A bare name such as "out.bin" has no parent. Staying in one folder matters because rename
    // cannot cross file systems.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return failure(path, std::strerror(errno));
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        // Saved first, since close and unlink may overwrite errno.
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return failure(path, std::strerror(error));
    }
    const Status written = write(file);
    std::string why = written ? std::string() : written.error();
    // mkstemp creates the file as 0600, hence the fchmod.
    if (why.empty() && (::fchmod(fd, newFileMode()) != 0 || std::fflush(file) != 0 || std::ferror(file))) {
        why = std::strerror(errno);
    }
    // Closed even after a failure, to release the stream and its descriptor; an earlier reason is
    // kept.
    if (std::fclose(file) != 0 && why.empty()) {
        why = std::strerror(errno);
    }
    if (why.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) {
        why = std::strerror(errno);
    }
    if (!why.empty()) {
        ::unlink(temporary.c_str());
        return failure(path, why);
    }
    return {};
}

} // namespace wendo::files
