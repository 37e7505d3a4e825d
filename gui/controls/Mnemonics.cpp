// SPDX-License-Identifier: MIT
#include "gui/controls/Mnemonics.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>

namespace qp {

namespace {

// Qt reads the marked letter and returns Alt plus that letter, whatever its case.
QKeySequence AltKeyOf(QChar letter) {
    return QKeySequence::mnemonic(QStringLiteral("&") + letter);
}

}  // namespace

QString UnderlinedLetters(const QString& caption) {
    QString letters;
    // Stopping one short keeps the character after '&' in range; a lone '&' at the end yields
    // nothing.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&')) continue;
        // Stepping past it also keeps the second '&' of "R&&D" from marking the D.
        ++i;  // the character after it is shown, underlined unless it is '&' itself
        if (caption[i] != QLatin1Char('&')) letters += caption[i];
    }
    return letters;
}

// Call it once per caption, after the text is set: a second call would add the same keys again and
// make them ambiguous.
void ReachByEveryUnderlinedLetter(QAbstractButton* button) {
    const QString letters = UnderlinedLetters(button->text());
    for (qsizetype i = 1; i < letters.size(); ++i) {
        // A repeated letter would make the button's own shortcuts ambiguous, so that neither
        // clicks.
        if (letters.left(i).contains(letters[i], Qt::CaseInsensitive)) continue;
        auto* shortcut = new QShortcut(AltKeyOf(letters[i]), button);
        QObject::connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isEnabled()) button->animateClick();
        });
        QObject::connect(shortcut, &QShortcut::activatedAmbiguously, button, [button] {
            if (button->focusPolicy() != Qt::NoFocus) button->setFocus(Qt::ShortcutFocusReason);
        });
    }
}

QString UnderlinedLettersUnder(const QWidget* root) {
    QString letters;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        // Unlike isVisible(), this also works before root itself is shown.
        if (!w->isVisibleTo(root)) continue;
        if (const auto* b = qobject_cast<const QAbstractButton*>(w))
            letters += UnderlinedLetters(b->text());
        else if (const auto* l = qobject_cast<const QLabel*>(w); l && l->buddy())
            letters += UnderlinedLetters(l->text());
    }
    return letters.toLower();
}

// Gather `taken` without this button, or it finds its own letter there and yields.
void YieldUnderlinedLetter(QAbstractButton* button, const QString& taken) {
    const QString own = UnderlinedLetters(button->text()).left(1).toLower();
    if (own.isEmpty()) return;
    // setText gave the button its letter; setShortcut takes it away and gives it back
    // without touching the caption.
    button->setShortcut(taken.contains(own) ? QKeySequence() : AltKeyOf(own.at(0)));
}

}  // namespace qp
