// SPDX-License-Identifier: MIT
#include "gui/files/TagInfoFields.h"

#include <ctime>

#include <QBitmap>
#include <QFile>
#include <QFormLayout>
#include <QPixmap>

#include "gui/controls/Pictures.h"
#include "res/FileIds.h"
#include "gui/platform/QtSeam.h"
#include "gui/platform/Translate.h"

namespace qp {

namespace {

// Builds the widgets that show a cookie file's details and fills them from the file's header. Make
// creates the edits, the count label and the form; Show and Clear then write through the pointers
// it stored, which are null in a struct that did not come from Make. The group widget owns the
// edits and the label, so copies of the struct reach the same widgets.
QLineEdit* MakeEdit(QWidget* parent, const char* name, bool readOnly, int minimumWidth) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    if (minimumWidth > 0) edit->setMinimumWidth(minimumWidth);
    return edit;
}

}  // namespace

TagInfoFields TagInfoFields::Make(QWidget* group, int minimumWidth) {
    TagInfoFields f;
    f.title = MakeEdit(group, "IDC_TITLE", false, minimumWidth);
    f.description = MakeEdit(group, "IDC_DESCRIPTION", false, minimumWidth);
    f.version = MakeEdit(group, "IDC_VERSION", false, minimumWidth);
    f.comment = MakeEdit(group, "IDC_COMMENT", false, minimumWidth);
    f.fileName = MakeEdit(group, "IDC_FILE_NAME", true, minimumWidth);
    f.created = MakeEdit(group, "IDC_CREATION_DATE", true, minimumWidth);
    f.count = new QLabel(group);
    f.count->setObjectName("IDC_COOKIE_COUNT");
    f.count->setAlignment(Qt::AlignCenter);

    // Created without a parent, so nothing owns the layout until the caller installs it. The count
    // label is not in it and needs a place of its own.
    f.form = new QFormLayout;
    f.form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f.form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    f.form->setHorizontalSpacing(10);
    f.form->setVerticalSpacing(6);
    // TRANSLATORS: the labels of a cookie file's details (its tag info).
    f.form->addRow(QTr("Title:"), f.title);
    f.form->addRow(QTr("Description:"), f.description);
    f.form->addRow(QTr("Version:"), f.version);
    f.form->addRow(QTr("Comment:"), f.comment);
    f.form->addRow(QTr("File name:"), f.fileName);
    f.form->addRow(QTr("Creation date:"), f.created);
    return f;
}

void TagInfoFields::Show(const format::Header& h, const std::string& path) {
    count->setText(QTr("No. of cookies: %1").arg(static_cast<long>(h.count)));
    title->setText(FromCookieBytes(h.tag.title));
    description->setText(FromCookieBytes(h.tag.description));
    version->setText(FromCookieBytes(h.tag.version));
    comment->setText(FromCookieBytes(h.tag.comment));
    created->setText(CreationDateText(h.tag.created));
    fileName->setText(PathText(path));
    // setText leaves the cursor at the end, where a long text would show its tail.
    for (QLineEdit* edit : Edits()) edit->setCursorPosition(0);
}

void TagInfoFields::Clear() {
    for (QLineEdit* edit : Edits()) edit->clear();
    // The words go with the number, so a cleared label differs from "No. of cookies: 0".
    count->clear();
}

QString PathText(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

QString CreationDateText(std::uint32_t created) {
    // Counts seconds since 1970: 0 gives Thursday, January 01, 1970 in UTC, but December 31, 1969
    // in zones west of it.
    const std::time_t t = static_cast<std::time_t>(created);
    std::tm local{};
    if (!::localtime_r(&t, &local)) return {};
    char text[128];
    // TRANSLATORS: a date as strftime writes it (%A the weekday, %B the month, %d the day,
    // %Y the year), in the order and punctuation of your language.
    // xgettext:no-c-format
    const std::size_t n = std::strftime(text, sizeof text, Tr("%A, %B %d, %Y"), &local);
    // When the text does not fit, strftime returns 0 and the buffer is undefined; taking n bytes
    // then gives an empty string.
    return QString::fromLocal8Bit(text, static_cast<qsizetype>(n));
}

QLabel* MakeCookieFilePicture(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName("IDC_PICTURE");
    const QImage image = LoadPicture(res::files::IDB_COOKIE_FILE);
    if (!image.isNull()) {
        QPixmap pixmap = QPixmap::fromImage(image);
        // Matches exactly: a near shade such as (0, 254, 255) stays visible. The label takes a
        // copy, so the mask is set first.
        pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(qRgb(0, 255, 255), Qt::MaskInColor)));
        label->setPixmap(pixmap);
    }
    label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return label;
}

}  // namespace qp
