#include "common/coefficient_table.h"

#include "common/calculation_error.h"

namespace tavrune {
// Placeholder until the reader lands.
CoefficientTableReader::CoefficientTableReader(const std::filesystem::path& file) : in_(file) {
    if (!in_) fail();
}
float CoefficientTableReader::next() { fail(); }
std::vector<TablePoint> readTablePoints(const std::filesystem::path&, int) { fail(); }
}  // namespace tavrune
