// What the program settles with the operating system before its first
// question, as a process of its own (never in-process under the tests).
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include "run/driver.hpp"

namespace brantover {

void prepare_process() {
    // A closed standard descriptor would be taken by the next file the
    // program opens: the defaults file would become the answers, or the
    // storage file the console. Each closed one reads and writes nothing.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
    // A console that stops reading (a closed pipe) is a refused write, which
    // ends the run with its diagnostic and every stored report whole, not a
    // silent death.
    std::signal(SIGPIPE, SIG_IGN);
    // Likewise a file grown to the user's file size limit is a refused write
    // (the report is taken out of the file and the run ends with its
    // diagnostic), not a death in the middle of a report.
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace brantover
