// SPDX-License-Identifier: MIT
#include "gui/config/MakeCookiesPage.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "gui/config/ConfigDlg.h"
#include "gui/controls/ControlFont.h"
#include "gui/platform/Translate.h"

namespace qp {

const char* const kMakeCookiesText = TrNoop(
    // TRANSLATORS: the text of the Make Cookies page. Keep "%%", the .DEV extension and the
    // tabs (\t) before the arrows.
    // xgettext:no-c-format
    "There is really nothing to baking your own delicious cookies. You start off by creating an "
    "ASCII file in "
    "your favorite editor. E.g. \"MyCookies.dev\". Be sure to get the .DEV extension in the "
    "bowl.\n\nNow, "
    "use this simple format:\n\n<cookie number 1 text>\t<--- Multiple lines "
    "supported.\n%%\t\t<--- The "
    "'%%' is the delimiter used.\n<cookie number 2 text>\n%%\n<cookie number 3 "
    "text>\n%%\n...\n..."
    "\n...\n<cookie number n text>\n%%\t\t<--- Remember to end with '%%'.\n\nSave your "
    "text file. "
    "Then use the Composer in Quiplark to convert your ASCII file to the internal compressed "
    "cookie format in "
    "Quiplark. Edit your tag info for the new cookie file with a description, credits etc. You are "
    "done!\n\n"
    "Happy baking!\n");

CMakeCookiesPage::CMakeCookiesPage(QWidget* parent) : QWidget(parent) {
    setObjectName("IDD_MAKE_COOKIES");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(page::MakeFixedText(this, "IDC_MAKE_COOKIES_TEXT",
                                          QTr("Bake a lot of cookies for everyone. Yummi!"),
                                          QTr("Making cookies"), QTr(kMakeCookiesText)));
    ApplyControlFont(this);
}

}  // namespace qp
