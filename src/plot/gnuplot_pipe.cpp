// gnuplot as a child process behind three pipes.
//
// The script goes in while the picture and the messages come out, all in one
// poll loop: gnuplot starts writing a picture before it has read the whole
// script, and a pipe holds only so much, so writing everything first could
// leave both sides waiting on each other.
#include "plot/gnuplot_pipe.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shared/unique_fd.hpp"

namespace brantover::plot {

namespace {

// The two ends of a pipe, closed with it; neither is inherited past exec.
struct pipe_ends {
    unique_fd read, write;
};

bool make_pipe(pipe_ends& p) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    p.read.reset(fds[0]);
    p.write.reset(fds[1]);
    return true;
}

// Appends what is ready on `fd`; closes it at its end.
void drain(unique_fd& fd, std::string& into) {
    char buf[65536];
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n > 0)
        into.append(buf, std::size_t(n));
    else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        fd.reset();
}

}  // namespace

gnuplot_run run_gnuplot(const std::string& gnuplot, std::string_view script) {
    gnuplot_run run;
    pipe_ends in, out, err;
    if (!make_pipe(in) || !make_pipe(out) || !make_pipe(err)) {
        run.failure = std::string("cannot make a pipe: ") + std::strerror(errno);
        return run;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        run.failure = std::string("cannot start gnuplot: ") + std::strerror(errno);
        return run;
    }
    if (child == 0) {
        // The copies on 0, 1 and 2 stay open across exec; every pipe end
        // itself closes there.
        ::dup2(in.read.get(), 0);
        ::dup2(out.write.get(), 1);
        ::dup2(err.write.get(), 2);
        const char* argv[] = {"gnuplot", "--default-settings", nullptr};
        ::execv(gnuplot.c_str(), const_cast<char* const*>(argv));
        const char* msg = "cannot run gnuplot\n";
        [[maybe_unused]] const ssize_t n = ::write(2, msg, std::strlen(msg));
        ::_exit(127);
    }
    in.read.reset();
    out.write.reset();
    err.write.reset();
    unique_fd& to_gnuplot = in.write;
    unique_fd& from_out = out.read;
    unique_fd& from_err = err.read;
    ::fcntl(to_gnuplot.get(), F_SETFL, ::fcntl(to_gnuplot.get(), F_GETFL) | O_NONBLOCK);

    // gnuplot may stop reading early (it ends at an error); that must not
    // end this process.
    struct sigaction ignore = {};
    struct sigaction previous = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);

    std::size_t sent = 0;
    if (script.empty()) to_gnuplot.reset();
    while (to_gnuplot || from_out || from_err) {
        pollfd fds[3];
        nfds_t n = 0;
        const auto watch = [&](const unique_fd& fd, short events) {
            if (fd) fds[n++] = {fd.get(), events, 0};
        };
        watch(to_gnuplot, POLLOUT);
        watch(from_out, POLLIN);
        watch(from_err, POLLIN);
        if (::poll(fds, n, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (nfds_t k = 0; k < n; ++k) {
            if (fds[k].revents == 0) continue;
            if (fds[k].fd == to_gnuplot.get()) {
                const ssize_t w =
                    ::write(to_gnuplot.get(), script.data() + sent, script.size() - sent);
                if (w > 0) sent += std::size_t(w);
                if ((w < 0 && errno != EAGAIN && errno != EINTR) || sent == script.size())
                    to_gnuplot.reset();
            } else if (fds[k].fd == from_out.get()) {
                drain(from_out, run.picture);
            } else {
                drain(from_err, run.messages);
            }
        }
    }
    to_gnuplot.reset();
    from_out.reset();
    from_err.reset();
    ::sigaction(SIGPIPE, &previous, nullptr);

    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        run.ok = true;
    } else if (WIFEXITED(status)) {
        run.failure = "gnuplot failed with exit status " + std::to_string(WEXITSTATUS(status));
    } else {
        run.failure = "gnuplot was ended by signal " + std::to_string(WTERMSIG(status));
    }
    return run;
}

}  // namespace brantover::plot
