// SPDX-License-Identifier: MIT
#include "gui/config/MakeCookiesPage.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "gui/config/ConfigDlg.h"
#include "gui/controls/ControlFont.h"

namespace qp {

const char kMakeCookiesText[] =
    "There is really nothing to baking your own delicious cookies. You start off by creating an "
    "ASCII file in "
    "your favorite editor. E.g. \"MyCookies.dev\". Be sure to get the .DEV extension in the "
    "bowl.\r\n\r\nNow, "
    "use this simple format:\r\n\r\n<cookie number 1 text>\t<--- Multiple lines "
    "supported.\r\n%%\t\t<--- The "
    "'%%' is the delimiter used.\r\n<cookie number 2 text>\r\n%%\r\n<cookie number 3 "
    "text>\r\n%%\r\n...\r\n..."
    "\r\n...\r\n<cookie number n text>\r\n%%\t\t<--- Remember to end with '%%'.\r\n\r\nSave your "
    "text file. "
    "Then use the Composer in Quiplark to convert your ASCII file to the internal compressed "
    "cookie format in "
    "Quiplark. Edit your tag info for the new cookie file with a description, credits etc. You are "
    "done!\r\n\r\n"
    "Happy baking!\r\n";

CMakeCookiesPage::CMakeCookiesPage(QWidget* parent) : QWidget(parent) {
    setObjectName("IDD_MAKE_COOKIES");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(page::MakeFixedText(this, "IDC_MAKE_COOKIES_TEXT",
                                          "Bake a lot of cookies for everyone. Yummi!",
                                          "Making cookies", kMakeCookiesText));
    ApplyControlFont(this);
}

}  // namespace qp
