// SPDX-License-Identifier: MIT
// A library that exports ICU's data symbol over bytes that are no ICU data package.
#include <unicode/utypes.h>

extern "C" alignas(16) __attribute__((visibility("default"))) const
    char U_ICUDATA_ENTRY_POINT[64] = "not an ICU data package";
