// SPDX-License-Identifier: MIT
#include "gui/config/ExclusionWordDlg.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "gui/config/SignaturesPage.h"
#include "gui/platform/QtSeam.h"
#include "gui/controls/ControlFont.h"
#include "gui/platform/Translate.h"
#include "core/platform/UnicodeText.h"

namespace qp {

CExclusionWordDlg::CExclusionWordDlg(const std::string& initial, QWidget* parent)
    : QDialog(parent) {
    setObjectName("IDD_EXCLUSION_WORD");
    setWindowTitle(QTr("Exclusion Word - Quiplark"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    edit_ = new QLineEdit(this);
    edit_->setObjectName("IDC_EXCLUSION_WORD");
    edit_->setMaxLength(kMaxWordBytes);
    edit_->setText(FromCookieBytes(initial.substr(0, kMaxWordBytes)));
    edit_->selectAll();
    edit_->setMinimumWidth(220);
    // TRANSLATORS: the button that adds the typed word to the words whose cookies are left out.
    auto* ok = new QPushButton(QTr("Exclude It !"), this);
    ok->setObjectName("IDC_EXCLUDE_IT");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] {
        accepted_ = true;
        accept();
    });
    auto* row = new QHBoxLayout(this);
    row->addWidget(edit_, 1);
    row->addWidget(ok);
    ApplyControlFont(this);
}

std::string CExclusionWordDlg::CutWord(const std::string& typed) {
    std::string word = typed.substr(0, std::min<std::size_t>(typed.size(), kMaxWordBytes));
    word = word.substr(0, word.find(' '));
    if (text::IsAscii(word)) {
        for (char& c : word)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return word;
    }
    // Stored folded, as cookie text is folded when it is compared, and in the bytes the
    // settings use (Windows-1252 where it has every character).
    return SettingTextBytes(QString::fromStdString(text::FoldCase(text::ToUtf8(word))),
                            kMaxWordBytes);
}

void CExclusionWordDlg::done(int result) {
    // Only "Exclude It !" accepts; Escape and the close box leave the flag clear.
    if (result != QDialog::Accepted) accepted_ = false;
    if (accepted_) {
        word_ = CutWord(SettingTextBytes(edit_->text(), kMaxWordBytes));
        if (word_.empty()) accepted_ = false;
    }
    QDialog::done(result);
}

}  // namespace qp
