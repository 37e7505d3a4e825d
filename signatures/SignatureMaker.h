// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Mail signatures: a fresh cookie with the user's personal lines, written to the signature
// file in the format the settings name.

namespace qp {

class CCookieEngine;

// The main window's side of a signature: it shows the cookie that went into it.
class ISignatureView {
public:
    virtual ~ISignatureView() = default;
    virtual void ShowCookieText(const std::string& text) = 0;
};

// Writes a new signature as the engine's settings say, with a cookie fetched by the signature
// request, and shows that cookie in `view` when there is one. Silent on every failure; returns
// true when the signature file was written.
bool MakeSignature(CCookieEngine& engine, ISignatureView* view);

// The signature file name for a newly picked format (0 Plain Text, 1 Rich Text Format,
// 2 HTML Format, 3 Fancy Text): an extension .txt, .rtf, .htm or .html (any case) becomes
// the format's own; any other name is returned unchanged.
std::string AdjustSignatureExtension(const std::string& path, int format);

}  // namespace qp
