// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include "engine/CookieEngine.h"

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
    QLineEdit* title_;
    QLineEdit* description_;
    QLineEdit* version_;
    QLineEdit* comment_;
    QLineEdit* fileName_;
    QLineEdit* created_;
    QLabel* count_;
    QLabel* current_;
};

// The creation date of a cookie file as the dialogs show it: local time, "%A, %B %d, %Y"
// (weekday, month name, day, four-digit year).
QString CreationDateText(std::uint32_t created);

// The picture beside the fields of the cookie file dialogs (picture 246), its cyan made
// transparent; a label without picture when it cannot be had.
QLabel* MakeCookieFilePicture(QWidget* parent);

}  // namespace qp
