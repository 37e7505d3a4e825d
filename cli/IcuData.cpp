// SPDX-License-Identifier: MIT
#include "cli/IcuData.h"

#include <dlfcn.h>

#include <unicode/udata.h>
#include <unicode/utypes.h>
#include <unicode/uvernum.h>

namespace qp::cli {

namespace {

#define QUIPLARK_STRINGIFY2(x) #x
#define QUIPLARK_STRINGIFY(x) QUIPLARK_STRINGIFY2(x)
// The package's symbol in the data library, the one ICU's own code names ("icudt72_dat").
constexpr const char* kEntryPoint = QUIPLARK_STRINGIFY(U_ICUDATA_ENTRY_POINT);
#undef QUIPLARK_STRINGIFY
#undef QUIPLARK_STRINGIFY2

}  // namespace

const char* const kSystemIcuData = "libicudata.so." U_ICU_VERSION_SHORT;

bool LoadIcuData(const char* library) {
    // Local: the library's symbol must not stand in for this program's empty package, which
    // ICU's code is linked against.
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    const void* package = dlsym(handle, kEntryPoint);
    UErrorCode status = U_ZERO_ERROR;
    if (package) udata_setCommonData(package, &status);
    if (!package || U_FAILURE(status)) {
        dlclose(handle);
        return false;
    }
    // The handle stays open: ICU reads the package in place for the rest of the process.
    return true;
}

bool LoadSystemIcuData() {
    return LoadIcuData(kSystemIcuData);
}

}  // namespace qp::cli
