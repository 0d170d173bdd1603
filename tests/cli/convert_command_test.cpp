// icogen-convert: its command line, its files and exit codes. Without Qt, as the program itself;
// its icons are set side by side with the window's in same_as_the_window_test.cpp.
#include "cli/convert_command.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/command_fixture.h"
#include "convert/file_read.h"
#include "convert/icon_conversion.h"
#include "convert/temp_folder.h"
#include "support/test_pictures.h"

namespace icogen::test {
namespace {

namespace fs = std::filesystem;
using cli::parseArguments;
using convert::IconSizes;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty buffer, which no
// expected icon equals, so a missing output fails the comparison instead of throwing.
ByteBuffer readBack(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    return ByteBuffer(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// ---- the command line ----------------------------------------------------------------------

struct GoodLine {
    // The arguments as given to parseArguments, without the program's name; the other fields are
    // what the parsed options must hold.
    std::vector<std::string> args;
    IconSizes sizes;
    std::optional<std::string> output;
    bool force;
    std::vector<std::string> pictures;
};

// Each GoodLine value becomes one test that only parses, so no file is read or written.
class GoodCommandLine : public ::testing::TestWithParam<GoodLine> {};

TEST_P(GoodCommandLine, IsUnderstood) {
    const GoodLine& c = GetParam();
    // parseArguments fills either options or error; when options is empty, the error text is
    // printed with the failure.
    const auto parsed = parseArguments(c.args);
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->sizes, c.sizes);
    EXPECT_EQ(parsed.options->output, c.output);
    EXPECT_EQ(parsed.options->force, c.force);
    EXPECT_EQ(parsed.options->pictures, c.pictures);
}

// The cases show that options and picture names may be mixed in any order, that "16,32" and
// "32,16" both give Dual, that everything after "--" is a picture name even when it starts with a
// dash, and that a lone "-" is a picture name too.
INSTANTIATE_TEST_SUITE_P(
    Lines, GoodCommandLine,
    ::testing::Values(
        GoodLine{{"a.png"}, IconSizes::Size32, std::nullopt, false, {"a.png"}},
        GoodLine{{"--size", "16", "a"}, IconSizes::Size16, std::nullopt, false, {"a"}},
        GoodLine{{"--size=32", "a"}, IconSizes::Size32, std::nullopt, false, {"a"}},
        GoodLine{{"a", "--size", "16,32"}, IconSizes::Dual, std::nullopt, false, {"a"}},
        GoodLine{{"--size=32,16", "a"}, IconSizes::Dual, std::nullopt, false, {"a"}},
        GoodLine{{"-o", "x.ico", "a"}, IconSizes::Size32, "x.ico", false, {"a"}},
        GoodLine{{"-ox.ico", "a"}, IconSizes::Size32, "x.ico", false, {"a"}},
        GoodLine{{"--output=d", "a", "b"}, IconSizes::Size32, "d", false, {"a", "b"}},
        GoodLine{{"--force", "a", "-f", "b"}, IconSizes::Size32, std::nullopt, true, {"a", "b"}},
        GoodLine{{"--", "-a.png", "--force"},
                 IconSizes::Size32,
                 std::nullopt,
                 false,
                 {"-a.png", "--force"}},
        GoodLine{{"-"}, IconSizes::Size32, std::nullopt, false, {"-"}}));

// Each value is a full argument list that must end in a usage error before anything is converted.
class BadCommandLine : public ::testing::TestWithParam<std::vector<std::string>> {};

// The whole command runs here, not just the parser, so the test also proves that a bad line prints
// nothing on standard output and creates no file.
TEST_P(BadCommandLine, IsAUsageError) {
    std::ostringstream out, err;
    TempFolder dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path before = fs::current_path();
    fs::current_path(dir.filePath(""));
    const int code = cli::runConvert(GetParam(), out, err);
    // The old working directory is restored before the checks, so later tests do not start inside
    // a folder that TempFolder is about to remove.
    fs::current_path(before);
    EXPECT_EQ(code, cli::exitUsage);
    EXPECT_TRUE(out.str().empty());
    // rfind with position 0 only matches at the start, so this checks that the error begins with
    // the program's prefix.
    EXPECT_EQ(err.str().rfind("icogen-convert: ", 0), 0u) << err.str();
    EXPECT_NE(err.str().find("Usage: icogen-convert"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(dir.filePath(""))) << "nothing is written";
}

// The cases are no picture at all, a flag with no picture, options missing their value, a size
// that is not allowed, a repeated size, an empty size, an empty output name and unknown long and
// short options.
INSTANTIATE_TEST_SUITE_P(Lines, BadCommandLine,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"--force"},
                                           std::vector<std::string>{"a", "--size"},
                                           std::vector<std::string>{"--size", "8", "a"},
                                           std::vector<std::string>{"--size=16,16", "a"},
                                           std::vector<std::string>{"--size", "", "a"},
                                           std::vector<std::string>{"a", "-o"},
                                           std::vector<std::string>{"--output=", "a"},
                                           std::vector<std::string>{"--bogus", "a"},
                                           std::vector<std::string>{"-x", "a"}));

// Help wins even when a picture is named ("-h whatever.png"); each run gets fresh streams, so
// output from one case cannot leak into the next.
TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h", "whatever.png"}, {"--version"}}) {
        std::ostringstream out, err;
        EXPECT_EQ(cli::runConvert(args, out, err), cli::exitOk);
        EXPECT_TRUE(err.str().empty());
        if (args[0] == "--version")
            EXPECT_EQ(out.str(), "icogen-convert 1.1.0.0\n");
        else
            EXPECT_EQ(out.str().rfind("Usage: icogen-convert", 0), 0u);
    }
}

// ---- converting files ------------------------------------------------------------------------

class Converting : public CommandTest {
  protected:
    // Picture names are passed to the command as full paths inside the temporary folder, the same
    // strings that error messages are expected to repeat.
    std::string arg(const std::string& name) const { return path(name); }
    std::string picture(const std::string& name, const ByteBuffer& bytes) {
        // Creating the parent folders first lets cases place pictures in subfolders such as
        // "one/a.bmp".
        fs::create_directories(fs::path(path(name)).parent_path());
        writeTestFile(path(name), bytes);
        return path(name);
    }
    // Every file under the folder (links to files too), relative names, hidden ones included.
    std::vector<std::string> files() const {
        // Lists every file so tests can show that no temporary or partial file was left behind;
        // sorting makes the comparison independent of directory order.
        std::vector<std::string> all;
        // The iterator does not descend into linked folders, but is_regular_file follows a link,
        // so a link to a file such as soft.ico is listed.
        for (const auto& entry : fs::recursive_directory_iterator(path("")))
            if (entry.is_regular_file())
                all.push_back(entry.path().lexically_relative(path("")).string());
        std::sort(all.begin(), all.end());
        return all;
    }
    // Runs the same library decode and conversion that the command uses, so every check demands an
    // icon byte-identical to the library's own; bytes that do not decode give an empty buffer.
    static ByteBuffer expectedIcon(const ByteBuffer& pictureBytes, IconSizes sizes) {
        const auto decoded = convert::decodeForConversion(pictureBytes);
        if (!decoded) return {};
        return convert::convertPicture(*decoded.picture, sizes).icon;
    }
};

// One shared four-colour picture, 40 by 30, is encoded in each input format by the tests below.
const TestImage quads = quadrantImage(40, 30, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00);

TEST_F(Converting, OnePictureBesideItselfIn32x32ByDefault) {
    const ByteBuffer bytes = encodeBmp(quads);
    // The name has two dots, and the icon is expected at "photo.v1.ico", so only the last
    // extension is replaced.
    picture("photo.v1.bmp", bytes);
    // A successful conversion prints nothing at all, on either stream.
    EXPECT_EQ(run({arg("photo.v1.bmp")}), cli::exitOk) << err;
    EXPECT_TRUE(err.empty());
    EXPECT_TRUE(out.empty());
    const ByteBuffer icon = readBack(path("photo.v1.ico"));
    EXPECT_EQ(icon.size(), 3262u);
    EXPECT_EQ(icon, expectedIcon(bytes, IconSizes::Size32));
}

TEST_F(Converting, OnePictureToTheNamedFileOrIntoTheNamedFolder) {
    const ByteBuffer bytes = encodePng(quads);
    picture("in.png", bytes);
    // With one picture, -o naming a file that does not exist yet writes the icon under exactly
    // that name.
    EXPECT_EQ(run({"--size", "16", "-o", arg("out.ico"), arg("in.png")}), cli::exitOk) << err;
    EXPECT_EQ(readBack(path("out.ico")), expectedIcon(bytes, IconSizes::Size16));

    fs::create_directories(path("icons"));
    // When -o names an existing folder, the icon keeps the picture's base name inside it.
    EXPECT_EQ(run({"--size", "16,32", "-o", arg("icons"), arg("in.png")}), cli::exitOk) << err;
    EXPECT_EQ(readBack(path("icons/in.ico")), expectedIcon(bytes, IconSizes::Dual));
}

TEST_F(Converting, AnExistingFileIsReplacedOnlyWithForce) {
    const ByteBuffer bytes = encodeGif(quads);
    picture("a.gif", bytes);
    // 100 recognisable bytes, so the check can prove the old file was left untouched after the
    // refusal.
    const ByteBuffer old(100, 0x5A);
    picture("a.ico", old);

    EXPECT_EQ(run({arg("a.gif")}), cli::exitFailed);
    EXPECT_EQ(lines(err),
              std::vector<std::string>{"icogen-convert: " + arg("a.gif") + ": " + arg("a.ico") +
                                       " already exists (--force replaces it)"});
    EXPECT_EQ(readBack(path("a.ico")), old);

    EXPECT_EQ(run({"--force", arg("a.gif")}), cli::exitOk) << err;
    EXPECT_EQ(readBack(path("a.ico")), expectedIcon(bytes, IconSizes::Size32));
}

TEST_F(Converting, SeveralPicturesIntoAFolderOrBesideEach) {
    // The third picture, "two/c", has no extension, so its kind must come from its bytes; its icon
    // is still named c.ico.
    const ByteBuffer a = encodeBmp(quads), b = encodePcx(quads), c = encodeJpeg(quads);
    picture("one/a.bmp", a);
    picture("two/b.pcx", b);
    picture("two/c", c);

    // The output folder "new/folder" does not exist beforehand, and the run creates it along with
    // its parent.
    EXPECT_EQ(run({"--size=16", "-o", arg("new/folder"), arg("one/a.bmp"), arg("two/b.pcx"),
                   arg("two/c")}),
              cli::exitOk)
        << err;
    EXPECT_EQ(readBack(path("new/folder/a.ico")), expectedIcon(a, IconSizes::Size16));
    EXPECT_EQ(readBack(path("new/folder/b.ico")), expectedIcon(b, IconSizes::Size16));
    EXPECT_EQ(readBack(path("new/folder/c.ico")), expectedIcon(c, IconSizes::Size16));

    // Without -o, each icon goes next to its own picture, even when the pictures are in different
    // folders.
    EXPECT_EQ(run({arg("one/a.bmp"), arg("two/b.pcx"), arg("two/c")}), cli::exitOk) << err;
    EXPECT_EQ(readBack(path("one/a.ico")), expectedIcon(a, IconSizes::Size32));
    EXPECT_EQ(readBack(path("two/b.ico")), expectedIcon(b, IconSizes::Size32));
    EXPECT_EQ(readBack(path("two/c.ico")), expectedIcon(c, IconSizes::Size32));
}

TEST_F(Converting, BadFilesAreNamedAndTheOthersStillConverted) {
    // An ICO file is accepted as input; the final true argument to quadrantImage is passed as
    // given.
    const ByteBuffer good =
        encodeIco(quadrantImage(16, 16, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, true));
    picture("good1.ico", good);
    picture("text.txt", ByteBuffer{'h', 'i', '\n'});
    picture("empty.png", ByteBuffer{});
    ByteBuffer cut = encodePng(quads);
    cut.resize(cut.size() / 2);
    picture("cut.png", cut);
    picture("good2.jpg", encodeJpeg(quads));
    // A folder whose name ends in .png, to be given as if it were a picture.
    fs::create_directories(path("folder.png"));

    // Seven inputs in a mixed order: the five bad ones must be reported in the order given, while
    // both good ones are still converted and the run as a whole fails.
    EXPECT_EQ(run({"-o", arg("out"), arg("good1.ico"), arg("text.txt"), arg("missing.bmp"),
                   arg("empty.png"), arg("cut.png"), arg("folder.png"), arg("good2.jpg")}),
              cli::exitFailed);
    const auto reported = lines(err);
    ASSERT_EQ(reported.size(), 5u) << err;
    const std::vector<std::string> named{"text.txt", "missing.bmp", "empty.png", "cut.png",
                                         "folder.png"};
    for (std::size_t i = 0; i < named.size(); ++i)
        EXPECT_EQ(reported[i].rfind("icogen-convert: " + arg(named[i]) + ": ", 0), 0u)
            << reported[i];
    EXPECT_NE(reported[0].find("not a picture"), std::string::npos);
    EXPECT_NE(reported[1].find("no such file"), std::string::npos);
    // Only the two good icons appear under out, and nothing is left for the bad inputs.
    EXPECT_EQ(files(), (std::vector<std::string>{"cut.png", "empty.png", "good1.ico", "good2.jpg",
                                                 "out/good1.ico", "out/good2.ico", "text.txt"}))
        << "no icon, partial or temporary file for the bad ones";
    EXPECT_EQ(readBack(path("out/good1.ico")), expectedIcon(good, IconSizes::Size32));
}

// Every kind the decoder knows is named in the reason, the newest (SVG) too.
TEST_F(Converting, ABrokenPictureIsNamedByItsKind) {
    // An SVG cut off in the middle of an element, so the SVG decoder itself rejects it.
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\"><rect";
    picture("broken.svg", ByteBuffer(svg.begin(), svg.end()));
    ByteBuffer cut = encodePng(quads);
    cut.resize(cut.size() / 2);
    picture("cut.png", cut);
    EXPECT_EQ(run({"-o", arg("out"), arg("broken.svg"), arg("cut.png")}), cli::exitFailed);
    const auto reported = lines(err);
    ASSERT_EQ(reported.size(), 2u) << err;
    EXPECT_NE(reported[0].find("damaged SVG file ("), std::string::npos) << reported[0];
    // The check only looks at the final character: the decoder's detail must close the bracket on
    // the same line rather than run onto further lines.
    EXPECT_EQ(reported[0].back(), ')') << "librsvg's message, on the one line";
    EXPECT_NE(reported[1].find("damaged PNG file ("), std::string::npos) << reported[1];
}

// After the reason, in brackets, what the decoder found; the classic and the modern conversion
// alike. Bytes of no kind the decoder knows get the reason alone.
TEST_F(Converting, TheReasonIsFollowedByTheDecodersDetail) {
    ByteBuffer png = encodePng(quads);
    const std::string idat = "IDAT";
    // Finds the chunk type "IDAT"; in PNG each chunk is a 4-byte big-endian length, the type, the
    // data and a 4-byte CRC, so the length sits just before the type.
    const auto at = std::search(png.begin(), png.end(), idat.begin(), idat.end());
    ASSERT_NE(at, png.end());
    // Puts the four length bytes together, most significant first; for example, the bytes 0,0,1,2
    // give 258.
    const std::size_t length =
        std::size_t{at[-4]} << 24 | std::size_t{at[-3]} << 16 | std::size_t{at[-2]} << 8 | at[-1];
    // Makes sure the whole CRC lies inside the buffer: the type's offset plus 4 for the type, the
    // data length and 4 for the CRC must stay below the size.
    ASSERT_LT(static_cast<std::size_t>(at - png.begin()) + 8 + length, png.size());
    at[static_cast<std::ptrdiff_t>(4 + length)] ^= 0x55;  // the chunk's CRC
    picture("photo.png", png);
    ByteBuffer bmp = encodeBmp(quads);
    // In a BMP, byte 30 is the first byte of the info header's compression field (14 bytes of file
    // header plus 16); setting it to 7 gives the undefined value that the message names.
    bmp[30] = 7;  // compression 7, which BMP never defined
    picture("photo.bmp", bmp);
    picture("text.txt", ByteBuffer{'h', 'i', '\n'});
    // The same three inputs are run once plainly and once with --favicon, and each run must
    // produce identical messages; run replaces err each time, so each check sees only its own run.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-o", arg("out")}, {"--favicon", "-o", arg("out")}}) {
        std::vector<std::string> args = options;
        args.insert(args.end(), {arg("photo.png"), arg("photo.bmp"), arg("text.txt")});
        EXPECT_EQ(run(args), cli::exitFailed);
        EXPECT_EQ(
            lines(err),
            (std::vector<std::string>{
                "icogen-convert: " + arg("photo.png") +
                    ": damaged PNG file (CRC error in IDAT chunk)",
                "icogen-convert: " + arg("photo.bmp") +
                    ": damaged BMP file (24 bits per pixel with an undefined compression 7)",
                "icogen-convert: " + arg("text.txt") +
                    ": not a picture icogen can read (BMP, JPEG, PNG, GIF, ICO, CUR, ICNS, PCX or "
                    "SVG)"}));
    }
}

TEST_F(Converting, FilesThatAreNotReadAreRefusedWithTheReadersReason) {
    // Just over the read limit, sparse: refused from its size, never read.
    picture("big.bmp", ByteBuffer{});
    // resize_file grows the empty file to one byte over the limit without writing data, so the
    // refusal must come from its size alone.
    fs::resize_file(path("big.bmp"), convert::maxReadSize + 1);
    picture("empty.png", ByteBuffer{});
    const std::vector<std::pair<std::string, std::string>> cases{
        {arg("big.bmp"), "too large to read (over 1 GiB, or more than the memory available)"},
        {arg("empty.png"), "empty file, not a picture"},
        {"/dev/null", "not a regular file"},
    };
    // Each case is a separate run with one picture, so err holds exactly that picture's single
    // line.
    for (const auto& [picturePath, reason] : cases) {
        EXPECT_EQ(run({"-o", arg("out.ico"), picturePath}), cli::exitFailed) << picturePath;
        EXPECT_EQ(lines(err),
                  std::vector<std::string>{"icogen-convert: " + picturePath + ": " + reason});
    }
    // None of the three refused pictures may leave an out.ico behind.
    EXPECT_FALSE(fs::exists(path("out.ico")));
}

TEST_F(Converting, TwoPicturesWithTheSameIconNameDoNotOverwriteEachOther) {
    // Different pictures whose icons would both be named a.ico; --force allows replacing an
    // existing file but not a file written earlier in the same run.
    const ByteBuffer png = encodePng(quads), bmp = encodeBmp(TestImage(8, 8, 0xFF123456));
    picture("a.png", png);
    picture("a.bmp", bmp);
    EXPECT_EQ(run({"--force", arg("a.png"), arg("a.bmp")}), cli::exitFailed);
    ASSERT_EQ(lines(err).size(), 1u);
    EXPECT_NE(err.find(arg("a.bmp") + ": its icon"), std::string::npos) << err;
    // The first picture keeps the icon; the second is reported and changes nothing.
    EXPECT_EQ(readBack(path("a.ico")), expectedIcon(png, IconSizes::Size32));
}

TEST_F(Converting, AnIconThatCannotBeWrittenIsReported) {
    picture("a.bmp", encodeBmp(quads));
    // A plain file used as a parent folder, so "blocker/a.ico" cannot be created; no partial file
    // may remain either.
    picture("blocker", ByteBuffer{1});
    EXPECT_EQ(run({"-o", arg("blocker/a.ico"), arg("a.bmp")}), cli::exitFailed);
    EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
    EXPECT_EQ(files(), (std::vector<std::string>{"a.bmp", "blocker"}));
}

// A protected icon file keeps its bytes and its protection, --force or not; a name near the
// 255-byte limit is written (the temporary file beside it has a short name of its own).
TEST_F(Converting, AReadOnlyIconIsNeverReplaced) {
    const ByteBuffer bytes = encodeBmp(quads);
    picture("a.bmp", bytes);
    const ByteBuffer old(100, 0x5A);
    picture("a.ico", old);
    // Only read permission is left on the icon, so each of the three runs below must refuse to
    // replace it.
    fs::permissions(path("a.ico"), fs::perms::owner_read | fs::perms::group_read);
    for (const std::vector<std::string>& args : {std::vector<std::string>{arg("a.bmp")},
                                                 {"--force", arg("a.bmp")},
                                                 {"--force", "-o", arg("a.ico"), arg("a.bmp")}}) {
        EXPECT_EQ(run(args), cli::exitFailed);
        ASSERT_EQ(lines(err).size(), 1u) << err;
        EXPECT_EQ(err.rfind("icogen-convert: " + arg("a.bmp") + ": " + arg("a.ico") + " ", 0), 0u)
            << err;
        EXPECT_NE(err.find("read-only"), std::string::npos) << err;
        EXPECT_EQ(readBack(path("a.ico")), old);
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"a.bmp", "a.ico"}));
    // Gives the owner write permission back before the folder is removed.
    fs::permissions(path("a.ico"), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Converting, ANameOf240BytesIsWritten) {
    const ByteBuffer bytes = encodePng(quads);
    picture("in.png", bytes);
    // 236 characters plus ".ico" make a 240-byte name, close to the 255-byte file-name limit.
    const std::string name = std::string(236, 'n') + ".ico";
    EXPECT_EQ(run({"--size", "16", "-o", arg(name), arg("in.png")}), cli::exitOk) << err;
    EXPECT_EQ(readBack(path(name)), expectedIcon(bytes, IconSizes::Size16));
    // The second run replaces the 16-pixel icon with a 32-pixel one through --force, and files()
    // then shows that no temporary file was left beside it.
    EXPECT_EQ(run({"--force", "-o", arg(name), arg("in.png")}), cli::exitOk) << err;
    EXPECT_EQ(readBack(path(name)), expectedIcon(bytes, IconSizes::Size32));
    EXPECT_EQ(files(), (std::vector<std::string>{"in.png", name}));
}

// The icon would be written over the picture it is made from: the same file under its own
// name, through a link, or found in the output folder. Only a file named with -o together with
// --force is replaced.
struct SelfCase {
    // Used as the test's name, through the generator lambda and PrintTo.
    const char* name;
    std::vector<std::string> args;  // names in the folder, and options
    std::string written;            // when allowed: the file that receives the icon
};

// googletest finds this function for SelfCase and prints only the case's name instead of its raw
// bytes.
void PrintTo(const SelfCase& c, std::ostream* os) {
    *os << c.name;
}

// Converting supplies the folder helpers and WithParamInterface supplies GetParam.
class OverItself : public Converting, public ::testing::WithParamInterface<SelfCase> {};

TEST_P(OverItself, IsRefusedUnlessNamedWithForce) {
    const SelfCase& c = GetParam();
    const ByteBuffer picturesBytes =
        encodeIco(quadrantImage(16, 16, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, true));
    picture("a.ico", picturesBytes);
    // A soft link and a hard link both reach the picture's file, so each case may name the picture
    // through either one.
    fs::create_symlink(path("a.ico"), path("soft.ico"));
    fs::create_hard_link(path("a.ico"), path("hard.ico"));
    std::vector<std::string> args;
    // Arguments that start with a dash are options and stay as they are; every other one,
    // including ".", is made into a path inside the folder.
    for (const std::string& a : c.args) args.push_back(a.starts_with('-') ? a : arg(a));
    const int code = run(args);
    // An empty written field means refusal is expected; otherwise the named file must now hold the
    // icon made from the original picture.
    if (!c.written.empty()) {
        EXPECT_EQ(code, cli::exitOk) << err;
        EXPECT_EQ(readBack(path(c.written)), expectedIcon(picturesBytes, IconSizes::Size32));
        return;
    }
    EXPECT_EQ(code, cli::exitFailed);
    ASSERT_EQ(lines(err).size(), 1u) << err;
    EXPECT_NE(err.find("is the picture itself"), std::string::npos) << err;
    EXPECT_EQ(readBack(path("a.ico")), picturesBytes);
    // After a refusal, the picture, both links and the file list must all be unchanged.
    EXPECT_EQ(files(), (std::vector<std::string>{"a.ico", "hard.ico", "soft.ico"}));
}

// Only the last two cases name the picture's own file with -o together with --force; every other
// route to it, --force alone included, must be refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverItself,
    ::testing::Values(
        SelfCase{"BesideItself", {"a.ico"}, {}},
        SelfCase{"BesideItselfWithForce", {"--force", "a.ico"}, {}},
        SelfCase{"NamedWithoutForce", {"-o", "a.ico", "a.ico"}, {}},
        SelfCase{"ThroughASymlink", {"-o", "soft.ico", "a.ico"}, {}},
        SelfCase{"ThroughAHardLink", {"-o", "hard.ico", "a.ico"}, {}},
        SelfCase{"PictureIsALinkToItsIcon", {"--force", "soft.ico"}, {}},
        SelfCase{"FoundInTheOutputFolderWithForce", {"--force", "-o", ".", "a.ico"}, {}},
        SelfCase{"NamedWithForce", {"-o", "a.ico", "--force", "a.ico"}, "a.ico"},
        SelfCase{
            "NamedThroughAHardLinkWithForce", {"--force", "-o", "hard.ico", "a.ico"}, "hard.ico"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two pictures with -o naming an existing file is a usage error, and every file keeps its
// contents.
TEST_F(Converting, SeveralPicturesNeedAFolderNotAFile) {
    picture("a.bmp", encodeBmp(quads));
    picture("b.bmp", encodeBmp(quads));
    picture("x.ico", ByteBuffer{1});
    EXPECT_EQ(run({"-o", arg("x.ico"), arg("a.bmp"), arg("b.bmp")}), cli::exitUsage);
    EXPECT_EQ(files(), (std::vector<std::string>{"a.bmp", "b.bmp", "x.ico"}));
}

// The program run as a process with no display in its environment: its exit code, and what it
// wrote on stderr.
struct Ran {
    int code = -1;
    std::string err;
};
// Runs the built binary in a shell with the display variables removed; "2>&1 >/dev/null" first
// sends stderr to the pipe and then stdout to /dev/null, so only stderr is read; arguments are
// pasted in unchanged, so the caller quotes them.
Ran runProgramWithoutADisplay(const std::string& arguments) {
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                                std::string(ICOGEN_BIN_DIR "/icogen-convert") + "' " + arguments +
                                " 2>&1 >/dev/null";
    Ran ran;
    FILE* pipe = ::popen(command.c_str(), "r");
    // If popen fails, code stays -1, and it also stays -1 when the process ends by a signal.
    if (pipe == nullptr) return ran;
    char buffer[4096];
    // Reads until fread returns 0, at the end of the output.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) ran.err.append(buffer, n);
    const int status = ::pclose(pipe);
    if (WIFEXITED(status)) ran.code = WEXITSTATUS(status);
    return ran;
}

TEST_F(Converting, TheProgramRunsWithoutADisplay) {
    // The test is skipped rather than failed when the binary is missing or not executable.
    if (::access(ICOGEN_BIN_DIR "/icogen-convert", X_OK) != 0)
        GTEST_SKIP() << "icogen-convert is not built";
    picture("p.png", encodePng(quads));
    const Ran converted = runProgramWithoutADisplay("--size 16,32 '" + path("p.png") + "'");
    EXPECT_EQ(converted.code, 0) << converted.err;
    EXPECT_EQ(readBack(path("p.ico")), expectedIcon(encodePng(quads), IconSizes::Dual));

    // With no arguments the process must exit with code 2, which is seen here as the real exit
    // status of the process.
    EXPECT_EQ(runProgramWithoutADisplay("").code, 2);
}

}  // namespace
}  // namespace icogen::test
