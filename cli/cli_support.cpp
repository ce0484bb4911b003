#include "cli/cli_support.h"
// Placeholder until the option parser and JSON writer land.
