// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <utility>

#include <QColor>
#include <QLabel>
#include <QRect>
#include <QString>

// A static text turned into a link: drawn underlined in a link colour on the dialog's own
// background, with a pointing hand and a tooltip naming its target; a click opens the
// target in the user's browser or mailer. Only web (http, https, ftp) and mail (mailto)
// targets are opened, nothing else; a dialog whose targets come from outside the program can
// narrow that further.

namespace qp {

// The rectangle a static of `control` becomes when fitted to text of `text` size: a
// horizontally centred one keeps its centre, a right-aligned one its right edge, any other
// its left edge; a vertically centred one keeps its vertical centre, any other its top.
QRect FitRectToText(const QRect& control, const QSize& text, Qt::Alignment alignment);

// True for the targets a link may open: http, https, ftp and mailto addresses.
bool OpenableTarget(const QString& target);

class CLinkText : public QLabel {
    Q_OBJECT
public:
    static inline const QColor kLinkColour{0, 0, 238};
    static inline const QColor kVisitedColour{85, 26, 139};

    explicit CLinkText(QWidget* parent = nullptr);
    CLinkText(const QString& caption, QWidget* parent);

    // Takes the control over as its dialog starts: the control font, the caption as the
    // target when none is set, the size of its text, the hand cursor and the tooltip.
    void TakeOver();
    // What a click opens, also the tooltip's text; the control is fitted to its text again.
    void SetTarget(const QString& target);
    QString Target() const { return target_; }
    void SetColours(const QColor& link, const QColor& visited);
    QColor LinkColour() const { return link_; }
    QColor VisitedColour() const { return visited_; }
    void SetVisited(bool visited);
    bool Visited() const { return visitedState_; }
    // The colour the text is drawn in now.
    QColor TextColour() const { return visitedState_ ? visited_ : link_; }
    void SetUnderline(bool underline);
    void SetFitToText(bool fit) { fit_ = fit; }
    // Moves and sizes the control to its caption (when fit to text is on).
    void FitToText();

    // A further rule a target must pass before a click opens it, on top of OpenableTarget:
    // it can only take targets away, never add a kind. Empty (the default) adds no rule.
    using TargetFilter = std::function<bool(const QString& target)>;
    void SetTargetFilter(TargetFilter filter) { filter_ = std::move(filter); }
    // True when a click would try to open `target`: it is openable and passes the filter.
    bool MayOpen(const QString& target) const;

    // Opens the target: the desktop's handler first, then xdg-open. False for a target of
    // another kind or one that nothing could open.
    static bool OpenTarget(const QString& target);

signals:
    // After each click, with whether the target opened.
    void Opened(bool success);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Restyle();

    QColor link_ = kLinkColour;
    QColor visited_ = kVisitedColour;
    bool visitedState_ = false;
    bool underline_ = true;
    bool fit_ = true;
    bool pressed_ = false;
    bool restyling_ = false;
    QString target_;
    TargetFilter filter_;
};

}  // namespace qp
