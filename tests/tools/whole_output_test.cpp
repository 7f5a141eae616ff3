// Output files that appear whole or not at all, under their names only when
// standard output has taken the tool's text, never in place of anything but
// a regular file.
#include <gtest/gtest.h>

#include <sstream>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "tools/report_fixture.hpp"
#include "tools/whole_output.hpp"

namespace brantover::tools::testing {
namespace {

using WholeOutput = report_folder;

using brantover::testing::names_in;

mode_t mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

// Writes `content` to `path` and finishes with `text` on `out`.
bool write_output(const std::string& path, const std::string& content, std::ostream& out,
                  const std::string& text, std::string& error) {
    output_file file;
    if (!file.open(path, error)) return false;
    file.write(content);
    return finish_outputs({&file}, out, text, error);
}

TEST_F(WholeOutput, NewAndReplacedFilesWithNothingElseLeft) {
    std::filesystem::remove(at("Brantover.DEF"));
    std::ostringstream out;
    std::string error;
    // A new file's permissions are those the umask leaves of 0666.
    const mode_t mask = ::umask(027);
    ASSERT_TRUE(write_output(at("p.svg"), "first", out, "done\n", error)) << error;
    ::umask(mask);
    EXPECT_EQ(mode_of(at("p.svg")) & 0777, 0640u);
    EXPECT_EQ(out.str(), "done\n");

    // A replaced file keeps its permissions; a large file is written in pieces.
    ASSERT_EQ(::chmod(at("p.svg").c_str(), 0600), 0);
    const std::string large(300'000, 'x');
    ASSERT_TRUE(write_output(at("p.svg"), large, out, "", error)) << error;
    EXPECT_EQ(read_file(at("p.svg")), large);
    EXPECT_EQ(mode_of(at("p.svg")) & 07777, 0600u);

    // Through a symbolic link the file it leads to is replaced; the link stays.
    std::filesystem::create_symlink("p.svg", at("link.svg"));
    ASSERT_TRUE(write_output(at("link.svg"), "through", out, "", error)) << error;
    EXPECT_TRUE(S_ISLNK(mode_of(at("link.svg"))));
    EXPECT_EQ(read_file(at("p.svg")), "through");
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"link.svg", "p.svg"}));
}

TEST_F(WholeOutput, AFailingStandardOutputLeavesTheFilesAsTheyWere) {
    write_file(at("old.s2p"), "old\n");
    std::ostringstream refusing;
    refusing.setstate(std::ios::badbit);
    std::string error;
    EXPECT_FALSE(write_output(at("old.s2p"), "new\n", refusing, "text", error));
    EXPECT_EQ(error, "cannot write to standard output");
    EXPECT_FALSE(write_output(at("new.s2p"), "new\n", refusing, "text", error));
    EXPECT_EQ(read_file(at("old.s2p")), "old\n");
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"Brantover.DEF", "old.s2p"}));

    // An output never finished leaves nothing either.
    {
        output_file abandoned;
        ASSERT_TRUE(abandoned.open(at("old.s2p"), error)) << error;
        abandoned.write(std::string(200'000, 'y'));
    }
    EXPECT_EQ(read_file(at("old.s2p")), "old\n");
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"Brantover.DEF", "old.s2p"}));
}

// Names that are not regular files are refused before anything is written,
// and stay what they were.
TEST_F(WholeOutput, NamesThatAreNoRegularFilesAreRefused) {
    std::filesystem::create_directory(at("folder"));
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_name = at("socket");
    ASSERT_LT(socket_name.size(), sizeof address.sun_path);
    std::copy(socket_name.begin(), socket_name.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    std::filesystem::create_symlink(at("nothing"), at("dangling"));
    // A device node as the output name: as root it could be /dev/null itself.
    const bool device = ::mknod(at("devfull.svg").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;

    struct refusal {
        std::string name, says;
    };
    std::vector<refusal> refusals = {
        {at("folder"), "it is a directory, not a regular file"},
        {at("fifo"), "it is a named pipe, not a regular file"},
        {at("socket"), "it is a socket, not a regular file"},
        {"/dev/null", "it is a character device, not a regular file"},
        {at("dangling"), "it is a symbolic link to a missing file"},
        {at("none/p.svg"), "No such file or directory"},
        {at("new/"), "Is a directory"},
    };
    if (device)
        refusals.push_back({at("devfull.svg"), "it is a character device, not a regular file"});
    for (const refusal& r : refusals) {
        output_file file;
        std::string error;
        EXPECT_FALSE(file.open(r.name, error));
        EXPECT_EQ(error, "cannot write '" + r.name + "': " + r.says);
    }
    ::close(sock);
    EXPECT_TRUE(S_ISFIFO(mode_of(at("fifo"))));
    EXPECT_TRUE(S_ISSOCK(mode_of(at("socket"))));
    EXPECT_TRUE(std::filesystem::is_empty(at("folder")));
    if (device) {
        EXPECT_TRUE(S_ISCHR(mode_of(at("devfull.svg"))));
    }
}

}  // namespace
}  // namespace brantover::tools::testing
