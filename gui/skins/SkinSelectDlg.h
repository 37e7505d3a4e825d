// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include <QDialog>

#include "core/platform/Seam.h"
#include "core/platform/Translate.h"

class QListWidget;

// The Select Skin dialog: the skin folders of the install folder in a sorted list, the
// current skin preselected. OK, Escape, the close box and a double-click on the dialog's
// background all choose the selected skin (or the one at the top of the list when none is
// selected); only Cancel chooses nothing.

namespace qp {

namespace res::skins {
inline constexpr int IDD_SKIN_SELECT = 241;
inline constexpr int IDC_SKIN_LIST = 1071;
inline constexpr int IDC_SKIN_OK = 1;
inline constexpr int IDC_SKIN_CANCEL = 1072;
}  // namespace res::skins

// What the dialog tells, in English; it shows them translated.
inline constexpr const char* kNoSkinFolderMessage =
    TrNoop("Could not find Skin folder... Panic!");
inline constexpr const char* kNoSkinsMessage = TrNoop("No skins...");

class CSkinSelectDlg : public QDialog {
    Q_OBJECT
public:
    // Lists the skins of `installFolder`; tells `messages` when the Skins folder cannot be
    // listed (the list stays empty).
    CSkinSelectDlg(const std::string& installFolder, IMessageBox& messages,
                   QWidget* parent = nullptr);

    // The current name: preselects the first entry that begins with it, case ignored.
    void SetCurrentName(const std::string& name);

    // After the dialog has ended: whether Cancel ended it, and the chosen name (the current
    // name when the list was empty or the dialog was cancelled).
    bool Cancelled() const { return cancelled_; }
    const std::string& Name() const { return name_; }

    void done(int result) override;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    IMessageBox& messages_;
    QListWidget* list_ = nullptr;
    std::string name_;
    bool cancelled_ = false;
    bool ended_ = false;
};

// Runs the dialog over `parent` with `current` as the current skin: the chosen name, or
// nullopt when the user cancelled.
std::optional<std::string> SelectSkin(const std::string& installFolder, IMessageBox& messages,
                                      const std::string& current, QWidget* parent);

}  // namespace qp
