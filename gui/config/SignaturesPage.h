// SPDX-License-Identifier: MIT
#pragma once


#include "gui/config/ConfigPage.h"
#include "core/engine/CookieEngine.h"
#include "core/signatures/SignatureMaker.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;

namespace qp {

class CIconButton;

namespace res::signatures {
inline constexpr int IDD_SIGNATURES = 251;
inline constexpr int IDC_SIGNATURES_REGULARLY = 1086;
inline constexpr int IDC_SIGNATURE_MINUTES = 1061;
inline constexpr int IDC_SIGNATURE_SPIN = 1092;
inline constexpr int IDC_SIGNATURE_ON_STARTUP = 1093;
inline constexpr int IDC_SIGNATURE_MADE_BY = 1094;
inline constexpr int IDC_MAKE_NOW = 1096;
inline constexpr int IDC_BOTTOM_TEXT = 1097;
inline constexpr int IDC_SIGNATURE_FILE = 1083;
inline constexpr int IDC_BROWSE_SIGNATURE = 1070;
inline constexpr int IDC_SIGNATURE_FORMAT = 1095;
inline constexpr int IDC_PERSONAL1 = 1085;
inline constexpr int IDC_PERSONAL2 = 1087;
inline constexpr int IDB_BROWSE = 250;    // a folder
inline constexpr int IDB_MAKE_NOW = 260;  // a sheet with a magic wand
}  // namespace res::signatures

// The Signatures page of the configuration dialog: the signature file, its format, the
// personal lines, and Make Now. Edits the engine's settings in place: the check boxes at
// once, the fields when the page ends (its window closes or goes) and before Make Now.
// The page starts the first time it is shown; a page never shown changes nothing.
class CSignaturesPage : public CConfigPage {
    Q_OBJECT
public:
    static constexpr char kCaption[] = "  Signatures  ";
    static constexpr int kMinutesUpDownMax = 100;
    static constexpr int kTextLimit = 1024;  // characters a text field takes

    CSignaturesPage(CCookieEngine& engine, ISignatureView* view, QWidget* parent = nullptr);
    ~CSignaturesPage() override;

    // Stores the fields into the settings (also done when the page ends).
    void ReadFields();

private:
    void BuildControls();
    void PageStart() override;
    void PageEnd() override;
    void OnFormatChanged(int index);
    void OnBrowse();
    void OnMakeNow();
    void StepMinutes(int delta);

    CCookieEngine& engine_;
    ISignatureView* view_;
    QCheckBox* regularly_ = nullptr;
    QLineEdit* minutes_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    QCheckBox* onStartup_ = nullptr;
    QCheckBox* madeBy_ = nullptr;
    QCheckBox* bottomText_ = nullptr;
    CIconButton* makeNow_ = nullptr;
    QLineEdit* file_ = nullptr;
    CIconButton* browse_ = nullptr;
    QComboBox* format_ = nullptr;
    QLineEdit* personal1_ = nullptr;
    QLineEdit* personal2_ = nullptr;
};

// Settings text for a line typed by the user: Windows-1252 when every character has a
// byte there, else UTF-8; at most `maxBytes` bytes, never cut inside a character.
std::string SettingTextBytes(const QString& text, std::size_t maxBytes);

}  // namespace qp
