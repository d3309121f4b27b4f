#include "files/bounded_read.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wendo::files {

namespace {

BoundedRead failed(ReadFailure failure, int errorNumber = 0) {
    BoundedRead read;
    read.failure = failure;
    read.errorNumber = errorNumber;
    return read;
}

// Closes the descriptor when the read is over, whichever way it ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor() {
        if (_fd >= 0) {
            ::close(_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return _fd; }

private:
    int _fd;
};

} // namespace

BoundedRead readBounded(const std::filesystem::path& path, uint64_t limit) {
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return failed(errno == ENOENT ? ReadFailure::missing : ReadFailure::cannotOpen, errno);
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        return failed(ReadFailure::cannotRead, errno);
    }
    if (S_ISDIR(status.st_mode)) {
        return failed(ReadFailure::folder);
    }
    BoundedRead read;
    if (S_ISREG(status.st_mode)) {
        if (static_cast<uint64_t>(status.st_size) > limit) {
            return failed(ReadFailure::tooLarge);
        }
        read.bytes.reserve(static_cast<size_t>(status.st_size));
    }
    // One byte past the limit tells a file of exactly `limit` bytes from a longer one.
    constexpr size_t kChunk = 64 * 1024;
    for (;;) {
        const uint64_t room = limit + 1 - read.bytes.size();
        const size_t want = room < kChunk ? static_cast<size_t>(room) : kChunk;
        const size_t had = read.bytes.size();
        read.bytes.resize(had + want);
        const ssize_t got = ::read(fd.get(), read.bytes.data() + had, want);
        if (got < 0 && errno == EINTR) {
            read.bytes.resize(had);
            continue;
        }
        if (got < 0) {
            return failed(ReadFailure::cannotRead, errno);
        }
        read.bytes.resize(had + static_cast<size_t>(got));
        if (got == 0) {
            return read;
        }
        if (read.bytes.size() > limit) {
            return failed(ReadFailure::tooLarge);
        }
    }
}

std::string byteSize(uint64_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) {
        return std::to_string(bytes >> 20) + " MiB";
    }
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) {
        return std::to_string(bytes >> 10) + " KiB";
    }
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string describe(const BoundedRead& read, uint64_t limit) {
    switch (read.failure) {
    case ReadFailure::none:
        return "read";
    case ReadFailure::missing:
        return "no such file";
    case ReadFailure::folder:
        return "it is a folder";
    case ReadFailure::tooLarge:
        return "it is larger than " + byteSize(limit);
    case ReadFailure::cannotOpen:
    case ReadFailure::cannotRead:
        break;
    }
    return std::strerror(read.errorNumber);
}

} // namespace wendo::files
