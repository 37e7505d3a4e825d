// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include <QDialog>

namespace qp {

// "Quiplark Upgrade Found...": the banner, the new release's description and two links,
// all from the version file. No buttons: the close box or Escape ends it. The links open
// web and ftp addresses only: they come from the server's reply, so a mail, file or script
// target, or anything else, is never opened.
class CUpgradeDlg : public QDialog {
    Q_OBJECT
public:
    // `text` is the fetched version file.
    CUpgradeDlg(QWidget* parent, const std::string& text);
    // False when the text holds fewer than seven lines: the dialog is then not shown, and
    // exec() returns Rejected at once.
    bool Showable() const { return showable_; }
    int exec() override;

private:
    bool showable_ = false;
};

}  // namespace qp
