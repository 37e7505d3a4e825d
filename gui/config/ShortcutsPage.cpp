// SPDX-License-Identifier: MIT
#include "gui/config/ShortcutsPage.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "gui/config/ConfigDlg.h"
#include "gui/controls/ControlFont.h"

namespace qp {

const char kShortcutsText[] =
    "Here are the keyboard shortcuts available in "
    "Quiplark:\r\n\r\n\tc\t\tConfiguration\r\n\tf\t\tFind "
    "cookie\r\n\tm\t\tComposer\r\n\tn\t\tNew cookie\r\n\tp\t\tPrevious cookie\r\n\tx\t\tNext "
    "cookie\r\n\tz\t\t"
    "Minimize window\r\n\talt-i\t\tCookie information\r\n\talt-o\t\tCopy cookie to clipboard\r\n";

CShortcutsPage::CShortcutsPage(QWidget* parent) : QWidget(parent) {
    setObjectName("IDD_SHORTCUTS");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(page::MakeFixedText(this, "IDC_SHORTCUTS_TEXT",
                                          "Use these hints to make your day simpler!",
                                          "Keyboard shortcuts", kShortcutsText));
    ApplyControlFont(this);
}

}  // namespace qp
