// SPDX-License-Identifier: MIT
#pragma once

// quiplark-cli carries ICU's code inside it, so that it starts without binding ICU's and the
// C++ run time's shared libraries, but not ICU's 30 MB of data: that is the system's
// libicudata, opened only when a search first needs the word breaker.

namespace qp::cli {

// The file name of the system's ICU data library of the ICU this program was built with
// ("libicudata.so.72").
extern const char* const kSystemIcuData;

// Opens the ICU data library `library` (a file name for the dynamic loader, or a path) and
// hands its data package to ICU. False, and ICU left as it was, when the library cannot be
// opened or holds no valid package of this ICU's version; ICU then finds none of its data,
// and the word breaker is not made (words of scripts written without spaces are matched
// whole). Call it before ICU first looks for data, and at most once.
bool LoadIcuData(const char* library);

// LoadIcuData(kSystemIcuData), the loader the command line registers.
bool LoadSystemIcuData();

}  // namespace qp::cli
