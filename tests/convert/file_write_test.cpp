// Writing a file whole and atomically: new files, replaced files (their permissions kept), links,
// folders that refuse, writes that fail half-way; and reading back.
#include "convert/file_write.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include "convert/file_read.h"
#include "convert/temp_folder.h"

namespace icogen::convert {
namespace {

namespace fs = std::filesystem;
using test::putFile;
using test::TempFolder;

ByteBuffer bytesOf(const std::string& s) {
    return ByteBuffer(s.begin(), s.end());
}

// Every entry of a folder by name, hidden ones included.
std::set<std::string> entriesOf(const std::string& folder) {
    std::set<std::string> names;
    const std::u8string utf8(folder.begin(), folder.end());
    for (const auto& entry : fs::directory_iterator(fs::path(utf8))) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace(name.begin(), name.end());
    }
    return names;
}

// What Windows lacks: the test is skipped there, with the reason.
#ifdef _WIN32
#define POSIX_ONLY(reason) GTEST_SKIP() << "POSIX only: " << reason
#else
#define POSIX_ONLY(reason)
#endif

class FileTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string path(const std::string& name) const { return dir.filePath(name); }
    std::set<std::string> entries() const { return entriesOf(path("")); }
    TempFolder dir;
};

TEST_F(FileTest, WritesANewFileAndLeavesNothingElse) {
    const ByteBuffer icon(3262, 0x5A);
    EXPECT_EQ(writeFileAtomically(path("图标.ico"), icon), WriteStatus::Ok);
    EXPECT_EQ(readFileBytes(path("图标.ico")), icon);
    EXPECT_EQ(entries(), std::set<std::string>{"图标.ico"});
}

TEST_F(FileTest, ReplacesAnExistingFileWholeAndKeepsItsPermissions) {
    POSIX_ONLY("permission bits (chmod)");
#ifndef _WIN32
    putFile(path("a.ico"), ByteBuffer(4150, 0x11));
    ASSERT_EQ(::chmod(path("a.ico").c_str(), 0640), 0);
    const ByteBuffer shorter(894, 0x22);
    EXPECT_EQ(writeFileAtomically(path("a.ico"), shorter), WriteStatus::Ok);
    EXPECT_EQ(readFileBytes(path("a.ico")), shorter);
    struct stat st {};
    ASSERT_EQ(::stat(path("a.ico").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(), std::set<std::string>{"a.ico"});
#endif
}

// The link stays a link and what it points to gets the bytes, whether the link is absolute or
// relative to its own folder (not to the current one).
TEST_F(FileTest, WritingThroughALinkReplacesItsTarget) {
    POSIX_ONLY("symbolic links as POSIX makes them");
#ifndef _WIN32
    ASSERT_TRUE(fs::create_directory(path("icons")));
    putFile(path("icons/real.ico"), bytesOf("old"));
    fs::create_symlink(path("icons/real.ico"), path("absolute.ico"));
    fs::create_symlink("real.ico", path("icons/relative.ico"));
    EXPECT_EQ(writeFileAtomically(path("absolute.ico"), bytesOf("new")), WriteStatus::Ok);
    EXPECT_TRUE(fs::is_symlink(path("absolute.ico")));
    EXPECT_EQ(readFileBytes(path("icons/real.ico")), bytesOf("new"));
    EXPECT_EQ(writeFileAtomically(path("icons/relative.ico"), bytesOf("newer")), WriteStatus::Ok);
    EXPECT_TRUE(fs::is_symlink(path("icons/relative.ico")));
    EXPECT_EQ(readFileBytes(path("icons/real.ico")), bytesOf("newer"));
    EXPECT_EQ(entries(), (std::set<std::string>{"absolute.ico", "icons"}));
    EXPECT_EQ(entriesOf(path("icons")), (std::set<std::string>{"real.ico", "relative.ico"}));
#endif
}

#ifndef _WIN32
// Runs as another user while it lives when the tests run as root, who may write anywhere.
class AsUnprivilegedUser {
  public:
    AsUnprivilegedUser() {
        if (::geteuid() == 0) switched_ = ::seteuid(65534) == 0;
    }
    ~AsUnprivilegedUser() {
        if (switched_) {
            EXPECT_EQ(::seteuid(0), 0);
        }
    }

  private:
    bool switched_ = false;
};
#endif

TEST_F(FileTest, ReadOnlyFolderFailsAndKeepsTheOldFile) {
    POSIX_ONLY("permission bits and seteuid");
#ifndef _WIN32
    const std::string folder = path("locked");
    ASSERT_TRUE(fs::create_directory(folder));
    putFile(folder + "/a.ico", bytesOf("old icon"));
    ::chmod(path("").c_str(), 0755);
    ::chmod(folder.c_str(), 0555);
    WriteStatus status;
    {
        AsUnprivilegedUser guard;
        status = writeFileAtomically(folder + "/a.ico", ByteBuffer(894, 1));
    }
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(status, WriteStatus::CannotCreate);
    EXPECT_EQ(readFileBytes(folder + "/a.ico"), bytesOf("old icon"));
    EXPECT_EQ(entriesOf(folder), std::set<std::string>{"a.ico"});
#endif
}

// A write that fails half-way (the file-size limit stands in for a full disk) removes the
// temporary file and leaves the old one as it was.
TEST_F(FileTest, FailedWriteRemovesTheTemporaryFile) {
    POSIX_ONLY("the file-size limit (setrlimit)");
#ifndef _WIN32
    putFile(path("a.ico"), bytesOf("old icon"));
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const WriteStatus status = writeFileAtomically(path("a.ico"), ByteBuffer(4150, 7));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(status, WriteStatus::WriteFailed);
    EXPECT_EQ(readFileBytes(path("a.ico")), bytesOf("old icon"));
    EXPECT_EQ(entries(), std::set<std::string>{"a.ico"});
#endif
}

TEST_F(FileTest, MissingFolderOrFolderAsTargetCannotBeCreated) {
    EXPECT_EQ(writeFileAtomically(path("no/such/a.ico"), bytesOf("x")), WriteStatus::CannotCreate);
    ASSERT_TRUE(fs::create_directory(path("sub")));
    EXPECT_EQ(writeFileAtomically(path("sub"), bytesOf("x")), WriteStatus::CannotCreate);
    EXPECT_EQ(writeFileAtomically(path("sub") + "/", bytesOf("x")), WriteStatus::CannotCreate);
    EXPECT_EQ(writeFileAtomically(std::string(), bytesOf("x")), WriteStatus::CannotCreate);
    EXPECT_EQ(entries(), std::set<std::string>{"sub"});
    EXPECT_TRUE(entriesOf(path("sub")).empty());
}

// A name relative to the current folder is written there, its temporary file beside it.
TEST_F(FileTest, ARelativeNameIsWrittenInTheCurrentFolder) {
    const fs::path before = fs::current_path();
    fs::current_path(path(""));
    const WriteStatus status = writeFileAtomically("a.ico", bytesOf("icon"));
    fs::current_path(before);
    EXPECT_EQ(status, WriteStatus::Ok);
    EXPECT_EQ(readFileBytes(path("a.ico")), bytesOf("icon"));
    EXPECT_EQ(entries(), std::set<std::string>{"a.ico"});
}

// What a set relies on to undo renames already made when a later one fails.
TEST_F(FileTest, ACommitCanBeUndoneWhenTheReplacedFileWasKept) {
    putFile(path("old.ico"), bytesOf("old bytes"));
#ifndef _WIN32
    ASSERT_EQ(::chmod(path("old.ico").c_str(), 0640), 0);
#endif
    struct Case {
        const char* name;
        bool existed;
    };
    for (const Case c : {Case{"old.ico", true}, Case{"new.ico", false}}) {
        SCOPED_TRACE(c.name);
        StageResult staged = stageFile(path(c.name), bytesOf("new bytes"));
        ASSERT_EQ(staged.status, WriteStatus::Ok);
        EXPECT_EQ(staged.file.replacing, c.existed);
        ASSERT_TRUE(keepReplaced(staged.file));
        EXPECT_EQ(staged.file.replaced.empty(), !c.existed);
        ASSERT_EQ(commitStaged(staged.file), WriteStatus::Ok);
        EXPECT_EQ(readFileBytes(path(c.name)), bytesOf("new bytes"));
        ASSERT_TRUE(undoCommit(staged.file));
        dropReplaced(staged.file);
        if (c.existed)
            EXPECT_EQ(readFileBytes(path(c.name)), bytesOf("old bytes"));
        else
            EXPECT_FALSE(fs::exists(path(c.name)));
        EXPECT_EQ(entries(), std::set<std::string>{"old.ico"}) << "no second name is left";
    }
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::stat(path("old.ico").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the very file is back, with its permissions";
    EXPECT_EQ(st.st_nlink, 1u);
#endif

    // Not undone: the second name is dropped and the new file stays, alone.
    StageResult staged = stageFile(path("old.ico"), bytesOf("newer"));
    ASSERT_EQ(staged.status, WriteStatus::Ok);
    ASSERT_TRUE(keepReplaced(staged.file));
    ASSERT_EQ(commitStaged(staged.file), WriteStatus::Ok);
    dropReplaced(staged.file);
    EXPECT_EQ(readFileBytes(path("old.ico")), bytesOf("newer"));
    EXPECT_EQ(entries(), std::set<std::string>{"old.ico"});
}

TEST_F(FileTest, ReadYieldsAllBytesOrNothing) {
    ByteBuffer all(70000);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i * 7);
    putFile(path("big.bin"), all);
    putFile(path("empty.bin"), {});
    ASSERT_TRUE(fs::create_directory(path("folder")));
    EXPECT_EQ(readFileBytes(path("big.bin")), all);
    EXPECT_TRUE(readFileBytes(path("empty.bin")).empty());
    EXPECT_TRUE(readFileBytes(path("missing.bin")).empty());
    EXPECT_TRUE(readFileBytes(path("folder")).empty());
#ifdef _WIN32
    EXPECT_TRUE(readFileBytes("NUL").empty());  // a device, not a file
#else
    EXPECT_TRUE(readFileBytes("/dev/zero").empty());  // not a file: no endless read
#endif
    EXPECT_TRUE(readFileBytes(std::string()).empty());
}

}  // namespace
}  // namespace icogen::convert
