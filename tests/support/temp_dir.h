#pragma once
// A fresh, empty folder under the system's temp folder, removed with everything in it when the
// object goes.

#include <filesystem>
#include <string>

namespace kao::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // A path inside the folder.
    std::string path(const std::string& name) const { return (root_ / name).string(); }

private:
    std::filesystem::path root_;
};

}  // namespace kao::testing
