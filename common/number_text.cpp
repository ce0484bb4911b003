#include "common/number_text.h"

namespace tavrune {
// Placeholder until the number rules land.
double readNumber(std::string_view) { return 0; }
float readFraction(std::string_view) { return 0; }
std::string formatNumber(float, std::string_view) { return {}; }
std::string formatNumber(double, std::string_view) { return {}; }
std::string plainNumberText(float) { return {}; }
std::string plainNumberText(double) { return {}; }
}  // namespace tavrune
