// Opening a storage file once and reading it from its start in each pass.
#include "tools/report_file.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/file_kind.hpp"

namespace brantover::tools {

namespace {

// Each pass reads a file of an end from its start: a device such as
// /dev/zero never ends, and a pipe cannot be read twice.
bool not_regular(const std::string& name, const struct stat& st, std::string& error) {
    if (S_ISREG(st.st_mode)) return false;
    // A directory reads "cannot read 'x': it is a directory", without the added ", not a regular
    // file".
    error = "cannot read '" + name + "': it is " + kind_of_file(st.st_mode) +
            (S_ISDIR(st.st_mode) ? "" : ", not a regular file");
    return true;
}

}  // namespace

bool open_report_file(const std::string& name, report_file& file, std::string& error) {
    close_report_file(file);
    // A device is not even opened (opening some has effects); the open file
    // is checked again, in case the name changed in between.
    struct stat st {};
    // When stat fails, nothing is refused here, and open below reports the failure with errno.
    if (::stat(name.c_str(), &st) == 0 && not_regular(name, st, error)) return false;
    // Not blocking on a named pipe that nobody writes to: it is refused below.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot open '" + name + "': " + std::strerror(errno);
        return false;
    }
    // This checks the object actually opened, because the name may have changed since the stat
    // above.
    if (::fstat(fd, &st) != 0) {
        error = "cannot read '" + name + "': " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (not_regular(name, st, error)) {
        ::close(fd);
        return false;
    }
    // The size and modification time are kept so that read_report_file can tell whether the file
    // changed after this open.
    file = {name, fd, st.st_size, st.st_mtim};
    return true;
}

void close_report_file(report_file& file) {
    // The descriptor is set to -1, so closing twice, or closing a file never opened, is harmless.
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
}

namespace {

bool read_pass(report_file& file, const report_sink& sink, std::string& error) {
    read_error bad;
    // Every pass rewinds to the start. A failed lseek leaves `bad` empty, which gives the message
    // "cannot read the file from its start".
    const bool ok = ::lseek(file.fd, 0, SEEK_SET) == 0 && read_stored_reports(file.fd, sink, bad);
    if (ok) return true;
    if (bad.changed)
        error = file.name + " changed while it was read";
    else
        error = file.name + (bad.line > 0 ? ":" + std::to_string(bad.line) : "") + ": " +
                (bad.message.empty() ? "cannot read the file from its start" : bad.message);
    return false;
}

}  // namespace

bool check_report_file(report_file& file, std::vector<report_summary>& reports,
                       std::string& error) {
    reports.clear();
    report_sink sink;
    sink.table_opens = [&](long, const report_header& header) {
        // Each report opens as complete with 0 rows. Its table's close later sets the row count on
        // the last one.
        reports.push_back({header, 0, true});
        return true;
    };
    sink.table_closes = [&](long, long rows) { reports.back().rows = rows; };
    sink.report_cut = [&](long number, const report_header& header, long rows) {
        // A report cut before its table opened is added here. In either case it is marked
        // incomplete, with the rows read up to the cut.
        if (long(reports.size()) < number) reports.push_back({header, 0, true});
        reports.back().rows = rows;
        reports.back().complete = false;
    };
    return read_pass(file, sink, error);
}

bool read_report_file(report_file& file, const std::vector<report_summary>& reports,
                      const report_sink& sink, std::string& error) {
    report_sink checked = sink;
    // The sink gets the summaries from check_report_file, so that the pass can compare the reports
    // against them.
    checked.same_as = &reports;
    if (!read_pass(file, checked, error)) return false;
    struct stat st {};
    // This compares the size and the modification time, to the nanosecond, with those recorded at
    // the open.
    if (::fstat(file.fd, &st) != 0 || st.st_size != file.size ||
        st.st_mtim.tv_sec != file.changed_at.tv_sec ||
        st.st_mtim.tv_nsec != file.changed_at.tv_nsec) {
        error = file.name + " changed while it was read";
        return false;
    }
    return true;
}

long choose_report(const report_file& file, const std::vector<report_summary>& reports, long asked,
                   std::string& error) {
    if (asked > long(reports.size())) {
        error = no_such_report(file, reports.size(), asked);
        return 0;
    }
    // An asked number of 0 means the last report: with 3 reports, 3.
    const long chosen = asked == 0 ? long(reports.size()) : asked;
    // Only a complete report can be chosen. 0 signals the refusal, and `error` says why.
    if (!reports[std::size_t(chosen - 1)].complete) {
        error = incomplete_report(file, reports, chosen);
        return 0;
    }
    return chosen;
}

std::vector<long> complete_reports(const std::vector<report_summary>& reports) {
    std::vector<long> numbers;
    for (std::size_t k = 0; k < reports.size(); ++k)
        if (reports[k].complete) numbers.push_back(long(k) + 1);
    return numbers;
}

std::string no_such_report(const report_file& file, std::size_t reports, long number) {
    return file.name + " holds " + std::to_string(reports) +
           (reports == 1 ? " report" : " reports") + "; there is no report " +
           std::to_string(number);
}

std::string incomplete_report(const report_file& file, const std::vector<report_summary>& reports,
                              long number) {
    const long before = long(complete_reports(reports).size());
    // The wording follows the count of complete reports: none adds nothing, 4 adds "; reports 1 to
    // 4 are complete".
    const std::string complete = before == 0   ? ""
                                 : before == 1 ? "; report 1 is complete"
                                 : before == 2
                                     ? "; reports 1 and 2 are complete"
                                     : "; reports 1 to " + std::to_string(before) + " are complete";
    return file.name + ": report " + std::to_string(number) + " (line " +
           std::to_string(reports[std::size_t(number - 1)].header.first_line) +
           ") is incomplete: the file ends inside it" + complete;
}

}  // namespace brantover::tools
