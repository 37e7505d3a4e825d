// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "engine/CookieEngine.h"
#include "signatures/SignatureMaker.h"

namespace qp {

// The Signatures page of the configuration dialog: the signature file, its format, the
// personal lines, and Make Now. Edits the engine's settings in place.
class CSignaturesPage : public QWidget {
    Q_OBJECT
public:
    CSignaturesPage(CCookieEngine& engine, ISignatureView* view, QWidget* parent = nullptr);

private:
    CCookieEngine& engine_;
    ISignatureView* view_;
};

}  // namespace qp
