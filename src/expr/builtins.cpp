// builtins: the helpers the bodies of the built-in functions share (the
// bodies themselves are in builtins_<kind>.cpp, their rows in functable.cpp).
#include "expr/builtins.h"

#include <climits>
#include <cmath>

namespace qb {

int truncToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace qb
