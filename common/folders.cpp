#include "common/folders.h"

#include <system_error>

namespace tavrune {

AppFolders AppFolders::besideExecutable() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return AppFolders{std::filesystem::current_path()};
    return AppFolders{executable.parent_path()};
}

}  // namespace tavrune
