// The result labels of a run as text, for tables of cases (no Qt).
#pragma once

#include <string>
#include <vector>

#include "common/field_table.h"

namespace tavrune::testing {

// "name=caption" for a shown label, "name hidden" for a hidden one, in the
// order of the list.
inline std::vector<std::string> describeLabels(const ResultLabels& labels) {
    std::vector<std::string> text;
    for (const ResultLabel& label : labels) {
        text.push_back(std::string(label.control) +
                       (label.shown ? "=" + label.caption : std::string(" hidden")));
    }
    return text;
}

}  // namespace tavrune::testing
