// The folders beside the program.
//
//   application folder   the folder holding the executable
//   图片                  background picture and icon
//   参数                  coefficient tables
//   计算结果              work files; also the current folder after every save
#pragma once

#include <filesystem>

namespace tavrune {

struct AppFolders {
    std::filesystem::path application;

    std::filesystem::path picture() const { return application / "图片"; }
    std::filesystem::path parameter() const { return application / "参数"; }
    std::filesystem::path results() const { return application / "计算结果"; }

    // The folders beside the running executable (not the current folder).
    static AppFolders besideExecutable();
};

}  // namespace tavrune
