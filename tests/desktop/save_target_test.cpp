// Where a save goes and what it may replace: the final path of a confirmed save dialog, what
// counts as an existing file, and the atomic write's refusal of protected files and its short
// temporary name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <set>
#include <string>

#include "desktop/desktop.h"
#include "desktop/file_dialog.h"
#include "support/local_files.h"
#include "support/scripted_desktop.h"

namespace icogen::desktop {

using convert::isWriteProtected;
using convert::ReadStatus;
using test::bytesOf;
using test::pathExists;
using test::readFile;
using test::readFileBytes;
using test::writeFileAtomically;
using namespace Qt::StringLiterals;
namespace {

// A fatal assertion here returns from this helper only, so a failed open still lets the calling
// test run on; QIODevice::WriteOnly truncates an existing file.
void putFile(const QString& path, const ByteBuffer& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// A file that cannot be opened reads as an empty buffer, so it compares equal to an empty expected
// content.
ByteBuffer contentOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    return ByteBuffer(b.begin(), b.end());
}

// chmod takes the name in the local 8-bit encoding that QFile::encodeName gives.
void setMode(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// ---------------------------------------------------------------- the final path

struct FinalPathCase {
    std::string name;
    QString typed;
    QString defaultExtension;
    // Paths the callback reports as existing; any other path is absent.
    std::set<QString> existing;
    QString path;  // the file written
    bool exists;   // so the user is asked
};

void PrintTo(const FinalPathCase& c, std::ostream* os) {
    *os << c.name;
}

class FinalSavePath : public ::testing::TestWithParam<FinalPathCase> {};

// The callback records every path it is asked about; the test requires exactly one lookup, of the
// final path, or none at all when that path is empty.
TEST_P(FinalSavePath, IsDecidedOnceAndOnlyTheFinalPathIsLookedAt) {
    const FinalPathCase& c = GetParam();
    std::vector<QString> looked;
    const SavePath result = finalSavePath(c.typed, c.defaultExtension, [&](const QString& p) {
        looked.push_back(p);
        return c.existing.count(p) > 0;
    });
    EXPECT_EQ(result.path, c.path);
    EXPECT_EQ(result.exists, c.exists);
    if (c.path.isEmpty())
        EXPECT_TRUE(looked.empty());
    else
        EXPECT_EQ(looked, std::vector<QString>{c.path});
}

// TrailingDotNameExistsButIsNotWritten and WithExtensionNew put a file at the typed path but not
// the final one, so exists must be false; Tidied shows '/d/sub/../out' cleaned to '/d/out.ico'
// before the lookup; EmptyStaysEmpty lists "" as existing, so a false result shows the callback
// was not consulted.
INSTANTIATE_TEST_SUITE_P(
    Cases, FinalSavePath,
    ::testing::Values(
        FinalPathCase{"BareNameNew", "/d/out", "ico", {}, "/d/out.ico", false},
        FinalPathCase{"BareNameOverExisting", "/d/out", "ico", {"/d/out.ico"}, "/d/out.ico", true},
        // The dialog's own check saw "out." (absent) and out.ico was replaced unasked.
        FinalPathCase{
            "TrailingDotOverExisting", "/d/out.", "ico", {"/d/out.ico"}, "/d/out.ico", true},
        FinalPathCase{"TrailingDotNameExistsButIsNotWritten",
                      "/d/out.",
                      "ico",
                      {"/d/out."},
                      "/d/out.ico",
                      false},
        FinalPathCase{
            "HiddenNameOverExisting", "/d/.abc", "ico", {"/d/.abc.ico"}, "/d/.abc.ico", true},
        FinalPathCase{
            "HiddenNameExistsButIsNotWritten", "/d/.abc", "ico", {"/d/.abc"}, "/d/.abc.ico", false},
        FinalPathCase{"OwnExtensionKept", "/d/out.png", "ico", {"/d/out.png"}, "/d/out.png", true},
        FinalPathCase{"WithExtensionNew", "/d/out.ico", "ico", {"/d/out"}, "/d/out.ico", false},
        FinalPathCase{"DottedFolder",
                      "/d/my.icons/a",
                      "ico",
                      {"/d/my.icons/a.ico"},
                      "/d/my.icons/a.ico",
                      true},
        FinalPathCase{"Tidied", "/d/sub/../out", "ico", {"/d/out.ico"}, "/d/out.ico", true},
        FinalPathCase{"NoDefaultExtension", "/d/out", "", {"/d/out"}, "/d/out", true},
        FinalPathCase{"EmptyStaysEmpty", "", "ico", {""}, "", false}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- files on disk

using SaveTargetFiles = test::TempFolderTest;

// QFile::link makes symbolic links here; pathExists is true for a file, a link to it and a
// dangling link, false for a folder, a missing name and an empty path.
TEST_F(SaveTargetFiles, AnythingButAFolderExists) {
    putFile(path("a.ico"), bytesOf("x"));
    ASSERT_TRUE(QDir().mkdir(path("folder.ico")));
    ASSERT_TRUE(QFile::link(path("a.ico"), path("link.ico")));
    ASSERT_TRUE(QFile::link(path("nowhere"), path("dangling.ico")));
    EXPECT_TRUE(pathExists(path("a.ico")));
    EXPECT_TRUE(pathExists(path("link.ico")));
    EXPECT_TRUE(pathExists(path("dangling.ico"))) << "saving would replace the link";
    EXPECT_FALSE(pathExists(path("folder.ico")));
    EXPECT_FALSE(pathExists(path("missing.ico")));
    EXPECT_FALSE(pathExists(QString()));
}

// Root passes every access check, so the write bits decide for root; the tests run as root in
// CI, and as an ordinary user elsewhere.
struct ProtectionCase {
    const char* name;
    // The permission bits set on the file; isProtected says whether isWriteProtected must report
    // it and the write must return ReadOnly.
    mode_t mode;
    bool isProtected;
};

class WriteProtection : public SaveTargetFiles,
                        public ::testing::WithParamInterface<ProtectionCase> {};

// The link is made before the mode changes, and both names are written in turn, through the link
// first, so each case checks refusal or success both ways.
TEST_P(WriteProtection, AProtectedFileIsRefusedAndKeptAsItWas) {
    const ProtectionCase& c = GetParam();
    const ByteBuffer old = bytesOf("old icon");
    putFile(path("a.ico"), old);
    ASSERT_TRUE(QFile::link(path("a.ico"), path("link.ico")));
    setMode(path("a.ico"), c.mode);
    EXPECT_EQ(isWriteProtected(QFile::encodeName(path("a.ico")).constData()), c.isProtected);
    EXPECT_EQ(isWriteProtected(QFile::encodeName(path("link.ico")).constData()), c.isProtected)
        << "a link is followed";

    const ByteBuffer icon(894, 0x42);
    for (const char* target : {"link.ico", "a.ico"}) {
        const WriteStatus status = writeFileAtomically(path(target), icon);
        EXPECT_EQ(status, c.isProtected ? WriteStatus::ReadOnly : WriteStatus::Ok) << target;
    }
    // One content check covers both writes, since both name the same file: a refusal leaves the
    // old bytes, a success leaves the new icon.
    EXPECT_EQ(contentOf(path("a.ico")), c.isProtected ? old : icon);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path("a.ico")).constData(), &st), 0);
    // 07777 keeps the permission, set-user-ID, set-group-ID and sticky bits and drops the file
    // type bits of st_mode.
    EXPECT_EQ(st.st_mode & 07777, c.mode) << "the permissions are kept either way";
    EXPECT_EQ(entries(), (QStringList{"a.ico", "link.ico"})) << "no temporary file is left";
    // Runs only if no fatal assertion above returned early.
    setMode(path("a.ico"), 0644);
}

INSTANTIATE_TEST_SUITE_P(Modes, WriteProtection,
                         ::testing::Values(ProtectionCase{"ReadOnlyForAll", 0444, true},
                                           ProtectionCase{"NoPermissionAtAll", 0000, true},
                                           ProtectionCase{"OwnerMayWrite", 0644, false},
                                           ProtectionCase{"OwnerOnly", 0600, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A missing file, a folder and a null pointer all report false; the folder's 0555 mode, with no
// write bit, shows a folder is not judged by its mode.
TEST_F(SaveTargetFiles, NothingThereOrAFolderIsNotProtected) {
    ASSERT_TRUE(QDir().mkdir(path("folder")));
    setMode(path("folder"), 0555);
    EXPECT_FALSE(isWriteProtected(QFile::encodeName(path("missing.ico")).constData()));
    EXPECT_FALSE(isWriteProtected(QFile::encodeName(path("folder")).constData()));
    EXPECT_FALSE(isWriteProtected(nullptr));
    setMode(path("folder"), 0755);
}

// A name of 240 bytes is valid (the limit is 255); the temporary file beside it must not be
// named after it.
TEST_F(SaveTargetFiles, ANameNearTheLengthLimitIsWritten) {
    QString name;
    // 78 characters of 3 bytes make 234 bytes, and 'ab.ico' adds 6, giving the 240 asserted next.
    for (int i = 0; i < 78; ++i) name += u'图';  // 3 bytes each in UTF-8
    name += u"ab.ico"_s;
    ASSERT_EQ(QFile::encodeName(name).size(), 240);
    const ByteBuffer icon(3262, 0x33);
    EXPECT_EQ(writeFileAtomically(path(name), icon), WriteStatus::Ok);
    EXPECT_EQ(contentOf(path(name)), icon);
    // Replacing it goes through a temporary file too.
    const ByteBuffer other(894, 0x44);
    EXPECT_EQ(writeFileAtomically(path(name), other), WriteStatus::Ok);
    EXPECT_EQ(contentOf(path(name)), other);
    // Only the name itself remains after both writes, so no temporary file is left behind by
    // either.
    EXPECT_EQ(entries(), QStringList{name});
}

// ---------------------------------------------------------------- the scripted double

TEST_F(SaveTargetFiles, TheScriptedDialogDecidesAsTheRealOne) {
    // Both files exist before the dialogs: 'out.ico' is what typing 'out.' or 'out' resolves to,
    // while 'plain.' exists only under the typed name and resolves to 'plain.ico'.
    putFile(path("out.ico"), bytesOf("x"));
    putFile(path("plain."), bytesOf("x"));
    test::ScriptedDesktop desktop;
    // One component serves every case; each confirmed answer overwrites fileName and
    // chosenFileExists.
    FileDialogComponent dialog;
    dialog.kind = FileDialogComponent::Kind::Save;
    dialog.defaultExtension = "ico";
    const struct {
        QString typed, path;
        bool exists;
    } cases[] = {{path("out."), path("out.ico"), true},
                 {path("out"), path("out.ico"), true},
                 {path("plain."), path("plain.ico"), false},
                 {path("new"), path("new.ico"), false}};
    // Each iteration queues one answer and shows one dialog, so the queue is empty again before
    // the next case.
    for (const auto& c : cases) {
        desktop.confirmFileDialog(c.typed);
        ASSERT_TRUE(desktop.showFileDialog(nullptr, dialog));
        EXPECT_EQ(dialog.fileName, c.path);
        EXPECT_EQ(dialog.chosenFileExists, c.exists) << c.typed.toStdString();
    }
    // An open dialog never reports a file to be replaced.
    dialog.kind = FileDialogComponent::Kind::Open;
    dialog.defaultExtension.clear();
    desktop.confirmFileDialog(path("out.ico"));
    ASSERT_TRUE(desktop.showFileDialog(nullptr, dialog));
    // False even though out.ico exists on disk, as the next line confirms through fileExists.
    EXPECT_FALSE(dialog.chosenFileExists);
    EXPECT_TRUE(desktop.fileExists(path("out.ico")));
    // new.ico was only ever a dialog answer and was never written, so it is absent.
    EXPECT_FALSE(desktop.fileExists(path("new.ico")));
}

}  // namespace
}  // namespace icogen::desktop
