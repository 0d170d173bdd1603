// convert/'s file functions with the Qt paths the window tests build: each path is turned into
// the local encoding at the seam, as QtDesktop does.
#pragma once

#include <QString>

#include "convert/file_read.h"
#include "convert/file_write.h"
#include "desktop/desktop.h"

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

}  // namespace icogen::test
