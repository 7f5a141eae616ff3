// Output files that appear whole or not at all.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tools/report_fixture.hpp"
#include "tools/whole_file.hpp"

namespace brantover::tools::testing {
namespace {

using WholeFile = report_folder;

// Sorted, because directory_iterator gives no order, and the tests compare whole lists.
std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The same path written twice must hold the second text, with no other file left in the folder.
TEST_F(WholeFile, WritesAndReplacesWithNothingElseLeft) {
    // Removes the file the fixture leaves in the folder, so that only p.svg may remain.
    std::filesystem::remove(at("Brantover.DEF"));
    std::string error;
    ASSERT_TRUE(write_whole_file(at("p.svg"), "first", error)) << error;
    ASSERT_TRUE(write_whole_file(at("p.svg"), "second", error)) << error;
    EXPECT_EQ(read_file(at("p.svg")), "second");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"p.svg"});

    // A new file's permissions are those the umask leaves of 0666.
    const mode_t mask = ::umask(027);
    ASSERT_TRUE(write_whole_file(at("q.svg"), "", error)) << error;
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(at("q.svg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(WholeFile, FaultsLeaveNothingBehind) {
    std::filesystem::create_directory(at("folder"));
    std::string error;
    EXPECT_FALSE(write_whole_file(at("none/p.svg"), "x", error));
    EXPECT_EQ(error, "cannot write '" + at("none/p.svg") + "': No such file or directory");
    EXPECT_FALSE(write_whole_file(at("folder"), "x", error));
    EXPECT_EQ(error, "cannot write '" + at("folder") + "': Is a directory");
    // After both failures the folder holds only what was there before: the fixture's file and the
    // made folder.
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"Brantover.DEF", "folder"}));
    // Writing onto a folder's path left nothing inside it.
    EXPECT_TRUE(std::filesystem::is_empty(at("folder")));
}

}  // namespace
}  // namespace brantover::tools::testing
