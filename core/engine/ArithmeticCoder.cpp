// SPDX-License-Identifier: MIT
// The coder is wholly inline (see the header); this file keeps the header compiling on its own.
#include "core/engine/ArithmeticCoder.h"
