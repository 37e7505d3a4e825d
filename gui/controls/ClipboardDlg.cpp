// SPDX-License-Identifier: MIT
#include "gui/controls/ClipboardDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/engine/TerminalCodes.h"
#include "gui/platform/QtSeam.h"
#include "gui/platform/Translate.h"
#include "gui/controls/ControlFont.h"
#include "gui/controls/Placement.h"

namespace qp {

namespace {

// Asks how a copy treats the text already on the clipboard, builds the new text, and reads and
// writes the clipboard. ChooseClipboardMethod yields a method, running one of two modal dialogs
// when a question is due, and ComposeClipboardUnicode takes such a method to join the cookies.
// Both dialogs report through choice_, which the buttons and reject() set before the dialog
// closes. ComposeClipboardUnicode does not test for kClipCancel, so a caller has to stop on that
// value first.
constexpr const char* kTitle = TrNoop("Clipboard Copy Method - Quiplark");

QPushButton* MakeButton(QDialog* dialog, QLayout* row, const QString& caption, const char* name,
                        std::uint8_t result, std::uint8_t& choice) {
    auto* b = new QPushButton(caption, dialog);
    b->setObjectName(name);
    row->addWidget(b);
    // The lambda holds a reference to choice, which must live as long as the dialog; both dialogs
    // pass their own member.
    QObject::connect(b, &QPushButton::clicked, dialog, [dialog, result, &choice] {
        choice = result;
        // Cancel ends with Accepted too, so the result of exec() cannot tell the buttons apart;
        // only choice does.
        dialog->done(QDialog::Accepted);
    });
    return b;
}

}  // namespace

CClipboardMethodDlg::CClipboardMethodDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("IDD_CLIPBOARD_METHOD");
    setWindowTitle(QTr(kTitle));
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    auto* inner = new QVBoxLayout(group);
    auto* question = new QLabel(QTr("Would you like to append cookie to clipboard data?"), group);
    question->setObjectName("IDC_CLIP_QUESTION");
    inner->addWidget(question);
    auto* row = new QHBoxLayout;
    inner->addLayout(row);
    outer->addWidget(group);
    QPushButton* append = MakeButton(this, row, QTr("&Append"), "IDC_CLIP_APPEND", kClipAppend, choice_);
    MakeButton(this, row, QTr("No, &overwrite"), "IDC_CLIP_OVERWRITE", kClipOverwrite, choice_);
    MakeButton(this, row, QTr("&Cancel"), "IDC_CLIP_CANCEL", kClipCancel, choice_);
    append->setDefault(true);
    append->setFocus();
    ApplyControlFont(this);
}

void CClipboardMethodDlg::reject() {
    // Escape and the close box come here without a button click; without this line choice_ would
    // keep its initial 255.
    choice_ = kClipCancel;
    QDialog::reject();
}

CClipboardMultiDlg::CClipboardMultiDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("IDD_CLIPBOARD_MULTI");
    setWindowTitle(QTr(kTitle));
    auto* outer = new QVBoxLayout(this);
    auto* group =
        new QGroupBox(QTr(" Please select clipboard copy method for the cookies below "), this);
    auto* row = new QHBoxLayout(group);
    outer->addWidget(group);
    QPushButton* append =
        MakeButton(this, row, QTr("&Append"), "IDC_MULTI_APPEND", kClipAppend, choice_);
    // The marked letters A, P, O, V and C all differ, so each Alt key reaches one button.
    MakeButton(this, row, QTr("A&ppend all"), "IDC_MULTI_APPEND_ALL", kClipAppendAll, choice_);
    MakeButton(this, row, QTr("&Overwrite"), "IDC_MULTI_OVERWRITE", kClipOverwrite, choice_);
    MakeButton(this, row, QTr("O&verwrite all"), "IDC_MULTI_OVERWRITE_ALL", kClipOverwriteAll, choice_);
    MakeButton(this, row, QTr("&Cancel"), "IDC_MULTI_CANCEL", kClipCancel, choice_);
    append->setDefault(true);
    append->setFocus();
    ApplyControlFont(this);
}

void CClipboardMultiDlg::reject() {
    choice_ = kClipCancel;
    QDialog::reject();
}

QString ComposeClipboardUnicode(CopyCaller caller, std::uint8_t method,
                                const std::vector<std::string>& cookies, const QString& existing,
                                bool withoutDelimiter) {
    QString text;
    if (KeepsExistingText(method)) {
        auto keep = static_cast<qsizetype>(kMaxExistingClipboardText);
        // The limit counts UTF-16 units. When the last unit kept would be the first half of a
        // surrogate pair, it is dropped: were the limit 10, a pair at indexes 9 and 10 would leave
        // 9 units.
        if (existing.size() > keep && existing.at(keep - 1).isHighSurrogate()) --keep;
        text = existing.left(keep);
    }
    const QString delimiter =
        QString::fromLatin1(ClipboardDelimiter(caller, method, withoutDelimiter));
    // The delimiter follows the last cookie too: A and B with delimiter D give ADBD. Nothing is
    // put between the kept text and the first cookie.
    for (const std::string& cookie : cookies)
        text += FromCookieBytes(ToClipboardLines(WithoutTerminalCodes(cookie))) + delimiter;
    return text;
}

std::uint8_t ChooseClipboardMethod(CopyCaller caller, bool overwriteClipboard, bool copiedThisRun,
                                   QWidget* parent) {
    if (!ShouldAskClipboardMethod(caller, overwriteClipboard, copiedThisRun)) return kClipOverwrite;
    if (caller == CopyCaller::SearchResults) {
        CClipboardMultiDlg dialog(parent);
        PlaceDialog(&dialog);
        dialog.exec();
        return dialog.Choice();
    }
    CClipboardMethodDlg dialog(parent);
    PlaceDialog(&dialog);
    dialog.exec();
    return dialog.Choice();
}

bool PutTextOnClipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    // Names the ordinary clipboard, not the mouse selection that X11 keeps beside it.
    clipboard->setText(text, QClipboard::Clipboard);
    return true;
}

QString ClipboardText() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text(QClipboard::Clipboard) : QString();
}

}  // namespace qp
