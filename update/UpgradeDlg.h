// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include <QColor>
#include <QDialog>
#include <QLabel>

namespace qp {

// A caption that opens its target when clicked: underlined, in the link colour, the visited
// colour once its target has opened, a pointing hand, the target as its tooltip. Only http,
// https and ftp targets are opened; a click on any other does nothing.
class CUpgradeLink : public QLabel {
    Q_OBJECT
public:
    explicit CUpgradeLink(QWidget* parent = nullptr);
    // The caption as plain text (never markup) and the target.
    void SetLink(const QString& caption, const QString& target);
    void SetColours(const QColor& link, const QColor& visited);
    void SetVisited(bool visited);
    bool Visited() const { return visited_; }
    const QString& Target() const { return target_; }

signals:
    // After each click on an openable target: whether it opened.
    void Opened(bool ok);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Recolour();

    QString target_;
    QColor link_{0, 0, 238};
    QColor visited_colour_{85, 26, 139};
    bool visited_ = false;
};

// "Quiplark Upgrade Found...": the banner, the new release's description and two links,
// all from the version file. No buttons: the close box or Escape ends it.
class CUpgradeDlg : public QDialog {
    Q_OBJECT
public:
    // `text` is the fetched version file.
    CUpgradeDlg(QWidget* parent, const std::string& text);
    // False when the text holds fewer than seven lines: the dialog is then not shown, and
    // exec() returns Rejected at once.
    bool Showable() const { return showable_; }
    int exec() override;

private:
    bool showable_ = false;
};

}  // namespace qp
