// SPDX-License-Identifier: MIT
#include "config/ExclusionsPage.h"

namespace qp {

CExclusionsPage::CExclusionsPage(CCookieEngine& engine, QWidget* parent)
    : QWidget(parent), engine_(engine) {}

}  // namespace qp
