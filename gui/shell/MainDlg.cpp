// SPDX-License-Identifier: MIT
#include "gui/shell/MainDlg.h"

#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSessionManager>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include "core/engine/TerminalCodes.h"
#include "core/settings/Autostart.h"
#include "gui/controls/AboutDlg.h"
#include "gui/config/ConfigDlg.h"
#include "gui/controls/HoverButton.h"
#include "gui/controls/Pictures.h"
#include "gui/controls/PopupText.h"
#include "core/files/CookieFileList.h"
#include "core/platform/FileSystem.h"
#include "core/platform/Layout.h"
#include "gui/platform/QtSeam.h"
#include "gui/platform/Translate.h"
#include "core/platform/Format.h"
#include "res/resource.h"
#include "gui/search/SearchDlg.h"
#include "gui/controls/ClipboardDlg.h"
#include "core/shell/ClipboardText.h"
#include "gui/controls/ControlFont.h"
#include "gui/controls/Help.h"
#include "res/ShellIds.h"
#include "gui/shell/MainSkin.h"
#include "core/shell/MainTimers.h"
#include "gui/skins/SkinSelectDlg.h"

namespace qp {

namespace {

constexpr char kProductVersion[] = "Quiplark v2.60";
// TRANSLATORS: the coffee-break reminder, in a small balloon (about 20 letters a line).
constexpr const char* kBreakText = TrNoop(
    "Hi! It's me, Quiplark...\r\nWhy should you work so hard? Please - \r\nTake a break now!");
constexpr int kBreakBalloonWidth = 160, kBreakBalloonHeight = 150;
constexpr unsigned kBreakBalloonSeconds = 15;
constexpr const char* kFontTooLarge =
    TrNoop("Your display is not configured\r\nfor this kind of font size!\r\nTry a smaller font...");
constexpr const char* kNoTrayText =
    TrNoop("There is no notification area (system tray) on this desktop.\r\n"
           "Quiplark is minimized to the task bar instead,\r\nso that you can bring it back from there.");

struct ButtonSlot {
    int id;
    const char* name;
    const char* caption;
    const char* tooltip;
    bool small;
    int x;  // big buttons: their x; small ones: their distance from the right edge
};

// In the order the skin's button images come in. The captions are not drawn on a skin's
// picture buttons; their underlined letters are the keyboard's way to them.
constexpr ButtonSlot kButtons[11] = {
    // TRANSLATORS: the main window's buttons. A caption names its button for screen readers
    // and gives its Alt+letter (the letter after &, unique among these eleven); the second
    // text of each is its tooltip.
    {res::IDC_INFO, "IDC_INFO", TrNoop("&Info"), TrNoop("Information about current cookie."), true, 45},
    {res::IDC_MINIMIZE, "IDC_MINIMIZE", TrNoop("Minimi&ze"), TrNoop("Hide Quiplark for now."), true, 32},
    {res::IDC_EXIT, "IDC_EXIT", TrNoop("Exit"), TrNoop("Exit Quiplark."), true, 19},
    {res::IDC_NEW, "IDC_NEW", TrNoop("&new"), TrNoop("Have another tasty cookie."), false, 25},
    {res::IDC_PREV, "IDC_PREV", TrNoop("&prev"), TrNoop("Get back to the previous cookie in buffer."), false, 75},
    {res::IDC_NEXT, "IDC_NEXT", TrNoop("Ne&xt"), TrNoop("Get on to the next cookie in buffer."), false, 125},
    {res::IDC_COPY, "IDC_COPY", TrNoop("c&opy"), TrNoop("Copy excellent cookie to clipboard."), false, 175},
    {res::IDC_FIND, "IDC_FIND", TrNoop("&find"), TrNoop("Search for wonderful cookies."), false, 225},
    {res::IDC_COMPOSER, "IDC_COMPOSER", TrNoop("co&mposer"), TrNoop("Vo. Roziro file composer and decompressor."), false, 275},
    {res::IDC_CONFIG, "IDC_CONFIG", TrNoop("&config"), TrNoop("Quiplark configuration window."), false, 325},
    {res::IDC_OK, "IDC_OK", TrNoop("ok"), TrNoop("Exit Quiplark."), false, 375},
};
enum ButtonIndex { kInfo, kMinimize, kExit, kNew, kPrev, kNext, kCopy, kFind, kComposer, kConfig, kOk };

}  // namespace

CMainDlg::CMainDlg(CCookieEngine& engine, MainDlgServices services, QWidget* parent)
    : QDialog(parent),
      engine_(engine),
      services_(std::move(services)),
      search_(std::make_unique<SearchSession>(engine)) {
    setObjectName("IDD_MAIN");
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    programIcon_ = ThemedProgramIcon(res::IDI_PROGRAM);
    trayIconImage_ = ThemedProgramIcon(res::IDI_TRAY);
    setWindowIcon(programIcon_);
    if (services_.store) LoadWindowCoordinates(coordX_, coordY_, *services_.store);
    if (!services_.timers) ownTimers_ = std::make_unique<QtTimers>();
    MainTimerActions actions;
    actions.autoClose = [this] {
        if (engine_.settings.TrayPosition != kTaskBarOnly) RemoveTrayIcon();
        if (isVisible()) close();
        else reject();  // a window in the tray ends as well
    };
    actions.deselect = [this] {
        if (!text_) return;
        QTextCursor c = text_->textCursor();
        c.clearSelection();
        text_->setTextCursor(c);
    };
    actions.signature = [this] { MakeSignature(engine_, this); };
    actions.breakStarts = [this] { BreakStarts(); };
    actions.breakEnds = [this] { BreakEnds(); };
    static QtClock qtClock;
    IClock* clock = services_.clock ? services_.clock : engine_.seam().clock ? engine_.seam().clock : &qtClock;
    timers_ = std::make_unique<CMainTimers>(engine_, services_.timers ? *services_.timers : *ownTimers_, *clock,
                                            std::move(actions));
}

CMainDlg::~CMainDlg() {
    timers_.reset();  // before the window they act on goes
    RemoveTrayIcon();
}

Rect CMainDlg::WorkArea() const {
    // The last position belongs to the screen it lies on (a monitor beside the main one);
    // every other placement is on the primary screen.
    const QScreen* screen = nullptr;
    if (engine_.settings.WinPosition == kPlaceLast)
        screen = QGuiApplication::screenAt(QPoint(coordX_, coordY_));
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect r = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    return Rect{r.left(), r.top(), r.width(), r.height()};
}

bool CMainDlg::Initialise() {
    engine_.settings.CurrentSkinName.set(kDefaultSkinName);

    text_ = new QPlainTextEdit(this);
    text_->setObjectName("IDC_COOKIE_TEXT");
    SetUpCookieText(text_);
    text_->setFocusPolicy(Qt::NoFocus);
    text_->setContextMenuPolicy(Qt::NoContextMenu);
    text_->viewport()->setCursor(Qt::ArrowCursor);
    // TRANSLATORS: the accessible name of the main window's text: the cookie shown.
    text_->setAccessibleName(QTr("Cookie"));

    MakeControlFont();
    ApplyControlFont(this);

    if (services_.store && LoadSettings(engine_.settings, *services_.store)) {
        cookieFont_ = FontFromStructure(engine_.settings.FontStructure);
    } else if (!FirstRun()) {
        return false;
    }
    engine_.flags.initialised = true;
    if (!LoadSkinNow({.allowRandom = true})) return false;
    text_->setFont(cookieFont_);

    CreateButtons();
    timers_->StartAtStartup();
    UpdateHistoryButtons();

    // The list of installed cookie files; the Composer makes one when there is none.
    const std::string ini = CookieListPath(engine_.installFolder);
    while (!fs::Exists(ini)) {
        if (!RunComposer(true)) return false;
    }
    engine_.SetFileTable(ReadCookieList(ini));

    if (engine_.settings.TrayPosition != kTaskBarOnly) AddTrayIcon();
    engine_.fetchRequest = kFetchRandom;
    ShowNewCookie();
    if (engine_.settings.MinimizeStartup == 1) OnMinimize();
    if (engine_.settings.SignatureOnStartup == 1) MakeSignature(engine_, this);
    timers_->StartRegularSignature();
    ArmDeselect();
    if (engine_.settings.WindowsOnTop == 1) setWindowFlag(Qt::WindowStaysOnTopHint, true);
    ApplyTaskBarMode(engine_.settings.TrayPosition);
    started_ = true;
    // Once the program's event loop runs, so that the window can end while the check waits.
    if (services_.updateCheck)
        QTimer::singleShot(0, this, [this] { services_.updateCheck([this] { ArmDeselect(); }); });
    return true;
}

bool CMainDlg::FirstRun() {
    auto* messages = engine_.seam().messages;
    for (;;) {
        if (!LoadSkinNow({})) return false;
        FontStructure chosen = engine_.settings.FontStructure;
        if (!engine_.flags.initialised && chosen.Face().empty()) {
            chosen.SetFace("Courier New");
            chosen.height = 12;
        }
        // The chooser comes back until a font is confirmed; the first start's chooser
        // says why it comes.
        const auto& choose = services_.chooseFirstFont ? services_.chooseFirstFont : services_.chooseFont;
        while (!choose || !choose(chosen)) {
            if (!choose) break;
        }
        engine_.settings.FontStructure = chosen;
        cookieFont_ = FontFromStructure(chosen);
        const FontFit fit = MeasureCookieFont(cookieFont_, WorkArea());
        engine_.settings.WinSizeX = fit.winSizeX;
        engine_.settings.WinSizeY = fit.winSizeY;
        if (fit.fits) break;
        messages->Show(Tr(kFontTooLarge), kProductCaption, MsgButtons::Ok, MsgIcon::None, true);
    }
    SetFirstRunValues(engine_.settings);
    // A system install is updated by its package manager: the check stays off (the
    // Miscellaneous page can still switch it on), and the user is not asked about it.
    if (layout::IsSystemInstall(engine_.installFolder)) {
        engine_.settings.CheckForUpdates = 0;
    } else {
        const MsgResult updates = messages->Show(
            Tr("Quiplark can check for updates on the web.\r\n\r\nThis is done without sending information to "
               "Nookware.\r\n\r\nEnable this checking every 2nd week?\r\n"),
            kProductCaption, MsgButtons::YesNo, MsgIcon::Question, true);
        engine_.settings.CheckForUpdates = updates == MsgResult::Yes ? 1 : 0;
    }
    if (messages->Show(Tr("Would you like to run Quiplark on startup?"), kProductCaption, MsgButtons::YesNo,
                       MsgIcon::Question, true) == MsgResult::Yes) {
        engine_.flags.runAtStartup = true;
        ApplyLaunchFlag(true, engine_.installFolder, *messages);
    }
    if (services_.store) SaveSettings(engine_.settings, *services_.store);
    return true;
}

void CMainDlg::CreateButtons() {
    const auto pixmaps = ButtonPixmaps(*skin_);
    for (int i = 0; i < 11; ++i) {
        const ButtonSlot& slot = kButtons[i];
        auto* b = new CHoverButton(this);
        b->setObjectName(slot.name);
        b->setText(QTr(slot.caption));
        b->setToolTip(QTr(slot.tooltip));
        b->setFocusPolicy(Qt::NoFocus);
        const int size = slot.small ? 12 : 32;
        const QPoint at = slot.small ? QPoint(SmallButtonLeft(engine_.settings.WinSizeX, slot.x), 5) : QPoint(slot.x, 22);
        const auto& pm = pixmaps[static_cast<std::size_t>(i)];
        b->SetUp(slot.id, pm.normal.toImage(), pm.hover.toImage(), pm.pressed.toImage(), QRect(at, QSize(size, size)));
        buttons_[static_cast<std::size_t>(i)] = b;
    }
    connect(buttons_[kNew], &QAbstractButton::clicked, this, &CMainDlg::OnNew);
    connect(buttons_[kNext], &QAbstractButton::clicked, this, &CMainDlg::OnNext);
    connect(buttons_[kPrev], &QAbstractButton::clicked, this, &CMainDlg::OnPrev);
    connect(buttons_[kCopy], &QAbstractButton::clicked, this, &CMainDlg::OnCopy);
    connect(buttons_[kComposer], &QAbstractButton::clicked, this, &CMainDlg::OnComposer);
    connect(buttons_[kInfo], &QAbstractButton::clicked, this, &CMainDlg::OnInfo);
    connect(buttons_[kMinimize], &QAbstractButton::clicked, this, [this] {
        OnMinimize();
        timers_->CancelAutoClose();
    });
    connect(buttons_[kExit], &QAbstractButton::clicked, this, &CMainDlg::close);
    connect(buttons_[kOk], &QAbstractButton::clicked, this, &QDialog::accept);
    connect(buttons_[kFind], &QAbstractButton::clicked, this, &CMainDlg::OnFind);
    connect(buttons_[kConfig], &QAbstractButton::clicked, this, &CMainDlg::OnConfig);

    // Single keys as the shortcuts list gives them; Alt+I and Alt+O are the captions'
    // mnemonics, which the buttons handle themselves.
    const struct {
        Qt::Key key;
        int button;
    } keys[] = {{Qt::Key_N, kNew}, {Qt::Key_P, kPrev}, {Qt::Key_X, kNext}, {Qt::Key_Z, kMinimize},
                {Qt::Key_M, kComposer}, {Qt::Key_F, kFind}, {Qt::Key_C, kConfig}};
    for (const auto& k : keys) {
        auto* s = new QShortcut(QKeySequence(k.key), this);
        s->setContext(Qt::WindowShortcut);
        CHoverButton* b = buttons_[static_cast<std::size_t>(k.button)];
        connect(s, &QShortcut::activated, b, [b] {
            if (b->isEnabled()) b->click();
        });
    }
}

void CMainDlg::PlaceSmallButtons() {
    // From the window's laid-out width, which a WinSizeX wider than the screen does not reach.
    for (int i = kInfo; i <= kExit; ++i)
        buttons_[static_cast<std::size_t>(i)]->move(width() - kButtons[i].x, 5);
}

void CMainDlg::UpdateHistoryButtons() {
    if (!buttons_[kNext]) return;
    buttons_[kNext]->setEnabled(engine_.history.position != engine_.history.newest);
    buttons_[kPrev]->setEnabled(engine_.history.backCount != 1);
}

bool CMainDlg::LoadSkinNow(SkinLoadFlags flags) {
    auto chooser = [this](const std::string& current) {
        // Over the configuration dialog when it asked for the skin; on-top is dropped then.
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) SetOnTop(false);
        auto chosen = SelectSkin(engine_.installFolder, *engine_.seam().messages, current, modal ? modal : this);
        if (!modal) SetOnTop(true);
        return chosen;
    };
    SkinLoadResult result = LoadSkinForWindow(engine_, flags, chooser, services_.store);
    if (!result.skin) {
        // Cancelled: a window that has a skin keeps it and its name (also after a failed
        // reload from the configuration, which would otherwise end the program unsaved).
        if (skin_) engine_.settings.CurrentSkinName.set(skin_->name);
        return skin_ != nullptr;
    }
    skin_ = std::make_unique<LoadedSkin>(std::move(*result.skin));
    if (text_) ApplySkinToText(*skin_, text_);
    if (buttons_[0]) ApplySkinToButtons(*skin_, buttons_);
    update();
    return true;
}

bool CMainDlg::RunComposer(bool firstStart) {
    // One Composer at a time: a second one over the first (the coffee break's cookie while
    // the first-start Composer is up) would write its list and lose it again when the first
    // closes. The busy flag keeps the break and the guarded commands still meanwhile.
    if (composerOpen_) return true;  // the open one goes on
    if (!services_.runComposer) return false;
    composerOpen_ = true;
    const bool busy = engine_.flags.busy;
    engine_.flags.busy = true;
    const bool goOn = services_.runComposer(firstStart);
    engine_.flags.busy = busy;
    composerOpen_ = false;
    return goOn;
}

void CMainDlg::RunFirstStartComposer() {
    if (!RunComposer(true)) {
        // Quit! in the Composer ends the program at once, without saving.
        engine_.seam().process->Exit(0);
    }
    engine_.SetFileTable(ReadCookieList(CookieListPath(engine_.installFolder)));
}

void CMainDlg::ShowNewCookie() {
    // The Composer on the screen makes the list; its opener shows a cookie once it closes.
    if (composerOpen_) return;
    while (engine_.FileTable().empty()) RunFirstStartComposer();
    // A list that cannot be read now keeps the one already loaded. One that can be read
    // counts even when it names no file: the fetch then finds none and the Composer comes.
    if (auto table = TryReadCookieList(CookieListPath(engine_.installFolder)))
        engine_.SetFileTable(std::move(*table));
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::uint32_t position = engine_.history.position;
        if (engine_.FetchCookie()) {
            ShowCookieText(engine_.DisplayText());
            return;
        }
        // The cookie was chosen (the history moved) but its block could not be read; the
        // engine has told the user which file is damaged. The Composer would not help.
        if (engine_.history.position != position && engine_.BlockDamaged()) {
            ShowNoCookie(QTr("Cookie #%1 could not be read: its cookie file is damaged.")
                             .arg(engine_.current.cookieNumber + 1),
                         true);
            return;
        }
        if (attempt == 0) {
            // A listed file that cannot be opened at all (moved, or uninstalled with its
            // package) is named first: the Composer lists only the files it finds.
            if (engine_.LastOpenError() != fs::OpenError::None)
                engine_.seam().messages->Show(
                    // TRANSLATORS: the first %s is a file's path, the second why it cannot be
                    // read ("No such file or directory").
                    Format(TrF("The cookie file\r\n%s\r\nlisted in Cookies.ini cannot be read (%s). Was it "
                               "moved, or uninstalled?\r\n\r\nThe Composer opens now, so that you can add "
                               "it again or keep the list without it."),
                           engine_.current.currentPath, std::string(fs::OpenErrorText(engine_.LastOpenError()))),
                    kProductCaption, MsgButtons::Ok, MsgIcon::Information, true);
            do {
                RunFirstStartComposer();
            } while (engine_.FileTable().empty());
        }
    }
    ShowNoCookie(QTr("No cookie could be read from the listed cookie files."), false);
}

void CMainDlg::ShowNoCookie(const QString& notice, bool numbered) {
    // The text says what happened instead of showing another cookie, so that the window,
    // its title and the information window speak of the same one. Nothing can be copied.
    cookieShown_ = false;
    ShowText(notice,
             numbered
                 ? QString("%1 (#%2)").arg(kProductVersion).arg(engine_.current.cookieNumber + 1)
                 : QString(kProductVersion));
}

void CMainDlg::MeasureWithoutFont() {
    const QFontMetrics m(font());
    engine_.settings.WinSizeX = m.horizontalAdvance(QString::fromLatin1(kSampleSentence, kSampleLength)) + 10;
    engine_.settings.WinSizeY = m.lineSpacing();
}

void CMainDlg::ShowCookieText(const std::string& text) {
    // A terminal's colour codes would show as raw bytes; the window uses the skin's colours.
    QString shown = FromCookieBytes(WithoutTerminalCodes(text));
    shown.replace("\r\n", "\n");
    cookieShown_ = true;
    ShowText(shown, QString("%1 (#%2)").arg(kProductVersion).arg(engine_.current.cookieNumber + 1));
}

int CMainDlg::ShownLineCount() const {
    // A notice is one line, counted as a cookie stored with its line feed is.
    return cookieShown_ ? engine_.LineCount() : 2;
}

void CMainDlg::ShowText(const QString& shown, const QString& title) {
    text_->setPlainText(shown);
    setWindowTitle(title);
    if (buttons_[kCopy]) buttons_[kCopy]->setEnabled(cookieShown_);
    if (engine_.settings.WinSizeX < kMinWindowWidth) MeasureWithoutFont();
    Layout();
    UpdateHistoryButtons();
    update();
    PlaceSmallButtons();
    TraceState();
}

void CMainDlg::TraceState() {
    // For the end-to-end tests, which cannot see inside the window: one line per cookie.
    static const QByteArray path = qgetenv("QUIPLARK_TRACE");
    if (path.isEmpty()) return;
    if (FILE* f = std::fopen(path.constData(), "a")) {
        std::string first = engine_.DisplayText().substr(0, engine_.DisplayText().find('\r'));
        if (!cookieShown_) first = text_->toPlainText().toStdString();
        std::fprintf(f, "title=%s next=%d prev=%d lines=%d back=%u copy=%d first=%s\n",
                     windowTitle().toUtf8().constData(),
                     buttons_[kNext] && buttons_[kNext]->isEnabled() ? 1 : 0,
                     buttons_[kPrev] && buttons_[kPrev]->isEnabled() ? 1 : 0, ShownLineCount(),
                     engine_.history.backCount, cookieShown_ ? 1 : 0, first.c_str());
        std::fclose(f);
    }
}

void CMainDlg::RecordPosition() {
    // Hidden or minimized, the window is not where the user last saw it.
    RecordWindowPosition(parked_ || !isVisible() || isMinimized(), x(), y(), coordX_, coordY_);
}

void CMainDlg::Layout() {
    const auto& s = engine_.settings;
    if (s.WinPosition == kPlaceLast) {
        if (firstPlacement_) {
            firstPlacement_ = false;
        } else {
            RecordPosition();
        }
    }
    // A stored line height below the pitch at which the text control really stacks its
    // lines (a store from another font set, or measured otherwise) would cut the last line
    // off; the control's own pitch is the floor.
    const Rect area = WorkArea();
    const int lineHeight = EffectiveLineHeight(s.WinSizeY, TextLinePitch(*text_), area);
    const MainLayout m = ComputeMainLayout(s.WinSizeX, lineHeight, ShownLineCount(), area,
                                           s.WinPosition, coordX_, coordY_);
    text_->setGeometry(m.text.left, m.text.top, m.text.width, m.text.height);
    setFixedSize(m.window.width, m.window.height);
    move(m.window.left, m.window.top);
    update();
}

void CMainDlg::ArmDeselect() { timers_->ArmDeselect(); }

void CMainDlg::BreakStarts() {
    auto* balloon = new CPopupText(kBreakBalloonWidth, kBreakBalloonHeight);
    balloon->SetText(QTr(kBreakText));
    balloon->SetDisplayTime(kBreakBalloonSeconds);
    balloon->Show();  // it frees itself once it has slid down
    engine_.fetchRequest = kFetchRandom;
    // Shown without taking the focus from whatever the user works in.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    parked_ = false;
    ShowNewCookie();
}

void CMainDlg::BreakEnds() {
    RecordPosition();
    parked_ = true;
    // Hidden when a tray icon can bring it back; otherwise the task bar button has to.
    if (tray_ && QSystemTrayIcon::isSystemTrayAvailable()) hide();
    else showMinimized();
}

template <typename F>
void CMainDlg::Guarded(F&& action) {
    if (engine_.flags.busy) return;
    engine_.flags.busy = true;
    action();
    engine_.flags.busy = false;
}

void CMainDlg::OnNew() {
    timers_->CancelAutoClose();
    engine_.flags.busy = true;
    if (engine_.fetchRequest != kFetchSearchHit) engine_.fetchRequest = kFetchRandom;
    ShowNewCookie();
    ArmDeselect();
    engine_.flags.busy = false;
}

void CMainDlg::OnNext() {
    timers_->CancelAutoClose();
    Guarded([this] {
        engine_.fetchRequest = kFetchNext;
        ShowNewCookie();
        if (engine_.history.backCount < CCookieEngine::kHistorySize) ++engine_.history.backCount;
        // The raised count decides prev at once, so prev is back right after Next.
        UpdateHistoryButtons();
        TraceState();
        ArmDeselect();
    });
}

void CMainDlg::OnPrev() {
    timers_->CancelAutoClose();
    Guarded([this] {
        --engine_.history.backCount;
        engine_.fetchRequest = kFetchPrevious;
        ShowNewCookie();
        UpdateHistoryButtons();
        ArmDeselect();
    });
}

void CMainDlg::OnCopy() {
    timers_->CancelAutoClose();
    if (!cookieShown_) return;  // the window says why there is no cookie
    Guarded([this] {
        auto& s = engine_.settings;
        const std::uint8_t method = ChooseClipboardMethod(
            CopyCaller::MainWindow, s.OverwriteClipboard != 0, engine_.flags.copiedThisRun, this);
        engine_.flags.clipboardMethod = method;
        if (method == kClipCancel) return;
        // The clipboard's text stays Unicode; only the cookie's bytes are decoded.
        const QString existing = method == kClipAppend ? ClipboardText() : QString();
        const QString text =
            ComposeClipboardUnicode(CopyCaller::MainWindow, method, {engine_.DisplayText()},
                                    existing, s.CopyWithoutDelimiter != 0);
        if (PutTextOnClipboard(text)) engine_.flags.copiedThisRun = true;
        ArmDeselect();
    });
}

void CMainDlg::OnComposer() {
    timers_->CancelAutoClose();
    Guarded([this] {
        RunComposer(false);
        OnNew();
    });
}

void CMainDlg::OnFind() {
    timers_->CancelAutoClose();
    Guarded([this] {
        SearchServices search;
        search.showCookie = [this] { OnNew(); };
        search.showHit = [this] { OnShowSearchHit(); };
        search.runComposer = [this](bool firstStart) { RunComposer(firstStart); };
        search.setOnTop = [this](bool restore) { SetOnTop(restore); };
        search.owner = this;
        RunSearchCycle(engine_, *search_, search, this);
        ArmDeselect();
    });
}

void CMainDlg::OnShowSearchHit() {
    OnNew();  // keeps the show-search-hit request
    engine_.search.searchCookie = 0;
    engine_.fetchRequest = kFetchRandom;
}

void CMainDlg::SetOnTop(bool restore) {
    const bool top = restore && engine_.settings.WindowsOnTop == 1;
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == top) return;
    // Changing the flag hides the window; it is shown again as it was.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, top);
    if (visible) show();
}

void CMainDlg::OnConfig() {
    Guarded([this] {
        SetOnTop(false);
        timers_->ConfigurationOpens();
        ConfigServices config{services_.store, services_.chooseFont, [this] { ReloadSkin(); },
                              [this] { AddTrayIcon(); }, [this] { RemoveTrayIcon(); }, this};
        bool fontChanged = false;
        {
            CConfigDlg dialog(engine_, std::move(config), this);
            dialog.exec();
            fontChanged = dialog.FontChanged();
        }
        ApplyFontChange(fontChanged);
        if (services_.store) SaveSettings(engine_.settings, *services_.store);
        ApplyTaskBarMode(engine_.settings.TrayPosition);
        timers_->ConfigurationClosed();  // arms the deselect too
        SetOnTop(true);
    });
}

void CMainDlg::ApplyFontChange(bool changed) {
    auto& s = engine_.settings;
    while (changed) {
        const QFont font = FontFromStructure(s.FontStructure);
        const FontFit fit = MeasureCookieFont(font, WorkArea());
        if (fit.fits) {
            s.WinSizeX = fit.winSizeX;
            s.WinSizeY = fit.winSizeY;
            cookieFont_ = font;
            text_->setFont(font);
            Layout();
            PlaceSmallButtons();
            repaint();
            return;
        }
        engine_.seam().messages->Show(Tr(kFontTooLarge), kProductCaption, MsgButtons::Ok, MsgIcon::None, true);
        if (!services_.chooseFont) return;
        FontStructure chosen = s.FontStructure;
        if (services_.chooseFont(chosen)) s.FontStructure = chosen;
    }
}

void CMainDlg::OnSelectSkin() { LoadSkinNow({.handOverImages = true, .offerDialog = true}); }

void CMainDlg::ReloadSkin() { LoadSkinNow({.handOverImages = true}); }

void CMainDlg::OnInfo() {
    if (services_.runInfo) services_.runInfo();
    ArmDeselect();
}

bool CMainDlg::TrayCanRestore() const {
    return engine_.settings.TrayPosition == kTrayOnly && tray_ && QSystemTrayIcon::isSystemTrayAvailable();
}

void CMainDlg::TellNoTray() {
    if (noTrayTold_) return;
    noTrayTold_ = true;
    engine_.seam().messages->Show(Tr(kNoTrayText), kProductCaption, MsgButtons::Ok,
                                  MsgIcon::Information, true);
}

void CMainDlg::OnMinimize() {
    // The place the user sees now is what Exit stores while the window is away.
    RecordPosition();
    // A notification area that appeared after start-up takes the icon now.
    if (engine_.settings.TrayPosition != kTaskBarOnly) AddTrayIcon();
    const bool toTray = TrayCanRestore();
    if (engine_.settings.TrayPosition == kTrayOnly && !toTray) {
        // Tray only, but nothing to bring the window back from: it goes to the task bar.
        TellNoTray();
        SetToolWindow(false);
    }
    // Not moved off the screen: a window manager pulls such a window back into a corner.
    parked_ = true;
    if (toTray) {
        hide();
    } else {
        showMinimized();
    }
}

void CMainDlg::OnRestore() {
    ArmDeselect();
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    parked_ = false;
    raise();
    activateWindow();
}

void CMainDlg::OnAbout() {
    Guarded([this] {
        SetOnTop(false);
        CAboutDlg about(engine_, this);
        about.exec();
        SetOnTop(true);
        ArmDeselect();
    });
}

void CMainDlg::OnHelp() { OpenHelp(engine_.installFolder, *engine_.seam().messages); }

void CMainDlg::SetToolWindow(bool tool) {
    const Qt::WindowType type = tool ? Qt::Tool : Qt::Window;
    if (windowType() == type) return;
    // The window type is several bits of the flags: replaced whole, the other flags kept.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | type);
}

void CMainDlg::ApplyTaskBarMode(int mode) {
    hide();
    // A tool window has no task bar button; the tray icon is then the way back. Without a
    // notification area, tray only behaves as task bar and tray, so the window stays
    // reachable.
    SetToolWindow(mode == kTrayOnly && tray_ && QSystemTrayIcon::isSystemTrayAvailable());
    if (!parked_) {
        show();
    } else if (!TrayCanRestore()) {
        showMinimized();  // a window that Minimize put away stays away
    }
}

void CMainDlg::AddTrayIcon() {
    if (tray_ || !QSystemTrayIcon::isSystemTrayAvailable()) return;
    MakeTrayMenu();
    tray_ = new QSystemTrayIcon(trayIconImage_, this);
    tray_->setObjectName("IDI_TRAY");
    tray_->setToolTip("Quiplark");
    tray_->setContextMenu(trayMenu_.get());
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
            case QSystemTrayIcon::Trigger:
                raise();
                activateWindow();
                break;
            case QSystemTrayIcon::DoubleClick: OnRestore(); break;
            default: break;
        }
    });
    tray_->show();
}

// The menu lives as long as the window: the right mouse button opens it also where there is
// no notification area, and E&xit must not delete the menu it is fired from.
void CMainDlg::MakeTrayMenu() {
    if (trayMenu_) return;
    trayMenu_ = std::make_unique<QMenu>();
    trayMenu_->setObjectName("IDR_TRAY_MENU");
    auto add = [this](const char* caption, const char* name, auto slot) {
        QAction* a = trayMenu_->addAction(QTr(caption));
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // TRANSLATORS: the tray icon's menu; each underlined letter (after &) unique in it.
    add(TrNoop("&Quiplark..."), "ID_TRAY_ABOUT", [this] { OnAbout(); });
    add(TrNoop("&Restore"), "ID_TRAY_RESTORE", [this] { OnRestore(); });
    trayMenu_->addSeparator();
    QAction* help = add(TrNoop("&Help"), "ID_TRAY_HELP", [this] { OnHelp(); });
    QFont bold = help->font();
    bold.setBold(true);
    help->setFont(bold);
    trayMenu_->setDefaultAction(help);
    trayMenu_->addSeparator();
    add(TrNoop("Select S&kin..."), "ID_TRAY_SKIN", [this] { OnSelectSkin(); });
    add(TrNoop("&Configuration..."), "ID_TRAY_CONFIG", [this] { OnConfig(); });
    add(TrNoop("C&omposer..."), "ID_TRAY_COMPOSER", [this] { OnComposer(); });
    trayMenu_->addSeparator();
    add(TrNoop("E&xit"), "ID_TRAY_EXIT", [this] { accept(); });
}

void CMainDlg::RemoveTrayIcon() {
    if (!tray_) return;
    tray_->hide();
    delete tray_;
    tray_ = nullptr;
}

void CMainDlg::ShowTrayMenu(const QPoint& at) {
    MakeTrayMenu();
    raise();
    activateWindow();
    trayMenu_->popup(at);
}

void CMainDlg::ShowTrayMenuFromKeyboard() {
    // At the cookie text's top left corner, with its first entry active, so the arrows and
    // the mnemonics work at once.
    ShowTrayMenu(mapToGlobal(text_ ? text_->geometry().topLeft() : QPoint(0, 0)));
    if (!trayMenu_->actions().isEmpty()) trayMenu_->setActiveAction(trayMenu_->actions().first());
}

void CMainDlg::contextMenuEvent(QContextMenuEvent* event) {
    // A context menu request the desktop makes of the Menu key: the same menu.
    if (event->reason() == QContextMenuEvent::Keyboard) ShowTrayMenuFromKeyboard();
    event->accept();
}

void CMainDlg::SaveState() {
    if (saved_ || !services_.store) return;
    saved_ = true;
    RecordPosition();
    SaveWindowCoordinates(coordX_, coordY_, engine_.settings, *services_.store);
}

void CMainDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (skin_) PaintSkinFrame(p, rect(), text_ ? text_->geometry() : QRect(), *skin_);
}

void CMainDlg::mousePressEvent(QMouseEvent* event) {
    // Pressing anywhere on the background drags the window.
    if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
    QDialog::mousePressEvent(event);
}

void CMainDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) ShowTrayMenu(event->globalPosition().toPoint());
    QDialog::mouseReleaseEvent(event);
}

void CMainDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        OnHelp();
        return;
    }
    // The keyboard's way to the tray menu, which a keyboard cannot reach on the icon.
    if (event->key() == Qt::Key_Menu ||
        (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        ShowTrayMenuFromKeyboard();
        return;
    }
    QDialog::keyPressEvent(event);  // Escape ends the window
}

void CMainDlg::showEvent(QShowEvent* event) {
    if (!isMinimized()) parked_ = false;
    QDialog::showEvent(event);
}

void CMainDlg::changeEvent(QEvent* event) {
    // Minimized by the user from the desktop (the start-up's own minimize does not count).
    if (event->type() == QEvent::WindowStateChange && started_ && isMinimized()) timers_->CancelAutoClose();
    // Brought back from the task bar by the desktop.
    if (event->type() == QEvent::WindowStateChange && isVisible() && !isMinimized())
        parked_ = false;
    QDialog::changeEvent(event);
}

void CMainDlg::closeEvent(QCloseEvent* event) {
    SaveState();
    QDialog::closeEvent(event);
}

void CMainDlg::done(int result) {
    SaveState();
    RemoveTrayIcon();
    QDialog::done(result);
}

}  // namespace qp
