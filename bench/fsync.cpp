// The floor of a durable write: rewriting a few bytes of a small file and fsync-ing it, in the
// same kind of temporary folder the signed-request benchmark keeps its store in. A nonce that is
// durable before its request leaves cannot cost less than this.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "bench/temp_dir.h"

namespace {

class SmallFile {
  public:
    explicit SmallFile(const std::filesystem::path& path)
        : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {
        if (fd_ < 0) throw std::runtime_error("cannot create " + path.string());
    }
    ~SmallFile() { close(fd_); }
    SmallFile(const SmallFile&) = delete;
    SmallFile& operator=(const SmallFile&) = delete;

    void rewrite(const char* bytes, std::size_t size) {
        if (pwrite(fd_, bytes, size, 0) != static_cast<ssize_t>(size))
            throw std::runtime_error("write failed");
    }
    int fd() const { return fd_; }

  private:
    int fd_;
};

void BM_FsyncSmallFile(benchmark::State& state) {
    TempDir dir;
    SmallFile file(dir.path() / "nonce");
    char text[] = "00000000000000000000";
    for (auto _ : state) {
        ++text[19];
        file.rewrite(text, sizeof text - 1);
        if (fsync(file.fd()) != 0) state.SkipWithError("fsync failed");
    }
    state.SetLabel(dir.path().parent_path().string());
}
BENCHMARK(BM_FsyncSmallFile)->UseRealTime();

void BM_FdatasyncSmallFile(benchmark::State& state) {
    TempDir dir;
    SmallFile file(dir.path() / "nonce");
    char text[] = "00000000000000000000";
    for (auto _ : state) {
        ++text[19];
        file.rewrite(text, sizeof text - 1);
        if (fdatasync(file.fd()) != 0) state.SkipWithError("fdatasync failed");
    }
    state.SetLabel(dir.path().parent_path().string());
}
BENCHMARK(BM_FdatasyncSmallFile)->UseRealTime();

}  // namespace
