// What brantover-design leaves on disk, run as users run it: every output
// whole or absent whatever fails (standard output included) or ends it
// (SIGKILL included), never a device in place of a file, a replaced file's
// permissions kept, a file the user may not write refused, and memory that
// does not grow with the Touchstone file.
#include <csignal>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "design_tool/design_fixture.hpp"

namespace brantover::design_tool::testing {
namespace {

using DesignOutputs = design_tool;

const std::vector<std::string> bessel = {"--response", "bessel", "--n", "5",    "--f0",
                                         "2400",       "--bw",   "100", "--qu", "2000"};

using brantover::testing::names_in;

void expect_refusal(const tool_result& r, const std::string& says) {
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "brantover-design: " + says + "\n");
}

// Standard output that refuses the text (a full device, or closed): status
// 2, and the Touchstone file named is left as it was, for the text and for
// the CSV.
TEST_F(DesignOutputs, AFailingStandardOutputLeavesTheTouchstoneFileAsItWas) {
    write_file(at("old.s2p"), "old\n");
    for (const output_to to : {output_to::full_device, output_to::closed}) {
        for (const bool csv : {false, true}) {
            SCOPED_TRACE(std::string(to == output_to::closed ? "closed" : "/dev/full") +
                         (csv ? ", CSV" : ", text"));
            std::vector<std::string> args = with(bessel, {"--touchstone", "old.s2p"});
            if (csv) args.push_back("--csv");
            const tool_result r = run_design(dir, args, to);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, "brantover-design: cannot write to standard output\n");
            EXPECT_EQ(read_file(at("old.s2p")), "old\n");
            EXPECT_EQ(names_in(dir), (std::vector<std::string>{"Brantover.DEF", "old.s2p"}));
        }
    }
    // With standard output taking the text, the file is replaced.
    const tool_result r = run_design(dir, with(bessel, {"--touchstone", "old.s2p"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(touchstone_rows(read_file(at("old.s2p"))).size(), 801u);
}

// A file system that takes no more (here a file size limit, as a full disk
// would): the older file stays, nothing else is left, and the tool says why.
TEST_F(DesignOutputs, AFullDiskLeavesTheOlderFile) {
    write_file(at("old.s2p"), "old\n");
    const std::vector<std::string> limited = {
        "/bin/bash", "-c", "ulimit -f 100 && trap '' XFSZ && exec \"$0\" \"$@\""};
    const tool_result r = run_design(dir,
                                     with(bessel, {"--touchstone", "old.s2p", "--start", "1",
                                                   "--stop", "2000", "--step", "0.1"}),
                                     output_to::file, limited);
    expect_refusal(r, "cannot write 'old.s2p': File too large");
    EXPECT_EQ(read_file(at("old.s2p")), "old\n");
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"Brantover.DEF", "old.s2p"}));
}

TEST_F(DesignOutputs, DevicesAreRefusedAndPermissionsKept) {
    // A device node as output, as root could name /dev/null: refused, and
    // still a device.
    if (::mknod(at("devfull.s2p").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
        expect_refusal(run_design(dir, with(bessel, {"--touchstone", "devfull.s2p"})),
                       "cannot write 'devfull.s2p': it is a character device, not a regular file");
        struct stat st {};
        ASSERT_EQ(::stat(at("devfull.s2p").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    // A report that is a device never ends: refused at once.
    expect_refusal(run_design(dir, {"/dev/zero"}),
                   "cannot read '/dev/zero': it is a character device, not a regular file");

    // A private file stays private when replaced.
    write_file(at("private.s2p"), "old\n");
    ASSERT_EQ(::chmod(at("private.s2p").c_str(), 0600), 0);
    ASSERT_EQ(run_design(dir, with(bessel, {"--touchstone", "private.s2p"})).status, 0);
    struct stat st {};
    ASSERT_EQ(::stat(at("private.s2p").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // A read-only file is not the user's to replace: refused with the
    // system's reason, as an unprivileged user (root may write any file).
    write_file(at("ro.s2p"), "read only\n");
    ASSERT_EQ(::chmod(at("ro.s2p").c_str(), 0444), 0);
    std::vector<std::string> as_user;
    if (::geteuid() == 0) {
        // The user's own file in a folder the user may write.
        ASSERT_EQ(::chown(at("ro.s2p").c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
        as_user = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    const tool_result r =
        run_design(dir, with(bessel, {"--touchstone", "ro.s2p"}), output_to::file, as_user);
    if (r.status == 0 && ::geteuid() != 0) GTEST_SKIP() << "this user may write read-only files";
    expect_refusal(r, "cannot write 'ro.s2p': Permission denied");
    EXPECT_EQ(read_file(at("ro.s2p")), "read only\n");
}

// Killed while it writes a large Touchstone file, the tool leaves nothing:
// no part of the file, no temporary file, the older file as it was.
TEST_F(DesignOutputs, SigkillDuringALargeTouchstoneLeavesNothing) {
    write_file(at("big.s2p"), "older\n");
    const auto before = names_in(dir);
    // Ten million points: writing them lasts long enough to be killed midway
    // (docs/measured-figures.md).
    const pid_t child = start_design(dir, with(bessel, {"--touchstone", "big.s2p", "--start", "1",
                                                        "--stop", "10000", "--step", "0.001"}));
    // Wait until the unnamed file under way holds a few MB.
    const std::string fds = "/proc/" + std::to_string(child) + "/fd";
    bool writing = false;
    for (int tries = 0; tries < 3000 && !writing; ++tries) {
        ::usleep(10'000);
        std::error_code ec;
        for (const auto& fd : std::filesystem::directory_iterator(fds, ec)) {
            const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
            struct stat st {};
            if (target.starts_with(dir.string()) && target.ends_with("(deleted)") &&
                ::stat(fd.path().c_str(), &st) == 0 && st.st_size > (4 << 20))
                writing = true;
        }
    }
    ::kill(child, SIGKILL);
    const tool_result r = finish_design(child, dir);
    EXPECT_TRUE(writing) << "the unnamed file was not seen growing";
    EXPECT_EQ(r.status, -SIGKILL);
    EXPECT_EQ(names_in(dir), before);
    EXPECT_EQ(read_file(at("big.s2p")), "older\n");
}

// Points are written as they are computed: 200,000 points take no more
// memory than 1,000.
TEST_F(DesignOutputs, TouchstoneMemoryDoesNotGrowWithThePoints) {
    const auto points = [&](const char* stop) {
        const tool_result r =
            run_design(dir, with(bessel, {"--touchstone", "t.s2p", "--start", "2000", "--stop",
                                          stop, "--step", "0.002"}));
        EXPECT_EQ(r.status, 0) << r.err;
        return r.peak_kb;
    };
    const long few = points("2002"), many = points("2400");
    EXPECT_EQ(touchstone_rows(read_file(at("t.s2p"))).size(), 200'001u);
    // Holding the lines would take 28 MB (140 bytes a point).
    EXPECT_LT(many - few, 4 * 1024) << many << " kB against " << few << " kB";
}

}  // namespace
}  // namespace brantover::design_tool::testing
