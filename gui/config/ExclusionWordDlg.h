// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include <QDialog>

class QLineEdit;

namespace qp {

namespace res::exclusions {
inline constexpr int IDD_EXCLUSION_WORD = 267;
inline constexpr int IDC_EXCLUSION_WORD = 1100;
inline constexpr int IDC_EXCLUDE_IT = 1101;
}  // namespace res::exclusions

// The Exclusion Word dialog: one word to exclude. Accepted only through "Exclude It !"
// (or Enter); the word is then the text up to its first blank, ASCII capitals lowered,
// and a word that comes out empty counts as not accepted.
class CExclusionWordDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWordBytes = 1023;

    explicit CExclusionWordDlg(const std::string& initial, QWidget* parent = nullptr);

    bool Accepted() const { return accepted_; }
    const std::string& Word() const { return word_; }

    // The dialog's rule for a typed text (as settings bytes): cut at the first blank
    // (0x20; a tab stays), at most kMaxWordBytes bytes, ASCII capitals lowered.
    static std::string CutWord(const std::string& typed);

    void done(int result) override;

private:
    QLineEdit* edit_ = nullptr;
    bool accepted_ = false;
    std::string word_;
};

}  // namespace qp
