// Opening a storage file once and reading it from its start in each pass.
#include "tools/report_file.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brantover::tools {

bool open_report_file(const std::string& name, report_file& file, std::string& error) {
    close_report_file(file);
    // Not blocking on a named pipe that nobody writes to: it is refused below.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot open '" + name + "': " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        error = "cannot read '" + name +
                "': " + (S_ISDIR(st.st_mode) ? "it is a directory" : std::strerror(errno));
        ::close(fd);
        return false;
    }
    // Each pass reads from the start again, which a pipe cannot do.
    if (::lseek(fd, 0, SEEK_SET) < 0) {
        error = "cannot read '" + name + "': it is not a file that can be read twice (" +
                std::strerror(errno) + ")";
        ::close(fd);
        return false;
    }
    file = {name, fd};
    return true;
}

void close_report_file(report_file& file) {
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
}

bool read_report_file(report_file& file, const report_sink& sink, std::string& error) {
    read_error bad;
    const bool ok = ::lseek(file.fd, 0, SEEK_SET) == 0 && read_stored_reports(file.fd, sink, bad);
    if (!ok)
        error = file.name + (bad.line > 0 ? ":" + std::to_string(bad.line) : "") + ": " +
                (bad.message.empty() ? "cannot read the file from its start" : bad.message);
    return ok;
}

bool check_report_file(report_file& file, std::vector<report_summary>& reports,
                       std::string& error) {
    reports.clear();
    report_sink sink;
    sink.table_opens = [&](long, const report_header& header) {
        reports.push_back({header, 0});
        return true;
    };
    sink.table_closes = [&](long, long rows) { reports.back().rows = rows; };
    return read_report_file(file, sink, error);
}

std::string no_such_report(const report_file& file, std::size_t reports, long number) {
    return file.name + " holds " + std::to_string(reports) +
           (reports == 1 ? " report" : " reports") + "; there is no report " +
           std::to_string(number);
}

}  // namespace brantover::tools
