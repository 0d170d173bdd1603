// A private folder under the system's temporary folder, removed with everything in it when the
// test ends.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "icon/icon_file.h"

namespace icogen::test {

class TempFolder {
  public:
    // A new folder of its own (as mkdtemp makes one, which Windows lacks): only its owner may
    // enter it.
    TempFolder() {
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::path base = fs::temp_directory_path(error);
        if (error) return;
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path folder = base / ("icogen-" + std::to_string(random()));
            if (fs::create_directory(folder, error)) {
                fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
                path_ = folder;
                return;
            }
            if (error) return;
        }
    }
    ~TempFolder() {
        if (path_.empty()) return;
        std::error_code ignored;
        // Files made read-only or unreadable by a test are removed all the same.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool isValid() const { return !path_.empty(); }
    // A path inside the folder, in the local encoding: UTF-8 on Windows, whose own narrow
    // encoding (the ANSI code page) cannot hold every name.
    std::string filePath(const std::string& name) const {
        const std::u8string utf8 = (path_ / std::u8string(name.begin(), name.end())).u8string();
        return {utf8.begin(), utf8.end()};
    }

  private:
    std::filesystem::path path_;
};

// Writes the bytes as the whole file.
inline void putFile(const std::string& path, const ByteBuffer& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(out) << path;
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    ASSERT_TRUE(out) << path;
}

}  // namespace icogen::test
