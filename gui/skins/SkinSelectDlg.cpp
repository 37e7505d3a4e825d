// SPDX-License-Identifier: MIT
#include "gui/skins/SkinSelectDlg.h"

#include <algorithm>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/engine/CookieEngine.h"
#include "gui/controls/ControlFont.h"
#include "gui/controls/Placement.h"
#include "gui/platform/Translate.h"
#include "core/skins/SkinLoader.h"

namespace qp {

namespace {

// The template size in dialog units (a quarter of the font's mean character width across,
// an eighth of its height down).
constexpr int kWidthDu = 186, kHeightDu = 135;


// `text` is the English text as TrNoop marked it; the translation is looked up here, when the
// message is shown.
void Tell(IMessageBox& messages, const char* text) {
    messages.Show(Tr(text), kProductCaption, MsgButtons::Ok, MsgIcon::None, true);
}

}  // namespace

CSkinSelectDlg::CSkinSelectDlg(const std::string& installFolder, IMessageBox& messages,
                               QWidget* parent)
    : QDialog(parent), messages_(messages) {
    setObjectName("IDD_SKIN_SELECT");
    setWindowTitle(QTr("Select Quiplark Skin"));
    setWindowFlags((windowFlags() | Qt::WindowCloseButtonHint) & ~Qt::WindowContextHelpButtonHint);
    // The font has to be set before the dialog units are taken from font(), or the margins, button
    // widths and dialog size would be worked out for another font.
    if (ControlFont()) setFont(*ControlFont());
    const DialogUnits du(font());

    list_ = new QListWidget(this);
    list_->setObjectName("IDC_SKIN_LIST");
    list_->setAccessibleName(QTr("Skins"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* ok = new QPushButton(QTr("&OK"), this);
    ok->setObjectName("IDC_SKIN_OK");
    ok->setDefault(true);
    auto* cancel = new QPushButton(QTr("&Cancel"), this);
    cancel->setObjectName("IDC_SKIN_CANCEL");
    // Without auto-default, Enter does not press Cancel even when Cancel has the focus; it goes to
    // OK, the default button.
    cancel->setAutoDefault(false);
    for (QPushButton* b : {ok, cancel}) b->setMinimumWidth(du.X(50));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Set before close(), because closing runs through reject() into done(), which reads the
        // flag to know that nothing is to be chosen.
        cancelled_ = true;
        close();
    });
    // A double-click on an entry chooses it.
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(du.X(7), du.Y(7), du.X(7), du.Y(7));
    layout->setSpacing(du.X(7));
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    ApplyControlFont(this);
    resize(du.X(kWidthDu), du.Y(kHeightDu));

    // No value means that the folder could not be listed, which is told at once. An empty list of
    // names passes silently here, and done() tells of it.
    auto names = ListSkins(installFolder);
    if (!names) {
        Tell(messages_, kNoSkinFolderMessage);
        // The dialog is complete by now and can still be run with its empty list. Ending it other
        // than by Cancel then tells kNoSkinsMessage too.
        return;
    }
    // Sorted as a sorted list box sorts: case ignored, ties in their byte order.
    std::vector<QString> shown;
    // done() turns the chosen text back with toLocal8Bit(), so both directions have to use the
    // same encoding for the name to fit its folder.
    for (const auto& n : *names) shown.push_back(QString::fromLocal8Bit(n.c_str()));
    // "blue", "apple" and "Blue" come out as "apple", "Blue", "blue": the last two are equal
    // without case, and the plain comparison puts the capital first.
    std::sort(shown.begin(), shown.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    for (const auto& n : shown) list_->addItem(n);
}

void CSkinSelectDlg::SetCurrentName(const std::string& name) {
    // Kept even if no entry matches, as Name() returns it when the dialog ends without a choice.
    name_ = name;
    const QString current = QString::fromLocal8Bit(name.c_str());
    for (int i = 0; i < list_->count(); ++i) {
        // Shorter names sort first, so "blue" finds "Blue" before "Blue Steel". With only
        // "Bluebell" in the list it finds that, and an empty name matches the first entry.
        if (list_->item(i)->text().startsWith(current, Qt::CaseInsensitive)) {
            list_->setCurrentRow(i);
            list_->scrollToItem(list_->item(i));
            return;
        }
    }
}

// accept(), reject() and the close box all end here, so the choice is made in this one place,
// whatever `result` is. `ended_` is set before any message is shown, so a second call neither
// chooses nor tells again.
void CSkinSelectDlg::done(int result) {
    if (!ended_ && !cancelled_) {
        ended_ = true;
        QListWidgetItem* chosen =
            list_->selectedItems().isEmpty() ? nullptr : list_->selectedItems().first();
        if (!chosen) chosen = list_->itemAt(0, 0);  // the entry at the top of the visible part
        // The top-left spot may hold no entry although the list has some; the first row is taken
        // then.
        if (!chosen && list_->count() > 0) chosen = list_->item(0);
        if (chosen)
            name_ = chosen->text().toLocal8Bit().toStdString();
        else
            Tell(messages_, kNoSkinsMessage);
    }
    QDialog::done(result);
}

void CSkinSelectDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double-click on the dialog's own background closes it, as the close box does.
    if (event->button() == Qt::LeftButton) close();
    QDialog::mouseDoubleClickEvent(event);
}

std::optional<std::string> SelectSkin(const std::string& installFolder, IMessageBox& messages,
                                      const std::string& current, QWidget* parent) {
    CSkinSelectDlg dialog(installFolder, messages, parent);
    // Has to follow the constructor, which fills the list that is searched here, and come before
    // exec(), so that the dialog opens with the current skin selected.
    dialog.SetCurrentName(current);
    PlaceDialog(&dialog);
    dialog.exec();
    // The result of exec() is of no use here: Escape and the close box end with Rejected and yet
    // choose a skin. Only the Cancel flag tells the two cases apart.
    if (dialog.Cancelled()) return std::nullopt;
    return dialog.Name();
}

}  // namespace qp
