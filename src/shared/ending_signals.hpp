// The signals that end a console program from the keyboard, the terminal or
// the system (SIGHUP, SIGINT, SIGQUIT, SIGTERM), and what they undo before
// the program ends.
//
// A file that is not complete yet must not outlive the program under a name
// of its own: a hidden file that was to take the name, a lock file beside a
// name, a report half appended to a file. Each is registered here while it
// exists; an ending signal whose action is the default (not ignored, not
// handled by someone else) first removes or cuts them back and then ends the
// program as it would have ended without them. Only SIGKILL (and a crash of
// the machine) can leave one behind.
#pragma once

#include <string_view>

#include <signal.h>
#include <sys/types.h>

namespace brantover {

// Holds the ending signals back while it lives: a signal that comes
// meanwhile takes effect when it goes. For the steps that must not be cut in
// two, such as a file taking its name and its registration here going.
class ending_signals_held {
  public:
    ending_signals_held();
    ~ending_signals_held();
    ending_signals_held(const ending_signals_held&) = delete;
    ending_signals_held& operator=(const ending_signals_held&) = delete;

  private:
    sigset_t before_{};
};

// One thing an ending signal undoes, for as long as this lives. Empty when
// nothing is registered (also when the few places there are, are all taken:
// then only the program's own way out undoes it). End or replace it while
// the ending signals are held where the undoing would harm what follows,
// for instance right after the file it removes has taken its name.
class undone_on_signal {
  public:
    undone_on_signal() = default;
    // Removes the name `leaf` in the folder `folder` (a descriptor that must
    // stay open meanwhile).
    static undone_on_signal removed(int folder, std::string_view leaf);
    // Cuts the file `fd` back to `length` bytes.
    static undone_on_signal cut_back(int fd, off_t length);

    undone_on_signal(undone_on_signal&& other) noexcept;
    undone_on_signal& operator=(undone_on_signal&& other) noexcept;
    undone_on_signal(const undone_on_signal&) = delete;
    undone_on_signal& operator=(const undone_on_signal&) = delete;
    ~undone_on_signal() { reset(); }

    // No longer undone.
    void reset();
    explicit operator bool() const { return slot_ >= 0; }

  private:
    explicit undone_on_signal(int slot) : slot_(slot) {}
    int slot_ = -1;
};

}  // namespace brantover
