/*
 * Reads a file's bytes only after fstat shows it is a regular file, then lets Qt decode them; any
 * failure along the way gives a null image. The descriptor wrapper closes the file on every return
 * from the read loop.
 */
#include "framework/scan/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <optional>

namespace fw {

namespace {

// Closes the descriptor whatever way the read ends.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

std::optional<QByteArray> readRegularFile(const std::string& path) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) return std::nullopt;
    struct stat info {};
    // fstat on the open descriptor checks the very file that was opened, not whatever the path
    // names afterwards.
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

    QByteArray bytes;
    char chunk[64 * 1024];
    // Reads in 64 KiB chunks until end of file; an interrupted read is retried, and any other
    // error drops the whole file.
    for (;;) {
        const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
        if (n == 0) return bytes;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        bytes.append(chunk, static_cast<qsizetype>(n));
    }
}

}  // namespace

QImage readImageFile(const std::string& path) {
    const auto bytes = readRegularFile(path);
    return bytes ? QImage::fromData(*bytes) : QImage();
}

}  // namespace fw
