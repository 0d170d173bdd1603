// convert/'s file functions with the Qt paths the window tests build: each path is turned into
// the local encoding at the seam, as QtDesktop does.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

#include "convert/file_read.h"
#include "convert/file_write.h"
#include "desktop/desktop.h"
#include "support/test_pictures.h"

namespace icogen::test {

inline convert::ReadResult readFile(const QString& path) {
    return convert::readFile(desktop::localPath(path));
}
inline ByteBuffer readFileBytes(const QString& path) {
    return convert::readFileBytes(desktop::localPath(path));
}
inline convert::WriteStatus writeFileAtomically(const QString& path, const ByteBuffer& bytes) {
    return convert::writeFileAtomically(desktop::localPath(path), bytes);
}
inline bool pathExists(const QString& path) {
    return convert::pathExists(desktop::localPath(path));
}

// A file of the given bytes; fails the test when it cannot be written.
inline void writeTestFile(const QString& path, const ByteBuffer& bytes) {
    writeTestFile(desktop::localPath(path), bytes);
}

inline ByteBuffer bytesOf(const std::string& s) {
    return ByteBuffer(s.begin(), s.end());
}

// A test with a temporary folder of its own, removed afterwards.
class TempFolderTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Every entry of the folder, hidden ones included.
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    QTemporaryDir dir;
};

}  // namespace icogen::test
