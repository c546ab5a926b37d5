// The little of <algorithm> that the system needs; there is no C++ library under DOS.
#pragma once

namespace tarnel {

template <typename Number>
constexpr Number min(Number a, Number b) {
    return b < a ? b : a;
}

template <typename Number>
constexpr Number max(Number a, Number b) {
    return a < b ? b : a;
}

} // namespace tarnel
