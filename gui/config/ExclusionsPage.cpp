// SPDX-License-Identifier: MIT
#include "gui/config/ExclusionsPage.h"

#include <algorithm>

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/settings/ExclusionList.h"
#include "gui/config/ConfigDlg.h"
#include "gui/config/ExclusionWordDlg.h"
#include "gui/config/SignaturesPage.h"
#include "gui/controls/IconButton.h"
#include "gui/platform/QtSeam.h"
#include "gui/controls/ControlFont.h"
#include "gui/platform/Translate.h"

namespace qp {

namespace ids = res::exclusions;

CExclusionsPage::CExclusionsPage(CCookieEngine& engine, QWidget* parent)
    : CConfigPage(parent), engine_(engine) {
    setObjectName("IDD_EXCLUSIONS");
    setWindowTitle(page::Padded(QTr("Exclusions"), 2));
    askWord = [this](const std::string& initial) {
        CExclusionWordDlg dlg(initial, this);
        dlg.exec();
        return dlg.Accepted() ? dlg.Word() : std::string();
    };
    BuildControls();
}

CExclusionsPage::~CExclusionsPage() { EndIfStarted(); }

void CExclusionsPage::BuildControls() {
    auto* group = new QGroupBox(page::Padded(QTr("Word Exclusions"), 1), this);
    group->setObjectName("IDC_EXCLUSION_GROUP");
    enabled_ = new QCheckBox(QTr("Exclude cookies with words listed below"), group);
    enabled_->setObjectName("IDC_WORD_EXCLUSIONS");
    enabled_->setToolTip(
        QTr("Click to enable the word exclusions. If enabled, a new cookie will be selected."));
    list_ = new QListWidget(group);
    list_->setObjectName("IDC_EXCLUSION_LIST");
    list_->setAccessibleName(QTr("Exclusion words"));
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    add_ = new CIconButton(QTr("&Add Word"), group);
    add_->setObjectName("IDC_ADD_WORD");
    add_->SetUpStandard(ids::IDB_ADD_WORD);
    add_->setToolTip(QTr("Click here to add exclusion word."));
    delete_ = new CIconButton(QTr("&Delete Word"), group);
    delete_->setObjectName("IDC_DELETE_WORD");
    delete_->SetUpStandard(ids::IDB_DELETE_WORD);
    delete_->setToolTip(QTr("Click here to remove selected exclusion word."));
    for (CIconButton* b : {add_, delete_}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(104);
    }
    auto* hint = new QLabel(
        QTr("E.g. tired of politics? Add the word \"politics\" here and enable exclusions."),
        group);
    hint->setObjectName("IDC_EXCLUSION_HINT");
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    page::SetTabOrder({enabled_, list_, add_, delete_});

    auto* side = new QVBoxLayout;
    side->addWidget(hint);
    side->addStretch(1);
    side->addWidget(add_);
    side->addWidget(delete_);
    auto* grid = new QGridLayout(group);
    grid->addWidget(enabled_, 0, 0, 1, 2);
    grid->addWidget(list_, 1, 0);
    grid->addLayout(side, 1, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    auto* page = new QVBoxLayout(this);
    page->addWidget(group);

    connect(enabled_, &QCheckBox::clicked, this, [this] {
        std::uint8_t& flag = engine_.settings.WordExclusions;
        flag = static_cast<std::uint8_t>((flag + 1) % 2);
    });
    connect(add_, &QPushButton::clicked, this, &CExclusionsPage::OnAddWord);
    connect(delete_, &QPushButton::clicked, this, &CExclusionsPage::OnDeleteWord);
}

void CExclusionsPage::PageStart() {
    ApplyControlFont(this);
    enabled_->setChecked(engine_.settings.WordExclusions != 0);
    // Several entries equal but for case show once; empty entries never.
    words_ = SortedExclusionList(ReadExclusionWords(engine_.installFolder));
    Refill();
}

void CExclusionsPage::PageEnd() {
    WriteExclusionWords(engine_.installFolder, words_);
    // Set even when the file could not be written: the engine then reads what the file holds.
    engine_.reloadExclusions = true;
}

void CExclusionsPage::Refill() {
    list_->clear();
    for (const std::string& w : words_) list_->addItem(FromCookieBytes(w));
}

void CExclusionsPage::OnAddWord() {
    // The starting word in the bytes a setting holds, as the dialog takes its text.
    const std::string initial =
        SettingTextBytes(QTr(kInitialWord), CExclusionWordDlg::kMaxWordBytes);
    const std::string word = askWord ? askWord(initial) : std::string();
    if (word.empty()) return;
    if (!AddExclusionWord(words_, word)) return;
    Refill();
    const auto at = std::find(words_.begin(), words_.end(), word) - words_.begin();
    list_->setCurrentRow(static_cast<int>(at));
}

void CExclusionsPage::OnDeleteWord() {
    const int row = list_->currentRow();
    if (row < 0 || !list_->currentItem() || !list_->currentItem()->isSelected() ||
        row >= static_cast<int>(words_.size()))
        return;
    words_.erase(words_.begin() + row);
    delete list_->takeItem(row);
}

}  // namespace qp
