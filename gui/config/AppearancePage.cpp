// SPDX-License-Identifier: MIT
#include "gui/config/AppearancePage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "res/ControlIds.h"
#include "gui/controls/IconButton.h"
#include "gui/controls/ControlFont.h"
#include "gui/platform/Translate.h"
#include "gui/skins/SkinSelectDlg.h"

namespace qp {

// Builds the page for the cookie font and the skin and carries out its two buttons. The controls
// change the engine's settings directly, so a choice counts at once with nothing left to confirm.
// The font chooser and the skin reload are reached through services_, which is held by reference,
// so its owner must outlive the page.
CAppearancePage::CAppearancePage(CCookieEngine& engine, const ConfigServices& services,
                                 QWidget* parent)
    : QWidget(parent), engine_(engine), services_(services) {
    setObjectName("IDD_APPEARANCE");
    auto& s = engine_.settings;

    auto* font = page::MakeIconButton(
        this, QTr("C&hange Font"), "IDC_CHANGE_FONT", res::IDB_FONT,
        QTr("Change the font used for displaying the cookie in the main window."));
    auto* skin = page::MakeIconButton(this, QTr("&Select Skin"), "IDC_SELECT_SKIN", res::IDB_SKIN,
                                      QTr("Tired of the appearance? Design a new skin!"));
    connect(font, &QPushButton::clicked, this, &CAppearancePage::OnChangeFont);
    connect(skin, &QPushButton::clicked, this, &CAppearancePage::OnSelectSkin);

    // TRANSLATORS: a check box: a skin picked at random each time the program starts.
    random_ = page::MakeCheckBox(this, QTr("&Random at Startup"), "IDC_RANDOM_SKIN",
                                 QTr("Exciting new skins for every startup!"),
                                 s.RandomSkinAtStartup);

    page::SetTabOrder({font, skin, random_});

    // The controls were made as children of the page; adding them to a box's layout moves them
    // under that group box.
    auto* fontBox = new QGroupBox(page::Padded(QTr("Font"), 1), this);
    auto* fontLayout = new QVBoxLayout(fontBox);
    fontLayout->addWidget(font, 0, Qt::AlignLeft);
    fontLayout->addWidget(page::MakeExplanation(
        this, QTr("This is the font in the main window, showing the selected cookies.")));

    auto* looksBox = new QGroupBox(page::Padded(QTr("Looks"), 1), this);
    auto* looksLayout = new QVBoxLayout(looksBox);
    looksLayout->addWidget(skin, 0, Qt::AlignLeft);
    looksLayout->addWidget(
        page::MakeExplanation(this,
                              QTr("Choose appearence by selecting a schema with a bitmap and text "
                                  "file, defining all the graphics etc.")));
    looksLayout->addWidget(random_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fontBox);
    layout->addWidget(looksBox);
    // Takes up the spare height, so both boxes keep to the top.
    layout->addStretch(1);
    ApplyControlFont(this);
}

void CAppearancePage::OnChangeFont() {
    auto& s = engine_.settings;
    // A run without stored settings has no font yet: the chooser starts from this one.
    if (!engine_.flags.initialised) {
        s.FontStructure.SetFace("Courier New");
        s.FontStructure.height = 12;
        // Set before the chooser runs, so the starting font stays in the settings even after a
        // cancel, and the next click begins from the stored font.
        engine_.flags.initialised = true;
    }
    // The chooser works on a copy, so cancelling leaves the stored font alone.
    FontStructure chosen = s.FontStructure;
    // An empty chooseFont counts as a cancel: the flag becomes false.
    fontChanged_ = services_.chooseFont && services_.chooseFont(chosen);
    if (fontChanged_) s.FontStructure = chosen;
}

void CAppearancePage::OnSelectSkin() {
    auto& s = engine_.settings;
    const auto chosen =
        SelectSkin(engine_.installFolder, *engine_.seam().messages, s.CurrentSkinName.str(), this);
    if (!chosen) return;
    // The name goes in first, because reloadSkin takes no argument and loads the skin that
    // CurrentSkinName names.
    s.CurrentSkinName.set(*chosen);
    if (services_.reloadSkin) services_.reloadSkin();
}

}  // namespace qp
