// Reading a picture file whole: the bytes, or the reason why not, for every kind of path a user
// can name.
#include "convert/file_read.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <vector>

#include "convert/temp_folder.h"

namespace icogen::convert {
namespace {

using test::putFile;
using test::TempFolder;

const char* statusName(ReadStatus status) {
    switch (status) {
        case ReadStatus::Ok:
            return "Ok";
        case ReadStatus::NotFound:
            return "NotFound";
        case ReadStatus::NotARegularFile:
            return "NotARegularFile";
        case ReadStatus::TooLarge:
            return "TooLarge";
        case ReadStatus::Unreadable:
            return "Unreadable";
    }
    return "?";
}

ByteBuffer pattern(std::size_t size) {
    ByteBuffer bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

// A file of `size` bytes that takes no disk space: nothing is written into it.
void putSparseFile(const std::string& path, std::uint64_t size) {
    putFile(path, {});
#ifdef _WIN32
    // mingw's resize_file stops at 2 GiB: the file's end is set by Windows' own calls.
    const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    const bool set = ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
    ::CloseHandle(file);
    ASSERT_TRUE(set) << path;
#else
    std::error_code error;
    std::filesystem::resize_file(path, size, error);
    ASSERT_FALSE(error) << error.message();
#endif
}

struct ReadCase {
    const char* name;
    // Makes the thing to read inside `dir` and returns the path to read.
    std::function<std::string(const TempFolder& dir)> make;
    ReadStatus status;
    std::size_t bytes = 0;  // how many bytes an Ok read yields (a pattern)
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class Reading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Reading, GivesTheBytesOrTheReason) {
    const ReadCase& c = GetParam();
    TempFolder dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = c.make(dir);
    if (::testing::Test::HasFatalFailure()) return;

    const ReadResult result = readFile(path);
    EXPECT_EQ(result.status, c.status) << statusName(result.status);
    EXPECT_EQ(result.ok(), c.status == ReadStatus::Ok);
    EXPECT_EQ(result.data(), pattern(c.bytes));
    // No bytes are ever handed out as an empty buffer; none is null.
    EXPECT_EQ(result.bytes == nullptr, c.bytes == 0);
    EXPECT_EQ(readFileBytes(path), pattern(c.bytes));
}

std::vector<ReadCase> readCases() {
    std::vector<ReadCase> cases{
        ReadCase{"picture",
                 [](const TempFolder& d) {
                     putFile(d.filePath("p.bmp"), pattern(70000));
                     return d.filePath("p.bmp");
                 },
                 ReadStatus::Ok, 70000},
        ReadCase{"empty_file",
                 [](const TempFolder& d) {
                     putFile(d.filePath("e.png"), {});
                     return d.filePath("e.png");
                 },
                 ReadStatus::Ok},
        ReadCase{"missing", [](const TempFolder& d) { return d.filePath("missing.png"); },
                 ReadStatus::NotFound},
        ReadCase{"no_name", [](const TempFolder&) { return std::string(); }, ReadStatus::NotFound},
        ReadCase{"below_a_file",
                 [](const TempFolder& d) {
                     putFile(d.filePath("f"), pattern(3));
                     return d.filePath("f/p.png");
                 },
                 ReadStatus::NotFound},
        ReadCase{"folder",
                 [](const TempFolder& d) {
                     EXPECT_TRUE(std::filesystem::create_directory(d.filePath("folder.png")));
                     return d.filePath("folder.png");
                 },
                 ReadStatus::NotARegularFile},
        // One byte over the limit: refused from its size, before anything is allocated.
        ReadCase{"over_the_limit",
                 [](const TempFolder& d) {
                     putSparseFile(d.filePath("big.bmp"), maxReadSize + 1);
                     return d.filePath("big.bmp");
                 },
                 ReadStatus::TooLarge},
        ReadCase{"far_over_the_limit",
                 [](const TempFolder& d) {
                     putSparseFile(d.filePath("huge.bmp"), std::uint64_t{1} << 40);
                     return d.filePath("huge.bmp");
                 },
                 ReadStatus::TooLarge},
    };
#ifdef _WIN32
    // A device is never read as a file.
    cases.push_back(ReadCase{"nul_device", [](const TempFolder&) { return std::string("NUL"); },
                             ReadStatus::NotARegularFile});
#else
    cases.insert(
        cases.end(),
        {
            ReadCase{"dev_null", [](const TempFolder&) { return std::string("/dev/null"); },
                     ReadStatus::NotARegularFile},
            // Would never end if it were read.
            ReadCase{"dev_zero", [](const TempFolder&) { return std::string("/dev/zero"); },
                     ReadStatus::NotARegularFile},
            // Would block, waiting for a writer, if it were opened.
            ReadCase{"pipe",
                     [](const TempFolder& d) {
                         const std::string p = d.filePath("pipe.png");
                         EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
                         return p;
                     },
                     ReadStatus::NotARegularFile},
        });
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Paths, Reading, ::testing::ValuesIn(readCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Reading, AFileThatMayNotBeReadIsUnreadable) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: permission bits (chmod)";
#else
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempFolder dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("secret.png");
    putFile(path, pattern(10));
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    EXPECT_EQ(readFile(path).status, ReadStatus::Unreadable);
#endif
}

}  // namespace
}  // namespace icogen::convert
