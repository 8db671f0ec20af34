// temp_dir.h -- a scratch folder per test, removed afterwards (native and Windows)
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "tree/text_convert.h"

namespace vnis_test {

class TempDir {
public:
    TempDir() {
        auto base = std::filesystem::temp_directory_path();
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        for (int i = 0;; ++i) {
            path_ = base / ("vnis-test-" + std::to_string(stamp) + "-" + std::to_string(i));
            std::error_code ec;
            if (std::filesystem::create_directory(path_, ec)) break;
        }
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    VN::WString File(const std::string& name) const { return (path_ / name).u16string(); }

private:
    std::filesystem::path path_;
};

}  // namespace vnis_test
