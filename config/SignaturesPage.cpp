// SPDX-License-Identifier: MIT
#include "config/SignaturesPage.h"

namespace qp {

// Keeps a reference to the engine, which must outlive the page.
CSignaturesPage::CSignaturesPage(CCookieEngine& engine, ISignatureView* view, QWidget* parent)
    : QWidget(parent), engine_(engine), view_(view) {}

}  // namespace qp
