// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include "core/engine/CookieEngine.h"
#include "gui/files/TagInfoFields.h"

// The cookie information dialog: where the cookie in the main window comes from. It shows
// the tag info of the engine's current cookie file, the number of cookies in it, its path
// and the current cookie's number. Edits made in its fields are discarded. Escape and the
// close box refresh the fields instead of closing; only OK closes it.

namespace qp {

class CCookieInfoDlg : public QDialog {
    Q_OBJECT
public:
    // Builds the dialog over `parent` and fills it from the engine's currentPath and
    // cookieNumber (the cookie fetched last). A current file that is missing or is not a
    // cookie file ends the program through the engine's fatal error 2; an old format 5 file
    // is offered for conversion first. Run it with exec(); it returns when OK is pressed.
    explicit CCookieInfoDlg(CCookieEngine& engine, QWidget* parent = nullptr);

    // Reads the current cookie file again into the fields. A format the dialog cannot show
    // (a declined conversion, an unknown format) leaves the fields as they are.
    void Fill();

    // Escape, the close box and the hidden Refresh button: fill again, stay open.
    void reject() override;

private:
    CCookieEngine& engine_;
    TagInfoFields fields_;
    QLabel* current_;
};

}  // namespace qp
