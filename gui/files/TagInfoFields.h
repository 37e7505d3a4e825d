// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QString>

#include "core/engine/CookieFormat.h"

#include <QFormLayout>

// The fields both cookie file dialogs show: title, description, version, comment (editable
// in the Composer), file name and creation date (read only), and the number of cookies.

namespace qp {

struct TagInfoFields {
    QLineEdit* title = nullptr;
    QLineEdit* description = nullptr;
    QLineEdit* version = nullptr;
    QLineEdit* comment = nullptr;
    QLineEdit* fileName = nullptr;
    QLineEdit* created = nullptr;
    QLabel* count = nullptr;  // "No. of cookies: N"
    QFormLayout* form = nullptr;  // the six fields with their labels; the caller places it

    // Makes the fields as children of `group`, each at least `minimumWidth` wide.
    static TagInfoFields Make(QWidget* group, int minimumWidth = 0);

    // Shows what `header` says of the file at `path`, long texts from their start.
    void Show(const format::Header& header, const std::string& path);
    void Clear();
    std::array<QLineEdit*, 6> Edits() const { return {title, description, version, comment, fileName, created}; }
};

// A path as the file system names it, for display.
QString PathText(const std::string& path);

// The creation date of a cookie file as the dialogs show it: local time, "%A, %B %d, %Y"
// (weekday, month name, day, four-digit year).
QString CreationDateText(std::uint32_t created);

// The picture beside the fields of the cookie file dialogs (picture 246), its cyan made
// transparent; a label without picture when it cannot be had.
QLabel* MakeCookieFilePicture(QWidget* parent);

}  // namespace qp
