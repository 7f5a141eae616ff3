// Faults of the two files that only a stand-in can provoke: a read that fails
// in the middle of a line of the defaults file, and a storage file whose
// close fails when another file is named.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "report/storage.hpp"
#include "report/text_fields.hpp"

namespace brantover {
namespace {

TEST(FileFaults, AReadErrorWithinALineIsAReadErrorNotAShortLine) {
    // The first piece of the file ended inside the line "1000"; the next
    // read fails (a folder's descriptor stands in for a failing device).
    const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    line_source src = file_source(folder);
    const std::string piece = "header\n10";
    std::copy(piece.begin(), piece.end(), src.buf.begin());
    src.len = piece.size();

    EXPECT_EQ(read_text_field(src).status, read_status::ok);
    const number_read r = read_number_field(src);
    EXPECT_EQ(r.status, read_status::read_error);
    EXPECT_EQ(src.error, EISDIR);
    EXPECT_EQ(src.lines_read, 1);
    EXPECT_EQ(read_number_field(src).status, read_status::read_error);  // and stays failed
    ::close(folder);
}

TEST(FileFaults, AConnectedFileThatCannotBeClosedWhenAnotherIsNamed) {
    std::string templ = (std::filesystem::temp_directory_path() / "brantover-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    const int folder = ::open(templ.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);

    storage_file sf;
    ASSERT_TRUE(storage_open(sf, folder, "A", {}));
    ASSERT_TRUE(storage_write(sf, "\r\n      header\r\n"));
    ::close(sf.fd.get());  // a descriptor closed behind the program's back stands in
    EXPECT_FALSE(storage_open(sf, folder, "B", {}));
    EXPECT_TRUE(sf.failed);
    EXPECT_EQ(sf.failed_operation, "cannot open storage file 'B'");
    EXPECT_EQ(sf.reason, "Error closing file in OPEN statement");
    EXPECT_FALSE(sf.fd);
    EXPECT_FALSE(std::filesystem::exists(templ + "/B"));

    ::close(folder);
    std::filesystem::remove_all(templ);
}

}  // namespace
}  // namespace brantover
