/*
 * Loads a whole file into memory under a byte cap. The path is opened once, and the type check,
 * the size check and the reads all use that descriptor, so they concern the same file even if the
 * path is renamed meanwhile. The loop applies the cap again to the bytes received, which covers
 * pipes, devices and files that grow after the size check.
 */
#include "files/bounded_read.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wendo::files {

namespace {

// Closes the descriptor when the read is over, whichever way it ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor() {
        if (_fd >= 0) {
            ::close(_fd);
        }
    }
    // A copy would close the same number twice, and by then it might belong to another open file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return _fd; }

private:
    int _fd;
};

Failure tooLarge(uint64_t limit) {
    return fail("it is larger than " + byteSize(limit));
}

} // namespace

Result<std::vector<uint8_t>> readBounded(const std::filesystem::path& path, uint64_t limit) {
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return fail(errno == ENOENT ? "no such file" : std::strerror(errno));
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        return fail(std::strerror(errno));
    }
    if (S_ISDIR(status.st_mode)) {
        return fail("it is a folder");
    }
    std::vector<uint8_t> bytes;
    if (S_ISREG(status.st_mode)) {
        if (static_cast<uint64_t>(status.st_size) > limit) {
            return tooLarge(limit);
        }
        bytes.reserve(static_cast<size_t>(status.st_size));
    }
    // One byte past the limit tells a file of exactly `limit` bytes from a longer one.
    constexpr size_t kChunk = 64 * 1024;
    for (;;) {
        // With limit 4 and a four-byte file, the first pass asks for 5 and gets 4, and the second
        // asks for 1 and gets 0, which ends the read.
        const uint64_t room = limit + 1 - bytes.size();
        const size_t want = room < kChunk ? static_cast<size_t>(room) : kChunk;
        const size_t had = bytes.size();
        bytes.resize(had + want);
        const ssize_t got = ::read(fd.get(), bytes.data() + had, want);
        // An interrupted read delivered nothing, so the room added for it is dropped before
        // retrying.
        if (got < 0 && errno == EINTR) {
            bytes.resize(had);
            continue;
        }
        if (got < 0) {
            return fail(std::strerror(errno));
        }
        bytes.resize(had + static_cast<size_t>(got));
        if (got == 0) {
            return bytes;
        }
        if (bytes.size() > limit) {
            return tooLarge(limit);
        }
    }
}

std::string byteSize(uint64_t bytes) {
    // Only exact multiples get a larger unit: 2048 gives "2 KiB", 1536 stays "1536 bytes".
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) {
        return std::to_string(bytes >> 20) + " MiB";
    }
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) {
        return std::to_string(bytes >> 10) + " KiB";
    }
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

} // namespace wendo::files
