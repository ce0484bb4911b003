// Small submergence tables for the weir tests, so results do not move when the
// shipped table is revised.
#pragma once

#include <cstdio>
#include <string>

namespace tavrune::weirtest {

// 19 rows "x,y" with x = 0.80 ... 0.98 in steps of 0.01 and σ falling in
// steps of 0.05 from 1.00 to 0.10; rows end with CR LF.
inline std::string linearTableText() {
    std::string text;
    for (int k = 0; k < 19; ++k) {
        char row[32];
        std::snprintf(row, sizeof row, "%.2f,%.2f\r\n", 0.80 + 0.01 * k, 1.00 - 0.05 * k);
        text += row;
    }
    return text;
}

}  // namespace tavrune::weirtest
