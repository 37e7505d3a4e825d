// SPDX-License-Identifier: MIT
// Every window in every language the program ships (and in the pseudo-translation, whose
// texts are longer than any real one): no text wider than the place it has, and no
// underlined letter twice on one page. A screenshot of each window in each language is left
// in the build folder's i18n-shots/<language>/ to be looked at.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTranslator>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

#include "core/engine/CookieEngine.h"
#include "core/platform/FileSystem.h"
#include "core/platform/Translate.h"
#include "core/search/SearchEngine.h"
#include "gui/config/ConfigDlg.h"
#include "gui/config/ExclusionWordDlg.h"
#include "gui/controls/AboutDlg.h"
#include "gui/controls/ClipboardDlg.h"
#include "gui/controls/ControlFont.h"
#include "gui/controls/HelpViewer.h"
#include "gui/controls/HoverButton.h"
#include "gui/controls/Mnemonics.h"
#include "gui/controls/Placement.h"
#include "gui/controls/PopupText.h"
#include "gui/engine/ProgressDlg.h"
#include "gui/files/ComposerDlg.h"
#include "gui/files/CookieInfoDlg.h"
#include "gui/search/SearchDlg.h"
#include "gui/search/SearchResultsDlg.h"
#include "gui/skins/SkinSelectDlg.h"
#include "gui/update/UpgradeDlg.h"
#include "tests/gui/support/MainWindowEnv.h"
#include "tests/support/TestSupport.h"

namespace qp {
namespace {

using guitest::Stage;
using guitest::StageReady;

// ---- Where a text does not fit ----

QString NameOf(const QWidget* w) {
    // Qt's own parts ("qt_tabwidget_tabbar") are named after the control they belong to.
    if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) return w->objectName();
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            return QString("%1 in %2").arg(w->metaObject()->className(), p->objectName());
    return w->metaObject()->className();
}

QString Size(const QSize& s) { return QString("%1x%2").arg(s.width()).arg(s.height()); }

// Collects the places of one window where a text is cut off, one line each:
// "<window> / <control>: "<text>" needs WxH, has WxH".
class FitCheck {
public:
    explicit FitCheck(QString window) : window_(std::move(window)) {}

    void Window(QWidget* root) {
        // A window the screen cannot hold cuts off whatever lies beyond the screen's edge.
        const QSize frame = root->frameGeometry().size();
        if (frame.width() > kSmallestScreen.width() || frame.height() > kSmallestScreen.height())
            Add(root, root->windowTitle(), frame, kSmallestScreen);
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(root)) continue;
            if (auto* l = qobject_cast<QLabel*>(w)) Label(l);
            else if (qobject_cast<CHoverButton*>(w)) continue;  // the skin's buttons: pictures
            else if (auto* b = qobject_cast<QAbstractButton*>(w)) Button(b);
            else if (auto* g = qobject_cast<QGroupBox*>(w)) Group(g);
            else if (auto* c = qobject_cast<QComboBox*>(w)) Combo(c);
            else if (auto* e = qobject_cast<QLineEdit*>(w)) LineEdit(e);
            else if (auto* t = qobject_cast<QTabBar*>(w)) Tabs(t);
            else if (auto* h = qobject_cast<QHeaderView*>(w)) Header(h);
        }
    }

    // A notice card: its lines, in the font it picks, within the card's side margins and its
    // frame.
    void Notice(CPopupText* notice, const QSize& card) {
        const int width = card.width() - 2 * CPopupText::kTextMargin;
        const QFontMetrics m(NoticeFont(notice->Text(), width));
        const QStringList lines = NoticeLines(notice->Text(), m, width);
        int widest = 0;
        for (const QString& line : lines) widest = std::max(widest, m.horizontalAdvance(line));
        const QSize need(widest, static_cast<int>(lines.size()) * m.lineSpacing());
        const QSize have(width, card.height() - 2);  // centred within the frame
        if (need.width() > have.width() || need.height() > have.height())
            Add(notice, notice->Text(), need, have);
    }

    const QStringList& Problems() const { return problems_; }

private:
    void Add(const QWidget* w, const QString& text, const QSize& need, const QSize& have) {
        problems_ << QString("%1 / %2: \"%3\" needs %4, has %5")
                         .arg(window_, NameOf(w), QString(text).replace('\n', "\\n"), Size(need),
                              Size(have));
    }

    void Label(QLabel* l) {
        if (l->text().isEmpty()) return;
        if (l->wordWrap()) {
            const int need = l->heightForWidth(l->width());
            if (need > l->height()) Add(l, l->text(), {l->width(), need}, l->size());
            return;
        }
        if (l->textFormat() == Qt::RichText ||
            (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()))) {
            const QSize need = l->minimumSizeHint();
            if (need.width() > l->width() || need.height() > l->height())
                Add(l, l->text(), need, l->size());
            return;
        }
        // Without word wrap each line of the text is as wide as the font's advance makes it
        // (a label with a buddy does not show the '&' of its underlined letter).
        QString shown = l->text();
        if (l->buddy()) shown.replace(QRegularExpression("&(.)"), "\\1");
        const QFontMetrics m = l->fontMetrics();
        const QStringList lines = shown.split('\n');
        int widest = 0;
        for (const QString& line : lines) widest = std::max(widest, m.horizontalAdvance(line));
        const int margin = 2 * l->margin() + std::max(0, l->indent());
        const QSize need(widest + margin,
                         m.height() + static_cast<int>(lines.size() - 1) * m.lineSpacing() + 2 * l->margin());
        const QSize have = l->contentsRect().size();
        if (need.width() > have.width() || need.height() > have.height()) Add(l, l->text(), need, have);
    }

    void Button(QAbstractButton* b) {
        if (b->text().isEmpty()) return;
        const QSize need = b->sizeHint();
        if (need.width() > b->width()) Add(b, b->text(), need, b->size());
    }

    void Group(QGroupBox* g) {
        if (g->title().isEmpty()) return;
        QStyleOptionGroupBox option;
        option.initFrom(g);
        option.text = g->title();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QFontMetrics m = g->fontMetrics();
        const QSize title(m.horizontalAdvance(g->title()) + m.horizontalAdvance(' '), m.height());
        const QSize need = g->style()->sizeFromContents(QStyle::CT_GroupBox, &option, title, g);
        if (need.width() > g->width()) Add(g, g->title(), need, g->size());
    }

    void Combo(QComboBox* c) {
        QStyleOptionComboBox option;
        option.initFrom(c);
        option.editable = c->isEditable();
        option.frame = c->hasFrame();
        const int have = c->style()
                             ->subControlRect(QStyle::CC_ComboBox, &option,
                                              QStyle::SC_ComboBoxEditField, c)
                             .width();
        const QFontMetrics m = c->fontMetrics();
        for (int i = 0; i < c->count(); ++i) {
            const QString item = c->itemText(i);
            const int icon = c->itemIcon(i).isNull() ? 0 : c->iconSize().width() + 4;
            const int need = m.horizontalAdvance(item) + icon;
            if (need > have) Add(c, item, {need, c->height()}, {have, c->height()});
        }
    }

    // The placeholder of an empty edit; the text of one the user cannot edit (what the
    // program writes there).
    void LineEdit(QLineEdit* e) {
        const QString shown = e->text().isEmpty() ? e->placeholderText()
                              : e->isReadOnly()   ? e->text()
                                                  : QString();
        if (shown.isEmpty()) return;
        QStyleOptionFrame option;
        option.initFrom(e);
        option.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
        const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e);
        const QMargins margins = e->textMargins();
        const int have = contents.width() - margins.left() - margins.right() - 4;  // 2 a side
        const int need = e->fontMetrics().horizontalAdvance(shown);
        if (need > have) Add(e, shown, {need, e->height()}, {have, e->height()});
    }

    void Header(QHeaderView* h) {
        // A list's column titles, each within its column.
        if (!h->model()) return;
        const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        for (int i = 0; i < h->count(); ++i) {
            if (h->isSectionHidden(i)) continue;
            const QString title = h->model()->headerData(i, h->orientation()).toString();
            if (title.isEmpty()) continue;
            const int need = h->fontMetrics().horizontalAdvance(title) + margin;
            const int have = h->sectionSize(i);
            if (need > have) Add(h, title, {need, h->height()}, {have, h->height()});
        }
    }

    void Tabs(QTabBar* t) {
        // The tabs' own sizes side by side; a bar narrower than that squeezes or elides them.
        const QSize need = t->sizeHint();
        if (need.width() > t->width()) {
            QStringList captions;
            for (int i = 0; i < t->count(); ++i) captions << t->tabText(i);
            Add(t, captions.join('|'), need, t->size());
        }
    }

    QString window_;
    QStringList problems_;
};

// ---- Underlined letters ----

// The letters `scope` shows underlined more than once (case-blind), each with the captions
// that show it: "'a' in "&Add" "&About"".
QStringList SharedLetters(const QString& scope, const QStringList& captions) {
    QStringList shared;
    QMap<QChar, QStringList> owners;
    for (const QString& caption : captions)
        for (const QChar c : UnderlinedLetters(caption)) owners[c.toLower()] << caption;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it.value().size() > 1)
            shared << QString("%1: '%2' in \"%3\"").arg(scope, it.key(), it.value().join("\" \""));
    return shared;
}

// The captions with underlined letters that `root` shows, as UnderlinedLettersUnder reads
// them: buttons, and labels that hand their letter on to a buddy. `skip` and what is under
// it are left out.
QStringList CaptionsUnder(const QWidget* root, const QWidget* skip = nullptr) {
    QStringList captions;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || (skip && (w == skip || skip->isAncestorOf(w)))) continue;
        QString text;
        if (const auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
        else if (const auto* l = qobject_cast<const QLabel*>(w); l && l->buddy()) text = l->text();
        if (!UnderlinedLetters(text).isEmpty()) captions << text;
    }
    return captions;
}

QStringList CaptionsOf(const QList<QAction*>& actions) {
    QStringList captions;
    for (const QAction* a : actions)
        if (a->isVisible() && !a->isSeparator()) captions << a->text();
    return captions;
}

// ---- The languages ----

// Whether the catalogue at `mo` holds any translation (a catalogue made from an untranslated
// .po file holds its header alone).
bool HasTranslations(const QString& mo) {
    QFile file(mo);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(12);
    if (head.size() < 12) return false;
    const auto word = [&](int at) {
        std::uint32_t v = 0;
        std::memcpy(&v, head.constData() + at, 4);
        return v;
    };
    std::uint32_t count = word(8);
    if (word(0) == 0xde120495u) count = __builtin_bswap32(count);  // written the other way round
    return count > 1;
}

// Switches the program's texts and Qt's own to `language` with its catalogues in `folder`,
// as the program does at its start; the English texts while it lives after that.
class Language {
public:
    Language(const QString& language, const QString& folder) {
        ::setenv("LANG", "C.UTF-8", 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        ::setenv("LANGUAGE", language.toUtf8().constData(), 1);
        i18n::InitTranslations(folder.toStdString());
        const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (qt_.load("qt_" + language, qtFolder) || qt_.load("qtbase_" + language, qtFolder))
            QCoreApplication::installTranslator(&qt_);
    }
    ~Language() {
        QCoreApplication::removeTranslator(&qt_);
        ::setenv("LANGUAGE", "en", 1);
        i18n::InitTranslations(Stage() + "/locale");
    }
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;

private:
    QTranslator qt_;
};

// ---- The windows ----

// What a window is looked at as: the window, and its pages for the underlined letters (each
// letter unique on each page, and among what the window shows besides its pages).
struct Look {
    using Pages = std::vector<std::pair<QString, QWidget*>>;
    Look(QString n, QWidget* w, Pages p = {}, QList<QAction*> m = {})
        : name(std::move(n)), window(w), pages(std::move(p)), menu(std::move(m)) {}

    QString name;
    QWidget* window;
    Pages pages;            // none: the window is one page
    QList<QAction*> menu;   // a menu's entries, a page of their own
    // Whether the underlined letters are the program's: Qt's own dialogs come with theirs
    // in Qt's translations.
    bool ownLetters = true;
};

const char kVersionFile[] =
    "1 2 7 0\n"
    "Quiplark 2.70\n"
    "Quiplark 2.70 is here: a faster search, two new skins and a hundred new cookies.\r\n"
    "Download Quiplark 2.70\n"
    "http://www.nookware.example/quiplark/download.html\n"
    "What is new in 2.70\n"
    "https://www.nookware.example/quiplark/news.html\n";

void Show(QWidget* w) {
    w->show();
    if (!QTest::qWaitForWindowExposed(w)) qWarning("%s not exposed", qPrintable(w->objectName()));
    QApplication::processEvents();
}

// The notices that are up now, or on their way up.
std::vector<CPopupText*> Notices() {
    std::vector<CPopupText*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* n = qobject_cast<CPopupText*>(w)) found.push_back(n);
    return found;
}

// Each line on its own (a failure message is cut after a kilobyte), then the verdict.
void Report(const QStringList& lines, const QString& language, const char* what) {
    for (const QString& line : lines) qInfo().noquote() << language + ": " + line;
    QVERIFY2(lines.isEmpty(), qPrintable(QString("%1 %2 in %3, listed above")
                                             .arg(lines.size()).arg(what, language)));
}

void CloseNotices() {
    for (CPopupText* n : Notices()) delete n;
}

// An engine on a scripted seam over an install folder of its own with two small cookie
// files, the first of them current.
struct Install {
    Install() : engine(scripted.seam()) {
        engine.installFolder = dir.path();
        files = {File("Wisdom.dat", 30, "needle"), File("Stories.dat", 12, "needle")};
        engine.SetFileTable(files);
        engine.current.currentPath = files[0];
        engine.current.cookieNumber = 4;
    }
    std::string File(const std::string& name, int count, const std::string& word) {
        std::vector<std::string> cookies;
        for (int i = 1; i <= count; ++i)
            cookies.push_back("Cookie " + std::to_string(i) + (i % 3 ? " of hay" : " with a " + word) +
                              ".\n");
        dir.write(name + ".dev", test::DevText(cookies));
        const std::string dat = dir.file(name);
        if (engine.CompileDevFile(dir.file(name + ".dev"), dat).status !=
            CCookieEngine::CompileStatus::Ok)
            qWarning("could not compile %s", name.c_str());
        fs::Remove(dir.file(name + ".dev"));
        return dat;
    }
    void ListFiles() {
        std::string ini;
        for (const auto& p : files) ini += p + " =1\r\n";
        dir.write("Cookies.ini", ini);
    }

    test::TempDir dir;
    test::ScriptedSeam scripted;
    CCookieEngine engine;
    std::vector<std::string> files;
};

// Builds every window of the program in the current language, one after the other, shows
// it and hands it to `look` while it is up (the configuration dialog once per page).
void ForEachWindow(const std::function<void(const Look&)>& look) {
    {
        Install in;
        CConfigDlg dlg(in.engine, ConfigServices{});
        Show(&dlg);
        for (int i = 0; i < CConfigDlg::kPageCount; ++i) {
            dlg.Sheet()->setCurrentIndex(i);
            QApplication::processEvents();
            QWidget* page = dlg.PageWidget(static_cast<CConfigDlg::Page>(i));
            const QString name = page ? page->objectName() : QString("page %1").arg(i);
            look({"config-" + name, &dlg, {{name, page}}, {}});
        }
    }
    for (const std::string word : {"", "politics"}) {
        CExclusionWordDlg dlg(word);
        Show(&dlg);
        look({word.empty() ? "exclusion-word" : "exclusion-word-filled", &dlg, {}, {}});
    }
    {
        Install in;
        SearchSession session(in.engine);
        CSearchDlg dlg(in.engine, session, {});
        Show(&dlg);
        look({"search", &dlg, {}, {}});
    }
    {
        Install in;
        in.engine.search.searchCycle = true;
        CSearchEngine search(in.engine);
        search.SetQueryText("needle");
        search.FindAll();
        SearchServices services;
        services.showHit = [&] {
            in.engine.search.searchCookie = 0;
            in.engine.fetchRequest = kFetchRandom;
        };
        CSearchResultsDlg dlg(in.engine, search, services);
        Show(&dlg);
        look({"search-results", &dlg, {}, {}});
    }
    for (const auto mode : {CComposerDlg::Mode::Normal, CComposerDlg::Mode::FirstStart}) {
        Install in;
        // A first start has no list yet: the Composer writes one and greets the user.
        if (mode == CComposerDlg::Mode::Normal) in.ListFiles();
        CComposerDlg dlg(in.engine, mode);
        Show(&dlg);
        QList<QAction*> menu;
        if (auto* list = dlg.findChild<QWidget*>("IDC_FILE_LIST")) menu = list->actions();
        const QString name = mode == CComposerDlg::Mode::Normal ? "composer" : "composer-first-start";
        look({name, &dlg, {}, menu});
        CloseNotices();
    }
    {
        Install in;
        CCookieInfoDlg dlg(in.engine);
        Show(&dlg);
        look({"cookie-info", &dlg, {}, {}});
    }
    {
        Install in;
        CAboutDlg dlg(in.engine);
        Show(&dlg);
        look({"about", &dlg, {}, {}});
        CloseNotices();
    }
    {
        // The first start's font chooser: Qt's own, with the program's welcome above its
        // buttons. It runs modally; the look is taken while it is up, then it is closed.
        FontStructure font = guitest::CookieFont(-13);
        guitest::ModalAnswer answer("", [&](QWidget* modal) {
            QApplication::processEvents();
            Look chooser("font-first-start", modal);
            chooser.ownLetters = false;
            look(chooser);
        });
        ChooseCookieFont(font, nullptr, kFirstFontReason);
    }
    {
        CClipboardMethodDlg dlg;
        Show(&dlg);
        look({"clipboard-method", &dlg, {}, {}});
    }
    {
        CClipboardMultiDlg dlg;
        Show(&dlg);
        look({"clipboard-multi", &dlg, {}, {}});
    }
    {
        test::ScriptedMessages messages;
        CSkinSelectDlg dlg(Stage(), messages);
        Show(&dlg);
        look({"skin-select", &dlg, {}, {}});
    }
    {
        CUpgradeDlg dlg(nullptr, kVersionFile);
        Show(&dlg);
        look({"upgrade", &dlg, {}, {}});
    }
    {
        QWidget owner;
        owner.resize(400, 300);
        Show(&owner);
        CProgressDlg dlg(&owner);
        dlg.Open(Tr("Checking cookie file for checksum errors..."));
        dlg.SetRange(0, 1000);
        dlg.SetPos(420);
        QTest::qWait(CProgressDlg::kPumpIntervalMs * 2);
        QApplication::processEvents();
        look({"progress", &dlg, {}, {}});
        dlg.Close();
    }
    {
        CHelpViewer viewer(QUrl::fromLocalFile(QString::fromStdString(Stage() + "/help/index.html")));
        viewer.resize(700, 500);
        Show(&viewer);
        look({"help", &viewer, {}, {}});
    }
    {
        // The main window is the skin's, of a fixed size; its underlined letters and those of
        // its tray menu count all the same.
        guitest::MainEnv env;
        env.StoreSettings();
        std::unique_ptr<CMainDlg> main = env.Start();
        if (main) {
            main->ShowTrayMenu(QPoint(10, 10));
            QApplication::processEvents();
            QList<QAction*> menu = main->TrayMenu() ? main->TrayMenu()->actions() : QList<QAction*>{};
            if (main->TrayMenu()) main->TrayMenu()->hide();
            look({"main", main.get(), {}, menu});
        }
        CloseNotices();
    }
}

QString ShotsFolder(const QString& language) {
    const QString folder = QDir(QString::fromStdString(Stage())).absoluteFilePath("../i18n-shots/" + language);
    QDir().mkpath(folder);
    return folder;
}

}  // namespace

class WindowsInEveryLanguageTest : public QObject {
    Q_OBJECT

    QTemporaryDir pseudo_;  // the pseudo-translation's catalogue, made from the sources

    // English, the pseudo-translation, and every language the program ships.
    static void Languages() {
        QTest::addColumn<QString>("language");
        for (const char* language : {"en", "xx", "de", "fr", "es", "ru"}) QTest::newRow(language) << language;
    }

    // The folder of `language`'s catalogue; skips the test row while it has no translations.
    QString CatalogueFolder(const QString& language) {
        if (language == "en") return QString::fromStdString(Stage() + "/locale");
        const QString folder = language == "xx" ? pseudo_.path() + "/stage/locale"
                                                : QString::fromStdString(Stage() + "/locale");
        return HasTranslations(folder + "/" + language + "/LC_MESSAGES/quiplark.mo") ? folder : QString();
    }

private slots:
    // The check itself, on controls made too small for their texts and on controls that
    // have room: it names each cut control and no other.
    void fitCheckNamesEachCutControl_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("roomy");
        for (const char* kind : {"label", "two-line label", "wrapped label", "button", "check box",
                                 "radio button", "group box", "combo box", "placeholder", "read-only edit", "tabs",
                                 "list column", "window"})
            for (const bool roomy : {false, true})
                QTest::newRow(qPrintable(QString("%1, %2").arg(kind, roomy ? "room" : "cut")))
                    << QString(kind) << roomy;
    }
    void fitCheckNamesEachCutControl() {
        QFETCH(QString, kind);
        QFETCH(bool, roomy);
        const QString text = "Ausführliche Beschreibung";
        QDialog dlg;
        auto* layout = new QVBoxLayout(&dlg);
        QWidget* control = nullptr;
        if (kind == "label" || kind == "two-line label") {
            control = new QLabel(kind == "label" ? text : "Kurz\n" + text);
        } else if (kind == "wrapped label") {
            auto* l = new QLabel(text + " " + text + " " + text);
            l->setWordWrap(true);
            control = l;
        } else if (kind == "button") {
            control = new QPushButton("&" + text);
        } else if (kind == "check box") {
            control = new QCheckBox(text);
        } else if (kind == "radio button") {
            control = new QRadioButton(text);
        } else if (kind == "group box") {
            auto* g = new QGroupBox(text);
            new QVBoxLayout(g);
            control = g;
        } else if (kind == "combo box") {
            auto* c = new QComboBox;
            c->addItems({"Kurz", text});
            control = c;
        } else if (kind == "placeholder") {
            auto* e = new QLineEdit;
            e->setPlaceholderText(text);
            control = e;
        } else if (kind == "list column") {
            auto* list = new QTreeWidget;
            list->setHeaderLabels({"Kurz", text});
            list->header()->setStretchLastSection(false);
            list->header()->resizeSection(1, roomy ? 2 * list->fontMetrics().horizontalAdvance(text) : 30);
            control = list;
        } else if (kind == "window") {
            // Larger than the smallest screen when cut.
            control = new QLabel("Kurz");
            dlg.setFixedSize(roomy ? QSize(400, 300) : kSmallestScreen + QSize(10, 0));
        } else if (kind == "read-only edit") {
            auto* e = new QLineEdit(text);
            e->setReadOnly(true);
            control = e;
        } else if (kind == "tabs") {
            auto* t = new QTabWidget;
            t->setUsesScrollButtons(false);
            for (int i = 0; i < 2; ++i) t->addTab(new QWidget, text);
            control = t;
        }
        QVERIFY(control);
        (kind == "window" ? static_cast<QWidget*>(&dlg) : control)->setObjectName("probe");
        layout->addWidget(control);
        // Room: twice the text's width; cut: a third of it. The height stays what the
        // control wants, except for the wrapped label, which is kept to one line when cut.
        const int textWidth = control->fontMetrics().horizontalAdvance(text);
        const int width = kind == "tabs" ? (roomy ? 3 * textWidth + 100 : textWidth)
                                         : (roomy ? 2 * textWidth + 120 : textWidth / 3);
        if (kind == "wrapped label") {
            control->setFixedSize(width, roomy ? control->heightForWidth(width)
                                               : control->fontMetrics().height());
        } else if (kind != "window" && kind != "list column") {
            control->setFixedWidth(width);
            if (!roomy && kind != "tabs")
                control->setFixedHeight(control->sizeHint().height() +
                                        4 * control->fontMetrics().lineSpacing());
        }
        Show(&dlg);
        FitCheck check("probe-window");
        check.Window(&dlg);
        const QStringList problems = check.Problems();
        if (roomy) {
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        } else {
            QVERIFY2(problems.size() == 1, qPrintable(problems.join('\n')));
            const QString where = kind == "tabs"          ? "QTabBar in probe"
                                  : kind == "list column" ? "QHeaderView in probe"
                                                          : "probe";
            QVERIFY2(problems[0].startsWith("probe-window / " + where + ":"),
                     qPrintable(problems[0]));
            if (kind != "window")
                QVERIFY2(problems[0].contains(kind == "placeholder" || kind == "combo box" || kind == "read-only edit"
                                                  ? text
                                                  : text.left(6)),
                         qPrintable(problems[0]));
        }
    }

    // Letters compared case-blind; "&&" shows an ampersand, not an underlined letter; the
    // captions that share a letter are named with it.
    void sharedLettersAreNamed_data() {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("shared");
        QTest::newRow("all different") << QStringList{"&Add", "&Remove", "&Close"} << QStringList{};
        QTest::newRow("same letter") << QStringList{"&Add Word", "&About"}
                                     << QStringList{"page: 'a' in \"&Add Word\" \"&About\""};
        QTest::newRow("case-blind") << QStringList{"Fi&nd words:", "&Next"}
                                    << QStringList{"page: 'n' in \"Fi&nd words:\" \"&Next\""};
        QTest::newRow("ampersand shown") << QStringList{"Salt && &Pepper", "&Add"} << QStringList{};
        QTest::newRow("Cyrillic") << QStringList{"&Добавить", "&Дальше", "&Закрыть"}
                                  << QStringList{"page: 'д' in \"&Добавить\" \"&Дальше\""};
        QTest::newRow("second letter of a caption")
            << QStringList{"&Auto c&offee break", "&Overwrite"}
            << QStringList{"page: 'o' in \"&Auto c&offee break\" \"&Overwrite\""};
    }
    void sharedLettersAreNamed() {
        QFETCH(QStringList, captions);
        QFETCH(QStringList, shared);
        QCOMPARE(SharedLetters("page", captions), shared);
    }

    void initTestCase() {
        if (!StageReady()) QSKIP("QUIPLARK_STAGE does not hold a staged install folder");
        MakeControlFont();
        // The pseudo-translation of the texts as the sources mark them now.
        QProcess make;
        make.setProcessChannelMode(QProcess::MergedChannels);
        make.start(qEnvironmentVariable("QUIPLARK_SOURCE_DIR") + "/tests/i18n/pseudo.sh", {pseudo_.path()});
        QVERIFY2(make.waitForFinished(60000) && make.exitCode() == 0, make.readAll().constData());
    }

    // Every label, button, check box, radio button, group box title, list entry and
    // placeholder shows its whole text, in a window the screen can hold.
    void textsFitTheirPlaces_data() { Languages(); }
    void textsFitTheirPlaces() {
        QFETCH(QString, language);
        const QString folder = CatalogueFolder(language);
        if (folder.isEmpty()) QSKIP(qPrintable("no translations in " + language + " yet"));
        const Language switched(language, folder);
        const QString shots = ShotsFolder(language);
        QStringList problems;
        int windows = 0;
        ForEachWindow([&](const Look& look) {
            ++windows;
            FitCheck check(look.name);
            check.Window(look.window);
            for (CPopupText* notice : Notices()) {
                const QString name = look.name + "-notice";
                FitCheck card(name);
                card.Notice(notice, notice->CardSize());
                problems << card.Problems();
                // The card as it stands once it has risen.
                CPopupText risen(notice->CardSize().width(), notice->CardSize().height());
                risen.SetText(notice->Text());
                risen.resize(risen.CardSize());
                risen.grab().save(shots + "/" + name + ".png");
            }
            problems << check.Problems();
            look.window->grab().save(shots + "/" + look.name + ".png");
        });
        QVERIFY(windows > 15);
        Report(problems, language, "texts do not fit");
    }

    // On every page of every window each underlined letter belongs to one control.
    void underlinedLettersAreUniqueOnEachPage_data() { Languages(); }
    void underlinedLettersAreUniqueOnEachPage() {
        QFETCH(QString, language);
        const QString folder = CatalogueFolder(language);
        if (folder.isEmpty()) QSKIP(qPrintable("no translations in " + language + " yet"));
        const Language switched(language, folder);
        QStringList shared;
        ForEachWindow([&](const Look& look) {
            if (!look.ownLetters) return;
            if (look.pages.empty()) {
                shared << SharedLetters(look.name, CaptionsUnder(look.window));
            } else {
                for (const auto& [name, page] : look.pages) {
                    if (!page) continue;
                    // A page's letters go first; the window's own buttons give theirs up.
                    shared << SharedLetters(look.name, CaptionsUnder(page));
                    shared << SharedLetters(look.name + " (its own buttons)",
                                            CaptionsUnder(look.window, page->parentWidget()));
                }
            }
            if (!look.menu.isEmpty()) shared << SharedLetters(look.name + " menu", CaptionsOf(look.menu));
        });
        shared.removeDuplicates();
        Report(shared, language, "underlined letters are shared");
    }
};

}  // namespace qp

QTEST_MAIN(qp::WindowsInEveryLanguageTest)
#include "WindowsInEveryLanguageTest.moc"
