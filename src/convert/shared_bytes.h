// A picture file's bytes, held once and shared by everything that looks at them: the preview
// boards, their off-screen images and the conversion. Nobody changes them once they are read, so
// handing them on is a reference count, never a copy.
#pragma once

#include <memory>

#include "icon/icon_file.h"

namespace icogen::convert {

// Null holds no bytes; an empty buffer is never shared (it is held as null).
using SharedBytes = std::shared_ptr<const ByteBuffer>;

// The bytes of a shared buffer, or an empty buffer for null.
inline const ByteBuffer& bytesOf(const SharedBytes& bytes) {
    static const ByteBuffer none;
    return bytes ? *bytes : none;
}

// A shared copy of the bytes (null for none). For small buffers such as icons.
inline SharedBytes shareCopy(const ByteBuffer& bytes) {
    return bytes.empty() ? nullptr : std::make_shared<const ByteBuffer>(bytes);
}

}  // namespace icogen::convert
