// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <vector>


#include "gui/config/ConfigPage.h"
#include "core/engine/CookieEngine.h"
#include "core/platform/Translate.h"

class QCheckBox;
class QListWidget;

namespace qp {

class CIconButton;

namespace res::exclusions {
inline constexpr int IDD_EXCLUSIONS = 358;
inline constexpr int IDC_WORD_EXCLUSIONS = 1099;
inline constexpr int IDC_EXCLUSION_LIST = 1098;
inline constexpr int IDC_ADD_WORD = 1097;
inline constexpr int IDC_DELETE_WORD = 1007;
inline constexpr int IDB_ADD_WORD = 260;     // a sheet with a magic wand
inline constexpr int IDB_DELETE_WORD = 261;  // an eraser
}  // namespace res::exclusions

// The Exclusions page of the configuration dialog: the words whose cookies are skipped,
// kept in the install folder's Exclude.ini. The check box switches exclusions at once; the
// list is read when the page starts (the first time it is shown) and written back, with the
// engine told to read it again, when the page ends (its window closes or goes). A page never
// shown leaves the file as it was.
class CExclusionsPage : public CConfigPage {
    Q_OBJECT
public:
    // The tab caption in English; the dialog shows it translated.
    static constexpr char kCaption[] = "  Exclusions  ";
    // What the Exclusion Word dialog starts with, in English; it is shown translated.
    // TRANSLATORS: the word the Exclusion Word dialog starts with, selected, for the user to
    // type over; one lower-case word.
    static constexpr const char* kInitialWord = TrNoop("word");

    explicit CExclusionsPage(CCookieEngine& engine, QWidget* parent = nullptr);
    ~CExclusionsPage() override;

    // The words as the list shows them, in its order.
    const std::vector<std::string>& Words() const { return words_; }

    // Asks for a word; the test replaces it to script the Exclusion Word dialog. Returns the
    // accepted word (cut and lower-cased), or "" when the dialog was not accepted.
    std::function<std::string(const std::string& initial)> askWord;

private:
    void BuildControls();
    void PageStart() override;
    void PageEnd() override;
    void Refill();
    void OnAddWord();
    void OnDeleteWord();

    CCookieEngine& engine_;
    std::vector<std::string> words_;
    QCheckBox* enabled_ = nullptr;
    QListWidget* list_ = nullptr;
    CIconButton* add_ = nullptr;
    CIconButton* delete_ = nullptr;
};

}  // namespace qp
