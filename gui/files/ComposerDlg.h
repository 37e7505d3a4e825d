// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QTreeWidget>

#include "core/engine/CookieEngine.h"
#include "core/files/CookieFileList.h"
#include "gui/files/TagInfoFields.h"

// The Composer: the list of installed cookie files (Cookies.ini in the install folder) with
// their sizes, the tag info of the selected file, and the engine's file operations: compose
// a cookie file from a Dev file, add and remove list entries, decompress to a Dev file,
// build or free a speedup file, delete a cookie file and rewrite its tag info. Closing it
// normally (Continue, Escape, the close box) writes the list back to Cookies.ini and gives
// the engine its new file table; Quit!, shown only in first-start mode, ends the program
// without writing.

namespace qp {

class CIconButton;

class CComposerDlg : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Normal, FirstStart };

    static constexpr int kRefreshMs = 300;              // list polling
    static constexpr int kRefreshAfterSpeedupMs = 1100;  // once the speedup button was used
    static constexpr int kWelcomeWidth = 160, kWelcomeHeight = 150;
    static constexpr unsigned kWelcomeSeconds = 15;

    // Reads Cookies.ini from engine.installFolder into the list (writing the default list
    // first, and greeting the user with a welcome balloon, when it is missing) and starts the
    // list polling. Run it with exec(). The engine's seam answers every question the dialog
    // and the engine's operations ask; its file dialogs should be a CMyFileDialog.
    CComposerDlg(CCookieEngine& engine, Mode mode, QWidget* parent = nullptr);
    ~CComposerDlg() override;

    // Brings the list up to date with the disk: the total of cookies over all listed cookie
    // files, each row's size, rows whose file can no longer be read dropped, the selected
    // row's details and the speedup button's caption. Runs every kRefreshMs, on a click on
    // the dialog's surface and after each command; does nothing while a command runs.
    void Refresh();

    // The list's paths, top to bottom.
    std::vector<std::string> Rows() const;
    Mode mode() const { return mode_; }

    // Every normal close: writes the list, then closes.
    void done(int result) override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void BuildControls();
    QTreeWidgetItem* SelectedRow() const;
    QTreeWidgetItem* AddRow(const std::string& path);
    void RemoveRow(QTreeWidgetItem* row);
    bool ShowDetails(QTreeWidgetItem* row);
    void ClearDetails();
    void UpdateSpeedupCaption(const std::string& cookiePath);
    void SetSizeText(QTreeWidgetItem* row, std::uint64_t bytes);
    void WriteList();
    MsgResult Ask(const std::string& text, MsgButtons buttons, MsgIcon icon);
    // False, after telling the user why, when `path` cannot be kept in Cookies.ini.
    bool CanBeListed(const std::string& path);

    void OnNew();
    void OnAdd();
    void OnRemove();
    void OnSpeedup();
    void OnDeleteFile();
    void OnDecompress();
    void OnUpdateInfo();
    void OnQuit();
    // The system's fortune collections: offered once on a new user's first Composer, and
    // on the list's context menu afterwards. `firstStart`: the answer goes into the
    // welcome balloon rather than a message box.
    void OfferFortuneImport(bool firstStart);

    CCookieEngine& engine_;
    const Mode mode_;
    QTimer* refreshTimer_ = nullptr;  // the list polling
    QTreeWidget* list_ = nullptr;
    TagInfoFields fields_;
    QLabel* total_ = nullptr;
    CIconButton* newButton_ = nullptr;
    CIconButton* addButton_ = nullptr;
    CIconButton* removeButton_ = nullptr;
    CIconButton* speedupButton_ = nullptr;
    CIconButton* deleteButton_ = nullptr;
    CIconButton* decompressButton_ = nullptr;
    CIconButton* updateButton_ = nullptr;
    QPushButton* continueButton_ = nullptr;
    QPushButton* quitButton_ = nullptr;
    QAction* importFortunes_ = nullptr;  // on the list's context menu

    QTreeWidgetItem* shown_ = nullptr;  // the row whose details the fields hold
    bool buttonsEnabled_ = false;       // the file buttons, once details were shown
    bool speedupAbsent_ = true;         // the selected file has no speedup file
    std::uint32_t shownCount_ = 0;      // cookies in the shown file
    long lastTotal_ = -1;
    bool refreshing_ = false;
    bool commandRunning_ = false;
    bool closed_ = false;
    // The list as it was read, so that closing merges into a list written meanwhile.
    ComposerCookieList read_;
};

}  // namespace qp
