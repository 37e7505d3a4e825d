// SPDX-License-Identifier: MIT
#include "signatures/SignatureMaker.h"

namespace qp {

bool MakeSignature(CCookieEngine&, ISignatureView*) { return false; }

}  // namespace qp
