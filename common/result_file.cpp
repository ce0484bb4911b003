#include "common/result_file.h"

namespace tavrune {
// Placeholder until the writer lands.
std::string toGbk(std::string_view utf8) { return std::string(utf8); }
std::string fromGbk(std::string_view gbk) { return std::string(gbk); }
ResultFileWriter::ResultFileWriter(const std::filesystem::path& file)
    : file_(std::make_unique<std::ofstream>(file, std::ios::binary)), out_(file_.get()) {}
ResultFileWriter::ResultFileWriter(std::ostream& out) : out_(&out) {}
ResultFileWriter& ResultFileWriter::text(std::string_view utf8) { put(utf8); return *this; }
ResultFileWriter& ResultFileWriter::number(float) { return *this; }
ResultFileWriter& ResultFileWriter::number(double) { return *this; }
ResultFileWriter& ResultFileWriter::column(int) { return *this; }
ResultFileWriter& ResultFileWriter::nextZone() { return *this; }
ResultFileWriter& ResultFileWriter::endLine() { put("\r\n"); return *this; }
void ResultFileWriter::close() { if (file_) file_->close(); }
void ResultFileWriter::put(std::string_view bytes) { out_->write(bytes.data(), static_cast<std::streamsize>(bytes.size())); }
}  // namespace tavrune
