// SPDX-License-Identifier: MIT
#include "signatures/SignatureMaker.h"

namespace qp {

// Reports no signature as written and hands the given path back unchanged.
bool MakeSignature(CCookieEngine&, ISignatureView*) { return false; }

std::string AdjustSignatureExtension(const std::string& path, int) { return path; }

}  // namespace qp
