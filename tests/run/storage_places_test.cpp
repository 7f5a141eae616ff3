// Where the first report under a name is written when the file cannot simply
// be replaced, with the built program as a process and real files: a folder
// the user may not write to, a shared folder whose sticky bit keeps another
// user's file, a full disk, a file system without unnamed files. Whatever
// happens, the older file is either the complete report or as it was.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "storage_fixture.hpp"

namespace brantover::testing {
namespace {

using StoragePlacesTest = StorageFaultsTest;

TEST_F(StoragePlacesTest, AWritableFileInAFolderTheUserMayNotWriteIsStoredInPlace) {
    // No new file can be made beside it, so it is written in place: the
    // report after the old content, then moved over it once complete.
    struct in_place_case {
        const char* what;
        std::vector<std::string> limit;  // a file size limit for the run
        int status;
    };
    const in_place_case cases[] = {
        {"stored", {}, 0},
        {"refused by a file size limit", {"/usr/bin/prlimit", "--fsize=12000"}, 2},
    };
    const std::string older(9000, '~');
    chmod((dir / "Brantover.DEF").c_str(), 0644);
    for (const in_place_case& c : cases) {
        chmod(dir.c_str(), 0755);
        write_file(dir / "shared.txt", older);
        chmod((dir / "shared.txt").c_str(), 0666);
        chmod(dir.c_str(), 0555);
        // The limit set first, by root: the unprivileged user may not be
        // able to reach the program's folder to start it from a program of
        // its own (a build under root's home).
        std::vector<std::string> prefix = c.limit;
        const std::vector<std::string> user = as_unprivileged();
        prefix.insert(prefix.end(), user.begin(), user.end());
        const process_result r = run_under(prefix, stored_pass("shared.txt") + "3\n");
        EXPECT_EQ(r.status, c.status) << c.what << r.err;
        if (c.status == 0) {
            EXPECT_EQ(file("shared.txt"), stored_on_console(r.out)) << c.what;
        } else {
            EXPECT_EQ(r.err,
                      "brantover: cannot write to storage file 'shared.txt'\r\n"
                      "brantover: File too large\r\n");
            EXPECT_EQ(count(r.out, storage_line), 0u);
            EXPECT_EQ(file("shared.txt"), older) << c.what;
        }
        EXPECT_EQ(files_in(dir), std::vector<std::string>{"shared.txt"}) << c.what;
    }
}

TEST_F(StoragePlacesTest, AnotherUsersFileInASharedStickyFolderIsStoredInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to make";
    // Everyone may write the folder, but its sticky bit lets only the file's
    // owner replace the file; its mode lets everyone write it.
    open_to_all();
    const std::filesystem::path shared = dir / "shared";
    std::filesystem::create_directory(shared);
    chmod(shared.c_str(), 01777);
    write_file(shared / "log.txt", std::string(9000, '~'));
    chmod((shared / "log.txt").c_str(), 0666);
    ASSERT_EQ(chown((shared / "log.txt").c_str(), 65533, 65533), 0);

    const process_result r = run_under(as_unprivileged(), stored_pass("shared/log.txt") + "3\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(shared / "log.txt"), stored_on_console(r.out));
    struct stat st {};
    ASSERT_EQ(stat((shared / "log.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65533u);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(names_in(shared), std::vector<std::string>{"log.txt"});
}

// A small file system of its own, mounted for one test and unmounted after.
struct small_disk {
    std::filesystem::path at;
    std::string refused;  // why it could not be mounted
    explicit small_disk(std::filesystem::path where) : at(std::move(where)) {
        std::filesystem::create_directory(at);
        if (mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k,mode=0777") != 0)
            refused = std::strerror(errno);
    }
    ~small_disk() {
        if (refused.empty()) umount2(at.c_str(), MNT_DETACH);
    }
    small_disk(const small_disk&) = delete;
    small_disk& operator=(const small_disk&) = delete;

    // Fills every free block with a file of the given name.
    void fill(const std::string& name) const {
        std::ofstream out(at / name, std::ios::binary);
        const std::string block(4096, '#');
        while (out.write(block.data(), std::streamsize(block.size())) && out.flush()) {
        }
    }
};

TEST_F(StoragePlacesTest, AFullDiskLeavesAFileWrittenInPlaceAsItWas) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    open_to_all();
    const small_disk disk(dir / "disk");
    if (!disk.refused.empty()) GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.refused;
    // A writable file of 10,201 bytes in a folder the user may not write to,
    // on a disk with no block free: the report, 4,310 bytes, does not fit
    // after the old content.
    const std::filesystem::path folder = disk.at / "ro";
    std::filesystem::create_directory(folder);
    const std::string older(10201, '~');
    write_file(folder / "r.txt", older);
    chmod((folder / "r.txt").c_str(), 0666);
    chmod(folder.c_str(), 0555);
    disk.fill("filler");

    const process_result r = run_under(as_unprivileged(), stored_pass("disk/ro/r.txt") + "3\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "brantover: cannot write to storage file 'disk/ro/r.txt'\r\n"
              "brantover: No space left on device\r\n");
    EXPECT_EQ(count(r.out, storage_line), 0u);
    EXPECT_EQ(read_file(folder / "r.txt"), older);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"r.txt"});
}

TEST_F(StoragePlacesTest, WithoutUnnamedFilesTheNewFileTakesTheNameFromAHiddenOne) {
    // An older file of the name keeps its permissions; a new name is the
    // user's alone.
    write_file(dir / "older.txt", "an older file\r\n");
    chmod((dir / "older.txt").c_str(), 0604);
    const process_result r = run_under({BRANTOVER_WITHOUT_UNNAMED_FILES},
                                       stored_pass("older.txt") + stored_rerun("new.txt") + "3\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string second = r.out.substr(r.out.rfind("Enter your FILENAME"));
    EXPECT_EQ(file("older.txt"), stored_on_console(r.out.substr(0, r.out.size() - second.size())));
    EXPECT_EQ(file("new.txt"), stored_on_console(second));
    struct stat st {};
    ASSERT_EQ(stat((dir / "older.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    ASSERT_EQ(stat((dir / "new.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"new.txt", "older.txt"}));
}

}  // namespace
}  // namespace brantover::testing
