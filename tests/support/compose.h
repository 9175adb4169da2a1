/* SPDX-License-Identifier: BSD-2-Clause */
// Byte sequences built from parts: one after another, or one many times.
//
//   Cat({Bytes("\x1D"), Repeat(Bytes(".pa\r\n"), 4)})
#pragma once

#include <initializer_list>

#include "support/bytes.h"

namespace plx::test {

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.at(out.size(), part);
    return out;
}

inline Bytes Repeat(const Bytes& unit, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i) out.at(out.size(), unit);
    return out;
}

}  // namespace plx::test
