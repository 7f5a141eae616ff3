// A file descriptor closed by its owner's destructor.
#pragma once

#include <unistd.h>

#include <utility>

namespace brantover {

class unique_fd {
  public:
    unique_fd() = default;
    explicit unique_fd(int fd) : fd_(fd) {}
    unique_fd(unique_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    unique_fd& operator=(unique_fd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;
    ~unique_fd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Closes the descriptor held (if any) and holds `fd`. The result of the
    // close: 0, or -1 with errno set.
    int reset(int fd = -1) {
        const int result = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = fd;
        return result;
    }

  private:
    int fd_ = -1;
};

}  // namespace brantover
