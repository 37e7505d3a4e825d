// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>

#include "core/shell/ClipboardText.h"

class QPushButton;

namespace qp {

// Asks whether one cookie is appended to the clipboard's text or replaces it. Its result
// (kClipAppend, kClipOverwrite, or kClipCancel also for Escape and the close box) is in
// Choice() after exec().
class CClipboardMethodDlg : public QDialog {
    Q_OBJECT
public:
    explicit CClipboardMethodDlg(QWidget* parent = nullptr);
    std::uint8_t Choice() const { return choice_; }

protected:
    void reject() override;

private:
    QPushButton* AddButton(const QString& caption, const char* name, std::uint8_t result);
    std::uint8_t choice_ = 255;
};

// The same for several search hits: append, append all, overwrite, overwrite all, cancel.
class CClipboardMultiDlg : public QDialog {
    Q_OBJECT
public:
    explicit CClipboardMultiDlg(QWidget* parent = nullptr);
    std::uint8_t Choice() const { return choice_; }

protected:
    void reject() override;

private:
    std::uint8_t choice_ = 255;
};

// The text a copy puts on the clipboard, in Unicode from end to end: for the append methods
// the clipboard's text `existing` (its first kMaxExistingClipboardText characters, a
// character outside the Basic Multilingual Plane never cut in half), then each cookie
// (display bytes, decoded one by one as the window shows them: Windows-1252, or UTF-8 when
// they are valid UTF-8 with a multi-byte sequence) followed by its delimiter. Line ends are LF (ToClipboardLines).
QString ComposeClipboardUnicode(CopyCaller caller, std::uint8_t method,
                                const std::vector<std::string>& cookies, const QString& existing,
                                bool withoutDelimiter);

// The copy method of a copy from `caller`: Overwrite without asking where no question is
// due, otherwise what the clipboard method dialog returns (the multi-cookie one for the
// search results), kClipCancel included.
std::uint8_t ChooseClipboardMethod(CopyCaller caller, bool overwriteClipboard, bool copiedThisRun,
                                   QWidget* parent);

// Puts `text` on the clipboard; false when there is no clipboard to put it on.
bool PutTextOnClipboard(const QString& text);
// The clipboard's current text ("" when it holds none).
QString ClipboardText();

}  // namespace qp
