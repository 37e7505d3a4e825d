// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QRect>

#include "core/engine/CookieEngine.h"
#include "core/search/SearchEngine.h"

class QLineEdit;
class QRadioButton;

// The search dialog: the words to look for, match-all or match-any, Find Next and Find All.
// The main window can only show a cookie while no modal dialog runs, so every Find Next that
// finds one closes the dialog; the search cycle then has the main window show the cookie and
// opens the dialog again where it stood. To the user the dialog stays on the screen and the
// main window follows the hits.

namespace qp {

class CHoverButton;
class CIconButton;

// What lasts from one opening of the search dialog to the next for the life of the program:
// the query, the mode and the search position (kept by the search engine and the cookie
// engine), and the place the dialog was left at.
struct SearchSession {
    explicit SearchSession(CCookieEngine& engine, IBlockSource* blocks = nullptr)
        : search(engine, blocks) {}
    CSearchEngine search;
    std::optional<QRect> rect;       // the dialog's last screen rectangle (frame position, size)
    std::optional<QRect> ownerRect;  // the main window's frame when `rect` was saved
};

// Keeps a dialog clear of the window it belongs to: when that window grows or moves (the main
// window sizes itself for each cookie it shows) so that it would now lie under a dialog that
// was clear of it, the dialog moves out of its way (OutOfTheWay). A dialog the user has put
// over the window stays where it is.
class OwnerClearance : public QObject {
public:
    OwnerClearance(QWidget* dialog, QWidget* owner);
    // Where `dialog` goes so that it does not cover `owner` inside the work area `area`: where
    // it is when it covers no part of it; else right under it, or right over it where there is
    // no room under it, at the same x; where it is when there is room on neither side.
    static QPoint OutOfTheWay(const QRect& dialog, const QRect& owner, const QRect& area);
    // The work area of the screen `w` is on.
    static QRect AreaOf(const QWidget* w);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* dialog_;
    QWidget* owner_;
    QRect last_;  // the owner's frame as last seen
};

// What the search dialogs need of the main window and the rest of the program.
struct SearchServices {
    // The main window's new-cookie action (command 116): it keeps the show-search-hit
    // request, else asks for a random cookie, and shows what it gets.
    std::function<void()> showCookie;
    // The show-search-hit request (0x71) to the main window: show the cookie at the search
    // position, then set the position's cookie number to 0 and the fetch request to random.
    std::function<void()> showHit;
    // The Composer; `firstStart` shows its Quit! button.
    std::function<void(bool firstStart)> runComposer;
    // Always-on-top of the main window: dropped (false) before each dialog, restored (true)
    // after it.
    std::function<void(bool)> setOnTop;
    // The window the results dialog belongs to (the main window); none: the search dialog's
    // parent.
    QWidget* owner = nullptr;
};

class CSearchDlg : public QDialog {
    Q_OBJECT
public:
    enum class Outcome { Found, Exhausted, Stopped, NothingFound, Closed };

    // Builds the dialog from the session: the stored query and mode, Copy enabled only away
    // from file 0, cookie 0. In a running search cycle (the engine's search cycle flag is
    // set) the dialog goes to the session's rectangle; the flag is set from then on.
    CSearchDlg(CCookieEngine& engine, SearchSession& session, SearchServices services,
               QWidget* parent = nullptr);
    ~CSearchDlg() override;

    // How the dialog ended; read by the search cycle once exec() has returned.
    Outcome outcome() const { return outcome_; }

    // The commands of the buttons.
    void OnFindNext();
    void OnFindAll();
    void OnCopy();
    void OnSpeedup();

    // Every close: the rectangle is kept for the next opening.
    void done(int result) override;
    void reject() override;

    // The rectangle the dialog is put at for `saved`: the same, moved inside the work area
    // of the screen that holds most of it; none when no screen holds any of it (the dialog
    // is then centred as at the start of a cycle).
    static std::optional<QRect> PlacementFor(const QRect& saved);
    // Where the first dialog of a cycle goes: under the window `owner` (or over it where
    // the work area `area` has no room below), centred on it, so that the cookies the main
    // window shows stay in sight; in the middle of `area` when there is room on neither side.
    static QPoint FirstPlacement(const QRect& owner, const QSize& size, const QRect& area);

private:
    void BuildControls();
    void OnQueryEdited(const QString& text);
    void EnableFind(bool on);
    void SaveRect();

    CCookieEngine& engine_;
    SearchSession& session_;
    SearchServices services_;
    Outcome outcome_ = Outcome::Closed;
    QLineEdit* query_ = nullptr;
    QRadioButton* matchAll_ = nullptr;
    QRadioButton* matchAny_ = nullptr;
    CIconButton* findNext_ = nullptr;
    CIconButton* findAll_ = nullptr;
    CIconButton* copy_ = nullptr;
    CIconButton* speedup_ = nullptr;
    CHoverButton* strip_ = nullptr;
    bool running_ = false;  // a run is in progress: its own clicks are not taken again
};

// The main window's find command: opens the search dialog again and again, showing each
// cookie Find Next finds and a new cookie after the end of the archive, until the user
// closes it or Find All has shown its results. Afterwards the search position is file 0,
// cookie 0, the search cycle flag is clear and the fetch request is random.
void RunSearchCycle(CCookieEngine& engine, SearchSession& session, const SearchServices& services,
                    QWidget* parent);

}  // namespace qp
