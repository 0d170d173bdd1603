// The set's words and files: platform lists, the texts' escaping, and writing many files all or
// nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "convert/file_read.h"
#include "convert/file_size_limit.h"
#include "convert/temp_folder.h"
#include "iconset/platforms.h"
#include "iconset/texts.h"
#include "iconset/write_set.h"

namespace icogen::iconset {
namespace {

namespace fs = std::filesystem;
using test::FileSizeLimit;
using test::TempFolder;

// Duplicates collapse and "all" anywhere gives the full list. The result follows a fixed order,
// not the order of the input: "ios,windows" gives Windows before Ios. Empty items, spaces, wrong
// case and unknown names make the whole list fail.
TEST(Platforms, ListsAreReadInTheirOwnOrderOnce) {
    using P = Platform;
    struct Case {
        const char* text;
        std::optional<std::vector<Platform>> platforms;
    };
    const std::vector<Platform> all(kAllPlatforms.begin(), kAllPlatforms.end());
    const Case cases[] = {
        {"all", all},
        {"ios,windows", std::vector{P::Windows, P::Ios}},
        {"web,web", std::vector{P::Web}},
        {"web,all", all},
        {"macos,linux,android", std::vector{P::Macos, P::Linux, P::Android}},
        {"", std::nullopt},
        {"web,", std::nullopt},
        {",web", std::nullopt},
        {"Web", std::nullopt},
        {"web ,ios", std::nullopt},
        {"iphone", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parsePlatforms(c.text), c.platforms) << c.text;
}

TEST(Texts, NamesAndAddressesAreEscapedWhereTheyLand) {
    EXPECT_EQ(jsonString("My \"App\" \\ 1\n\x01"), "\"My \\\"App\\\" \\\\ 1\\u000a\\u0001\"");
    EXPECT_EQ(jsonString("图标 ✓"), "\"图标 ✓\"");
    EXPECT_EQ(htmlAttribute("/a&b/\"x\"<y>/"), "/a&amp;b/&quot;x&quot;&lt;y&gt;/");
    EXPECT_EQ(colorText(0x0A0B0C), "#0A0B0C");
    // A trailing slash is added only when one is missing.
    EXPECT_EQ(webFolder("/static"), "/static/");
    EXPECT_EQ(webFolder("/"), "/");
    // false leaves out the SVG icon link. The folder is escaped for HTML and gets its slash before
    // the file name.
    const std::string head = headTags("/a&b", false);
    EXPECT_EQ(head.find("icon.svg"), std::string::npos);
    EXPECT_NE(head.find("href=\"/a&amp;b/favicon.ico\" sizes=\"32x32\""), std::string::npos);
    const std::string manifest = webManifest("Q\"", "/p", 0xFFFFFF);
    EXPECT_NE(manifest.find("\"name\": \"Q\\\"\""), std::string::npos);
    EXPECT_NE(manifest.find("\"start_url\": \"/p/\""), std::string::npos);
}

class WritingASet : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string path(const std::string& name) const { return dir.filePath(name); }
    // Every file and folder under the set's folder, relative, hidden ones included.
    std::vector<std::string> tree() const {
        std::vector<std::string> names;
        // A set folder that does not exist gives an empty tree, so tests can compare states from
        // before the first write.
        if (!fs::exists(path("set"))) return names;
        for (const auto& e : fs::recursive_directory_iterator(path("set")))
            names.push_back(e.path().lexically_relative(path("set")).generic_string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Only the middle file's size varies, so a size limit fails the write partway, after the first
    // file and before the last.
    static std::vector<MadeFile> files(std::size_t bigSize) {
        return {{"web/a.txt", ByteBuffer(10, 'a')},
                {"web/deep/b.bin", ByteBuffer(bigSize, 'b')},
                {"c.txt", ByteBuffer(3, 'c')}};
    }
    TempFolder dir;
};

TEST_F(WritingASet, EveryFileLandsAndNoTemporaryFileStays) {
    const SetWriteResult r = writeSet(path("set"), files(1000));
    ASSERT_TRUE(r.ok()) << r.path;
    EXPECT_EQ(tree(), (std::vector<std::string>{"c.txt", "web", "web/a.txt", "web/deep",
                                                "web/deep/b.bin"}));
    EXPECT_EQ(convert::readFileBytes(path("set/web/deep/b.bin")), ByteBuffer(1000, 'b'));
}

TEST_F(WritingASet, AFailureInTheMiddleLeavesEverythingAsItWas) {
    // Without a per-file size limit the disk cannot be made to fail, so the test is skipped.
    if (!FileSizeLimit::available) GTEST_SKIP() << "no file-size limit to fill the disk with";
    // One folder and one file of the set exist before.
    fs::create_directories(path("set/web"));
    test::putFile(path("set/web/a.txt"), ByteBuffer(4, 'x'));
    const auto before = tree();
    SetWriteResult r;
    {
        // The limit is scoped so it is lifted before the checks read files back. 256 KiB is more
        // than the 64 KiB limit allows, so only b.bin fails.
        FileSizeLimit limit(64 * 1024);
        r = writeSet(path("set"), files(256 * 1024));
    }
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.path, path("set") + "/web/deep/b.bin");
    // web/deep was made for the failed file, so it too must be gone.
    EXPECT_EQ(tree(), before) << "no temporary file, no new folder";
    EXPECT_EQ(convert::readFileBytes(path("set/web/a.txt")), ByteBuffer(4, 'x'));
}

TEST_F(WritingASet, AFolderThatCannotBeMadeIsNamedAndTheFoldersMadeAreRemoved) {
    fs::create_directories(path("set"));
    // A plain file named web blocks the folder the first file needs.
    test::putFile(path("set/web"), ByteBuffer(1, 'w'));  // a file where a folder must be
    const SetWriteResult r = writeSet(path("set"), files(10));
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.path, path("set") + "/web");
    // The blocking file stays; only folders the write made are removed.
    EXPECT_EQ(tree(), std::vector<std::string>{"web"});
}

// The renames come last and almost never fail; when one does (here: its temporary file was
// taken away), those already made are undone: replaced files are back, new ones and the folders
// made are gone.
TEST_F(WritingASet, ARenameThatFailsUndoesTheOthers) {
    fs::create_directories(path("set/web"));
    test::putFile(path("set/web/a.txt"), ByteBuffer(4, 'x'));
    test::putFile(path("set/c.txt"), ByteBuffer(2, 'y'));
    const auto before = tree();
    // Staging and committing are called separately, so the test can interfere between the two
    // steps.
    StagedSet staged;
    ASSERT_TRUE(stageSet(path("set"), files(1000), staged).ok());
    ASSERT_EQ(staged.files.size(), 3u);
    // set/web already exists, so only web/deep is recorded as made, and only it is removed on
    // undo.
    ASSERT_EQ(staged.createdFolders, std::vector<std::string>{path("set") + "/web/deep"});
    // The middle one, so that whichever order the renames take, some come before it.
    const convert::StagedFile lost = staged.files[1];
    // Removing the staged temporary file makes its rename fail during commit.
    ASSERT_TRUE(fs::remove(lost.temporary));

    const SetWriteResult r = commitSet(staged);
    EXPECT_EQ(r.status, convert::WriteStatus::RenameFailed);
    EXPECT_EQ(r.path, lost.target);
    // undone reports that the renames already done were reversed, which the tree and contents
    // checks below confirm.
    EXPECT_TRUE(r.undone);
    EXPECT_EQ(tree(), before) << "no file of the set, no second name, no new folder";
    EXPECT_EQ(convert::readFileBytes(path("set/web/a.txt")), ByteBuffer(4, 'x'));
    EXPECT_EQ(convert::readFileBytes(path("set/c.txt")), ByteBuffer(2, 'y'));
}

}  // namespace
}  // namespace icogen::iconset
