// The file layer on Windows (run under Wine here): UTF-8 names with spaces, '/' and '\' alike,
// the read-only attribute, replacing a file, one file under several names (a hard link, the 8.3
// short name, another case), devices that are not files, names Windows gives no file, and paths
// longer than Windows' 260 characters.
#include "convert/file_system_windows.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "convert/file_read.h"
#include "convert/file_system.h"
#include "convert/file_write.h"
#include "convert/temp_folder.h"

namespace icogen::convert {
namespace {

using test::TempFolder;

// Converts UTF-8 to UTF-16 in two passes. The first call, with no buffer, returns the needed
// length n, and the second fills a string of that size. An empty input gives n = 0 and an empty
// result.
std::wstring wide(const std::string& utf8) {
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

// Does the reverse of wide, in the same two passes: first the length, then the conversion.
std::string narrow(const std::wstring& w) {
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Turns every '/' into '\'. The tests use it to show that either separator names the same file.
std::string withBackslashes(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// How many files other than `keep` lie in the folder: temporary files left over show here.
int filesBeside(const std::string& folder, const std::string& keep) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(wide(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return -1;
    int others = 0;
    do {
        const std::string name = narrow(found.cFileName);
        if (name != "." && name != ".." && name != keep) ++others;
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return others;
}

// kNew differs from kOld in length and holds a zero byte. A write that kept the old contents or
// stopped at a zero byte would show up in the comparison.
const ByteBuffer kOld{'o', 'l', 'd'};
const ByteBuffer kNew{'n', 'e', 'w', '!', 0, 1, 2};

// Folders with spaces and non-ASCII names are created, and the file path mixes both separators.
// The file is then read back through an all-backslash path.
TEST(WindowsFiles, UnicodeNamesWithSpacesAreWrittenAndRead) {
    TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    const std::string inner = folder.filePath("a folder with spaces/图标 文件夹");
    ASSERT_TRUE(makeFolders(inner));
    EXPECT_EQ(pathKind(inner), PathKind::Folder);
    const std::string file = inner + "\\图标 ✓.ico";
    ASSERT_EQ(writeFileAtomically(file, kNew), WriteStatus::Ok);
    EXPECT_EQ(pathKind(file), PathKind::File);
    EXPECT_TRUE(pathExists(file));
    // Windows' own wide calls see the same name.
    EXPECT_NE(::GetFileAttributesW(wide(file).c_str()), INVALID_FILE_ATTRIBUTES);
    const ReadResult read = readFile(withBackslashes(file));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.data(), kNew);
    // The atomic write leaves nothing but the target in the folder.
    EXPECT_EQ(filesBeside(inner, "图标 ✓.ico"), 0) << "no temporary file is left";
}

// None of these names reaches a file. Reading gives NotFound, pathKind gives Nothing, and writing
// gives CannotCreate.
TEST(WindowsFiles, NamesThatAreNotUtf8NameNoFile) {
    EXPECT_EQ(readFile("\xFF\xFE.png").status, ReadStatus::NotFound);
    EXPECT_EQ(pathKind("bad\xC3"), PathKind::Nothing);
    EXPECT_EQ(writeFileAtomically("bad\xC3.ico", kNew), WriteStatus::CannotCreate);
}

// With the read-only attribute set, writeFileAtomically returns ReadOnly and the old contents stay
// as they were.
TEST(WindowsFiles, ReadOnlyAttributeIsNeverReplaced) {
    TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    const std::string file = folder.filePath("guarded ✓.ico");
    ASSERT_EQ(writeFileAtomically(file, kOld), WriteStatus::Ok);
    ASSERT_TRUE(::SetFileAttributesW(wide(file).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(isWriteProtected(file.c_str()));
    EXPECT_EQ(writeFileAtomically(file, kNew), WriteStatus::ReadOnly);
    EXPECT_EQ(readFile(file).data(), kOld);

    // Protected after it was staged: the commit refuses, and the staged file can be discarded.
    ::SetFileAttributesW(wide(file).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(isWriteProtected(file.c_str()));
    // Staging succeeds while the file is writable. The attribute is then set before commitStaged,
    // so the refusal happens at commit time.
    const StageResult staged = stageFile(file, kNew);
    ASSERT_EQ(staged.status, WriteStatus::Ok);
    ::SetFileAttributesW(wide(file).c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(commitStaged(staged.file), WriteStatus::ReadOnly);
    discardStaged(staged.file);
    EXPECT_EQ(readFile(file).data(), kOld);
    // discardStaged removed the staged file, so nothing but the target is left.
    EXPECT_EQ(filesBeside(folder.filePath(""), "guarded ✓.ico"), 0);
    ::SetFileAttributesW(wide(file).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFiles, AnExistingFileIsReplacedWhole) {
    TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    const std::string file = folder.filePath("icon.ico");
    ASSERT_EQ(writeFileAtomically(file, kOld), WriteStatus::Ok);
    // The replacement goes through the backslash form of the same path.
    ASSERT_EQ(writeFileAtomically(withBackslashes(file), kNew), WriteStatus::Ok);
    EXPECT_EQ(readFile(file).data(), kNew);
    EXPECT_EQ(filesBeside(folder.filePath(""), "icon.ico"), 0);
}

TEST(WindowsFiles, StagingChangesNothingBeforeTheCommit) {
    TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    const std::string file = folder.filePath("staged.ico");
    ASSERT_EQ(writeFileAtomically(file, kOld), WriteStatus::Ok);
    const StageResult staged = stageFile(file, kNew);
    ASSERT_EQ(staged.status, WriteStatus::Ok);
    EXPECT_EQ(readFile(file).data(), kOld);
    // Between stage and commit the old contents are intact, and exactly one extra file, the staged
    // one, lies beside the target.
    EXPECT_EQ(filesBeside(folder.filePath(""), "staged.ico"), 1);
    ASSERT_EQ(commitStaged(staged.file), WriteStatus::Ok);
    EXPECT_EQ(readFile(file).data(), kNew);
    EXPECT_EQ(filesBeside(folder.filePath(""), "staged.ico"), 0);
}

// The first half shows a write waiting out a short hold. The second half shows a permanent hold
// failing within a bounded time.
TEST(WindowsFiles, AFileHeldOpenForAMomentIsReplacedWhenLetGo) {
    TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    const std::string file = folder.filePath("held.ico");
    ASSERT_EQ(writeFileAtomically(file, kOld), WriteStatus::Ok);
    // As a virus scanner holds a new file: open, sharing nothing, for a tenth of a second.
    HANDLE held = ::CreateFileW(wide(file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The thread owns a copy of the handle and closes it after 100 ms, while writeFileAtomically
    // is already running. The thread is joined before the result is checked.
    std::thread release([held] {
        ::Sleep(100);
        ::CloseHandle(held);
    });
    EXPECT_EQ(writeFileAtomically(file, kNew), WriteStatus::Ok);
    release.join();
    EXPECT_EQ(readFile(file).data(), kNew);
    EXPECT_EQ(filesBeside(folder.filePath(""), "held.ico"), 0);

    // Held for good: found when the file is staged, after about a second, before anything is
    // moved into place (a set stages all its files first), and the file is as it was.
    const std::string beside = folder.filePath("beside.ico");
    // A second file is staged first, as a set would. Its discard shows that the later failure
    // leaves it removable.
    const StageResult free = stageFile(beside, kNew);
    ASSERT_EQ(free.status, WriteStatus::Ok);
    held = ::CreateFileW(wide(file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Subtracting unsigned DWORD tick counts stays correct across a wraparound. Both failing calls
    // together must finish in under 10 seconds.
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(stageFile(file, kOld).status, WriteStatus::RenameFailed);
    EXPECT_EQ(writeFileAtomically(file, kOld), WriteStatus::RenameFailed);
    EXPECT_LT(::GetTickCount() - start, 10000u);
    discardStaged(free.file);
    ::CloseHandle(held);
    // The file still holds kNew from the first half, and beside.ico is gone after the discard.
    EXPECT_EQ(readFile(file).data(), kNew);
    EXPECT_EQ(pathKind(beside), PathKind::Nothing);
    EXPECT_EQ(filesBeside(folder.filePath(""), "held.ico"), 0);
}

// A hard link, the short name, upper case and backslashes all name one file. A different file with
// the same bytes does not, and neither does a missing path.
TEST(WindowsFiles, OneFileUnderSeveralNamesIsTheSameFile) {
    TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    const std::string file = folder.filePath("a long picture name.png");
    const std::string other = folder.filePath("other.png");
    ASSERT_EQ(writeFileAtomically(file, kOld), WriteStatus::Ok);
    // other.png holds the same bytes as file, so sameFile has to tell files apart by something
    // other than their contents.
    ASSERT_EQ(writeFileAtomically(other, kOld), WriteStatus::Ok);

    const std::string link = folder.filePath("hard link.png");
    ASSERT_TRUE(::CreateHardLinkW(wide(link).c_str(), wide(file).c_str(), nullptr));
    EXPECT_TRUE(sameFile(file, link));

    wchar_t shortName[MAX_PATH]{};
    // On success the returned length excludes the terminator. A length of 0, or one of MAX_PATH or
    // more, means no usable name, which the next two asserts reject.
    const DWORD length = ::GetShortPathNameW(wide(file).c_str(), shortName, MAX_PATH);
    ASSERT_GT(length, 0u);
    ASSERT_LT(length, DWORD{MAX_PATH});
    const std::string shortPath = narrow(std::wstring(shortName, length));
    // The name has spaces and is long, so its short form differs. An equal string would prove
    // nothing.
    EXPECT_NE(shortPath, file);
    EXPECT_TRUE(sameFile(file, shortPath)) << shortPath;

    std::string upper = file;
    // The cast to unsigned char keeps toupper defined for bytes above 127.
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(sameFile(file, upper));
    // absoluteKey folds case and separators, so both spellings give one key.
    EXPECT_EQ(absoluteKey(file), absoluteKey(withBackslashes(upper)));
    EXPECT_TRUE(sameFile(file, withBackslashes(file)));

    EXPECT_FALSE(sameFile(file, other));
    EXPECT_FALSE(sameFile(file, folder.filePath("missing.png")));
}

TEST(WindowsFiles, BothSlashesSeparateFolders) {
    EXPECT_TRUE(isSeparator('/'));
    EXPECT_TRUE(isSeparator('\\'));
    EXPECT_FALSE(isSeparator(':'));
    TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    const std::string mixed = folder.filePath("one") + "\\two/three";
    std::vector<std::string> created;
    // created lists each folder made: one, two and three, so there are 3.
    ASSERT_TRUE(makeFolders(mixed, &created));
    EXPECT_EQ(created.size(), 3u);
    EXPECT_EQ(pathKind(folder.filePath("one/two/three")), PathKind::Folder);
    // The drive letter comes with the full path.
    const std::string key = absoluteKey(mixed);
    ASSERT_GE(key.size(), 3u);
    // A key looks like "C:\…": the drive letter, then ':', and no '/' left anywhere.
    EXPECT_EQ(key[1], ':');
    EXPECT_EQ(key.find('/'), std::string::npos);
}

TEST(WindowsFiles, DevicesAndFoldersAreNotFiles) {
    // NUL is a device, so pathKind gives Other rather than File or Folder.
    EXPECT_EQ(pathKind("NUL"), PathKind::Other);
    EXPECT_EQ(readFile("NUL").status, ReadStatus::NotARegularFile);
    TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_EQ(readFile(folder.filePath("")).status, ReadStatus::NotARegularFile);
    EXPECT_EQ(pathKind(folder.filePath("")), PathKind::Folder);
    // pathExists is false for a folder, even though pathKind reports Folder for it.
    EXPECT_FALSE(pathExists(folder.filePath("")));
    EXPECT_EQ(readFile(folder.filePath("missing.png")).status, ReadStatus::NotFound);
    // A missing parent folder is also reported as NotFound.
    EXPECT_EQ(readFile(folder.filePath("no folder/missing.png")).status, ReadStatus::NotFound);
    EXPECT_EQ(writeFileAtomically(folder.filePath(""), kNew), WriteStatus::CannotCreate);
}

TEST(WindowsFiles, NamesWindowsGivesNoFileAreRefusedBeforeAnythingIsWritten) {
    TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    // Each would be written in full and then fail to be moved into place, or mean a device.
    for (const char* name :
         {"a?b.ico", "a<b.ico", "a>b.ico", "a|b.ico", "a*b.ico", "a\"b.ico", "tab\tname.ico",
          "CON.ico", "nul", "Aux.png", "lpt1.ico", "COM9", "con .ico"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(writeFileAtomically(folder.filePath(name), kNew), WriteStatus::CannotCreate);
        EXPECT_EQ(stageFile(folder.filePath(name), kNew).status, WriteStatus::CannotCreate);
        // An empty keep counts every entry, so this checks that each refused name left nothing,
        // staged files included.
        EXPECT_EQ(filesBeside(folder.filePath(""), ""), 0) << "nothing is left behind";
    }
    // Near misses are ordinary names.
    for (const char* name :
         {"com10.ico", "console.ico", "lpt.ico", "nul-icon.ico", "a b.ico", "图标 ✓.ico"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(writeFileAtomically(folder.filePath(name), kNew), WriteStatus::Ok);
        EXPECT_TRUE(removeFile(folder.filePath(name)));
    }
}

// longForm leaves short, relative and device paths alone. A long path is made full first and then
// prefixed with \\?\, a share becomes \\?\UNC\…, and a path already in that form is returned
// unchanged.
TEST(WindowsFiles, OnlyLongPathsTakeTheLongForm) {
    // deep is 3 + 120 + 1 + 120 + 9 = 253 characters, and the cases expect it prefixed.
    const std::wstring deep =
        L"C:\\" + std::wstring(120, L'a') + L"\\" + std::wstring(120, L'b') + L"\\icon.ico";
    // share is 15 + 250 + 9 = 274 characters.
    const std::wstring share = L"\\\\server\\share\\" + std::wstring(250, L'c') + L"\\icon.ico";
    struct Case {
        std::wstring path, form;
    };
    const Case cases[] = {
        {L"C:\\icons\\icon.ico", L"C:\\icons\\icon.ico"},
        {L"icon.ico", L"icon.ico"},  // stays relative
        {L"NUL", L"NUL"},            // stays the device
        {deep, L"\\\\?\\" + deep},
        // Made full first: '/' and ".." mean nothing after the prefix.
        {L"C:/" + std::wstring(120, L'a') + L"/x/../" + std::wstring(120, L'b') + L"/icon.ico",
         L"\\\\?\\" + deep},
        {share, L"\\\\?\\UNC\\server\\share\\" + std::wstring(250, L'c') + L"\\icon.ico"},
        {L"\\\\?\\" + deep, L"\\\\?\\" + deep},  // already in the long form
        {L"\\\\?\\C:\\x.ico", L"\\\\?\\C:\\x.ico"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.path));
        // Both sides are compared as UTF-8 so that a failure prints readable paths.
        EXPECT_EQ(narrow(windows::longForm(c.path)), narrow(c.form));
    }
}

TEST(WindowsFiles, PathsLongerThanWindowsLimitWork) {
    TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    // Twelve folders of 25 characters: over 300 in all, past both limits.
    std::string inner = folder.filePath("");
    std::vector<std::string> levels;
    for (int i = 0; i < 12; ++i) {
        inner += "\\folder-with-a-long-name-" + std::to_string(10 + i);
        levels.push_back(inner);
    }
    ASSERT_GT(inner.size(), 300u);
    std::vector<std::string> created;
    // The trailing '/' is accepted, and all twelve levels are new.
    ASSERT_TRUE(makeFolders(inner + "/", &created));
    EXPECT_EQ(created.size(), 12u);
    EXPECT_EQ(pathKind(inner), PathKind::Folder);

    const std::string file = inner + "\\图标 ✓.ico";
    ASSERT_EQ(writeFileAtomically(file, kOld), WriteStatus::Ok);
    // The second write replaces a file that already exists at the long path.
    ASSERT_EQ(writeFileAtomically(file, kNew), WriteStatus::Ok) << "replaced";
    EXPECT_EQ(pathKind(file), PathKind::File);
    EXPECT_TRUE(pathExists(file));
    EXPECT_TRUE(sameFile(file, withBackslashes(file)));
    const ReadResult read = readFile(file);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.data(), kNew);
    EXPECT_EQ(filesBeside(inner, "图标 ✓.ico"), 0) << "no temporary file is left";

    // Read-only protection holds there too.
    const std::wstring wideFile = windows::longForm(wide(file));
    ASSERT_TRUE(::SetFileAttributesW(wideFile.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(isWriteProtected(file.c_str()));
    EXPECT_EQ(writeFileAtomically(file, kOld), WriteStatus::ReadOnly);
    ASSERT_TRUE(::SetFileAttributesW(wideFile.c_str(), FILE_ATTRIBUTE_NORMAL));

    // Removed by the file layer itself, deepest first.
    EXPECT_TRUE(removeFile(file));
    // The levels are walked in reverse, so each folder goes after the one inside it.
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
        EXPECT_TRUE(removeFolder(*level)) << *level;
    // With the top level gone, the whole tree is gone.
    EXPECT_EQ(pathKind(levels.front()), PathKind::Nothing);
}

}  // namespace
}  // namespace icogen::convert
