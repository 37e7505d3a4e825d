// SPDX-License-Identifier: MIT
#include "gui/config/ShortcutsPage.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "gui/config/ConfigDlg.h"
#include "gui/controls/ControlFont.h"
#include "gui/platform/Translate.h"

namespace qp {

const char* const kShortcutsText = TrNoop(
    // TRANSLATORS: the text of the Shortcuts page. The keys (c, f, m, n, p, x, z, alt-i,
    // alt-o) stay as they are; keep the tabs (\t) that line up the columns.
    "Here are the keyboard shortcuts available in "
    "Quiplark:\n\n\tc\t\tConfiguration\n\tf\t\tFind "
    "cookie\n\tm\t\tComposer\n\tn\t\tNew cookie\n\tp\t\tPrevious cookie\n\tx\t\tNext "
    "cookie\n\tz\t\t"
    "Minimize window\n\talt-i\t\tCookie information\n\talt-o\t\tCopy cookie to clipboard\n");

CShortcutsPage::CShortcutsPage(QWidget* parent) : QWidget(parent) {
    setObjectName("IDD_SHORTCUTS");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(page::MakeFixedText(this, "IDC_SHORTCUTS_TEXT",
                                          QTr("Use these hints to make your day simpler!"),
                                          QTr("Keyboard shortcuts"), QTr(kShortcutsText)));
    ApplyControlFont(this);
}

}  // namespace qp
