// SPDX-License-Identifier: MIT
#include "gui/controls/LinkText.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QProcess>
#include <QTextDocument>
#include <QUrl>

#include "gui/controls/ControlFont.h"

namespace qp {

namespace {

// The tooltip shows the target as it is written. Qt draws a tooltip as rich text whenever
// it looks like markup, so such a target is escaped; any other is the target itself.
QString PlainToolTip(const QString& target) {
    return Qt::mightBeRichText(target) ? Qt::convertFromPlainText(target, Qt::WhiteSpaceNormal)
                                       : target;
}

}  // namespace

QRect FitRectToText(const QRect& control, const QSize& text, Qt::Alignment alignment) {
    QRect r = control;
    if (alignment & Qt::AlignVCenter) {
        r.setTop(control.top() + (control.height() - text.height()) / 2);
    }
    r.setHeight(text.height());
    if (alignment & Qt::AlignHCenter) {
        r.setLeft(control.left() + (control.width() - text.width()) / 2);
    } else if (alignment & Qt::AlignRight) {
        r.setLeft(control.right() + 1 - text.width());
    }
    r.setWidth(text.width());
    return r;
}

bool OpenableTarget(const QString& target) {
    const QUrl url(target.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == "mailto") return !url.path().isEmpty();
    return (scheme == "http" || scheme == "https" || scheme == "ftp") && !url.host().isEmpty();
}

CLinkText::CLinkText(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);  // a caption is shown as it is, never as markup
    Restyle();
}

CLinkText::CLinkText(const QString& caption, QWidget* parent) : CLinkText(parent) {
    setText(caption);
}

void CLinkText::TakeOver() {
    if (ControlFont()) setFont(*ControlFont());
    if (target_.isEmpty()) target_ = text();
    setCursor(Qt::PointingHandCursor);
    setToolTip(PlainToolTip(target_));
    Restyle();
    FitToText();
}

void CLinkText::SetTarget(const QString& target) {
    target_ = target;
    FitToText();
    setToolTip(PlainToolTip(target_));
}

void CLinkText::SetColours(const QColor& link, const QColor& visited) {
    link_ = link;
    visited_ = visited;
    Restyle();
}

void CLinkText::SetVisited(bool visited) {
    visitedState_ = visited;
    Restyle();
}

void CLinkText::SetUnderline(bool underline) {
    underline_ = underline;
    Restyle();
}

void CLinkText::FitToText() {
    if (!fit_) return;
    const QFontMetrics m(font());
    const QSize text(m.horizontalAdvance(this->text()) + 2 * margin(), m.height() + 2 * margin());
    const QRect before = geometry();
    setFixedSize(text);  // a layout keeps the control at its text's size too
    setGeometry(FitRectToText(before, text, alignment()));
}

void CLinkText::Restyle() {
    restyling_ = true;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, TextColour());
    setPalette(p);
    QFont f = font();
    f.setUnderline(underline_);
    setFont(f);
    // The dialog shows through: no background of its own.
    setAutoFillBackground(false);
    update();
    restyling_ = false;
}

void CLinkText::changeEvent(QEvent* event) {
    // A font given from outside (the control font) comes back underlined.
    if (event->type() == QEvent::FontChange && !restyling_ && font().underline() != underline_)
        Restyle();
    QLabel::changeEvent(event);
}

bool CLinkText::MayOpen(const QString& target) const {
    return OpenableTarget(target) && (!filter_ || filter_(target));
}

bool CLinkText::OpenTarget(const QString& target) {
    if (!OpenableTarget(target)) return false;
    const QUrl url(target.trimmed(), QUrl::StrictMode);
    if (QDesktopServices::openUrl(url)) return true;
    // The registered browser or mailer, when the desktop's own handler cannot open it.
    return QProcess::startDetached("xdg-open", {url.toString()});
}

void CLinkText::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressed_ = true;
    QLabel::mousePressEvent(event);
}

void CLinkText::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (!click) return;
    const bool opened = MayOpen(target_) && OpenTarget(target_);
    SetVisited(opened);
    if (!opened) QApplication::beep();
    emit Opened(opened);
}

}  // namespace qp
