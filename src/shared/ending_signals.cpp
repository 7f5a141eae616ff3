// What an ending signal undoes, kept where its handler can reach it without
// taking memory or locks: a few fixed places, each filled before it is
// marked in use.
#include "shared/ending_signals.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace brantover {

namespace {

constexpr std::array<int, 4> ending = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

enum class undo : int { remove, cut_back };

struct place {
    volatile std::sig_atomic_t in_use = 0;
    undo what = undo::remove;
    int fd = -1;  // the folder, or the file cut back
    off_t length = 0;
    char leaf[NAME_MAX + 1] = {};
};

// A lock file, a hidden file that is to take a name and a report being
// appended are the most the storage file ever has at once.
std::array<place, 4> places;
int places_in_use = 0;
std::array<bool, ending.size()> handled{};  // the handler was set for this signal

extern "C" void undo_and_end(int signal) {
    const int saved = errno;
    for (const place& p : places) {
        if (p.in_use == 0) continue;
        if (p.what == undo::remove) {
            ::unlinkat(p.fd, p.leaf, 0);
        } else {
            [[maybe_unused]] const int cut = ::ftruncate(p.fd, p.length);
        }
    }
    // The handler was set to go at its first signal (SA_RESETHAND): the
    // signal raised again ends the program as it would have without it, as
    // soon as this returns.
    ::raise(signal);
    errno = saved;
}

void take_the_signals() {
    for (std::size_t k = 0; k < ending.size(); ++k) {
        struct sigaction now {};
        if (::sigaction(ending[k], nullptr, &now) != 0) continue;
        // Ignored, or handled by someone else: theirs to decide.
        if ((now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler != SIG_DFL) continue;
        struct sigaction undoing {};
        undoing.sa_handler = undo_and_end;
        sigemptyset(&undoing.sa_mask);
        for (const int sig : ending) sigaddset(&undoing.sa_mask, sig);
        undoing.sa_flags = SA_RESETHAND;
        handled[k] = ::sigaction(ending[k], &undoing, nullptr) == 0;
    }
}

void give_the_signals_back() {
    for (std::size_t k = 0; k < ending.size(); ++k) {
        if (!handled[k]) continue;
        handled[k] = false;
        struct sigaction now {};
        if (::sigaction(ending[k], nullptr, &now) != 0) continue;
        if ((now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == undo_and_end)
            ::signal(ending[k], SIG_DFL);
    }
}

int take_place(undo what, int fd, off_t length, std::string_view leaf) {
    if (leaf.size() > NAME_MAX) return -1;
    const ending_signals_held held;
    for (std::size_t k = 0; k < places.size(); ++k) {
        place& p = places[k];
        if (p.in_use != 0) continue;
        p.what = what;
        p.fd = fd;
        p.length = length;
        std::memcpy(p.leaf, leaf.data(), leaf.size());
        p.leaf[leaf.size()] = '\0';
        std::atomic_signal_fence(std::memory_order_seq_cst);
        p.in_use = 1;
        if (places_in_use++ == 0) take_the_signals();
        return int(k);
    }
    return -1;
}

}  // namespace

ending_signals_held::ending_signals_held() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int sig : ending) sigaddset(&signals, sig);
    ::sigprocmask(SIG_BLOCK, &signals, &before_);
}

ending_signals_held::~ending_signals_held() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

undone_on_signal undone_on_signal::removed(int folder, std::string_view leaf) {
    return undone_on_signal(take_place(undo::remove, folder, 0, leaf));
}

undone_on_signal undone_on_signal::cut_back(int fd, off_t length) {
    return undone_on_signal(take_place(undo::cut_back, fd, length, ""));
}

undone_on_signal::undone_on_signal(undone_on_signal&& other) noexcept
    : slot_(std::exchange(other.slot_, -1)) {}

undone_on_signal& undone_on_signal::operator=(undone_on_signal&& other) noexcept {
    if (this != &other) {
        reset();
        slot_ = std::exchange(other.slot_, -1);
    }
    return *this;
}

void undone_on_signal::reset() {
    if (slot_ < 0) return;
    const ending_signals_held held;
    places[std::size_t(slot_)].in_use = 0;
    slot_ = -1;
    if (--places_in_use == 0) give_the_signals_back();
}

}  // namespace brantover
