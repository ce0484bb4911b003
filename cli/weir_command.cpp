#include "cli/commands.h"

namespace tavrune::cli {

int runWeir(const Args&, std::ostream&, std::ostream& err) {
    err << "weir: not available yet\n";
    return 2;
}

}  // namespace tavrune::cli
