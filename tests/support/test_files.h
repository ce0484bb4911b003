// File and byte helpers shared by core and widget tests (no Qt).
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/result_file.h"

namespace tavrune::testing {

// Every byte of `file`; empty when it cannot be read.
inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes a result file holds for these UTF-8 lines: each ended by CR LF,
// the whole in GBK.
inline std::string crlfGbk(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return toGbk(text);
}

// The bytes `write` puts through a result file writer over a string.
inline std::string writtenBytes(const std::function<void(ResultFileWriter&)>& write) {
    std::ostringstream out;
    ResultFileWriter writer(out);
    write(writer);
    return out.str();
}

}  // namespace tavrune::testing
