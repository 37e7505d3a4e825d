// SPDX-License-Identifier: MIT
#include "gui/platform/QtSeam.h"

#include <cstdlib>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <QTimerEvent>

#include "core/platform/UnicodeText.h"
#include "gui/platform/Translate.h"

namespace qp {

// The core's reading of cookie bytes (core/platform/UnicodeText.h), which the search and the
// signatures share: the window shows what they compare and write.
QString FromCookieBytes(const std::string& bytes) {
    return QString::fromStdString(text::ToUtf8(bytes));
}

std::string ToCookieBytes(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (QChar q : text) {
        const char16_t u = q.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += static_cast<char>(u);
            continue;
        }
        char mapped = '?';
        for (int b = 0x80; b < 0xA0; ++b)
            if (text::FromWindows1252(static_cast<unsigned char>(b)) == u) mapped = static_cast<char>(b);
        out += mapped;
    }
    return out;
}

MsgResult QtMessageBox::Show(const std::string& text, const std::string& caption, MsgButtons buttons,
                             MsgIcon icon, bool systemModal) {
    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setWindowTitle(FromCookieBytes(caption));
    QString body = FromCookieBytes(text);
    body.replace("\r\n", "\n");
    box.setText(body);
    switch (icon) {
        case MsgIcon::Stop: box.setIcon(QMessageBox::Critical); break;
        case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
        case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MsgIcon::None: break;
    }
    switch (buttons) {
        case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    }
    box.setWindowModality(Qt::ApplicationModal);
    if (systemModal) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    switch (box.exec()) {
        case QMessageBox::Yes: return MsgResult::Yes;
        case QMessageBox::No: return MsgResult::No;
        case QMessageBox::Cancel: return MsgResult::Cancel;
        default: return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
    }
}

namespace {

// The names of the file types the program's filters carry, for the catalogue: a filter is
// written as one "Name|*.ext|...||" text, and each name in it is translated on its own.
[[maybe_unused]] constexpr const char* kFilterNames[] = {
    // TRANSLATORS: a file type in a file dialog; keep the patterns in parentheses as they are.
    TrNoop("Quiplark Dev File (*.dev)"),
    // TRANSLATORS: a file type in a file dialog; keep the patterns in parentheses as they are.
    TrNoop("Quiplark Dat File (*.dat)"),
    // TRANSLATORS: a file type in a file dialog; keep the patterns in parentheses as they are.
    TrNoop("All Files(*.*)"),
    // TRANSLATORS: a file type in a file dialog; keep the patterns in parentheses as they are.
    TrNoop("All signature files (*.*)"),
};

}  // namespace

QString QtFilterFromPipes(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        if (patterns == "*.*") patterns = "*";
        QString name = QTr(parts[i].toUtf8().constData());
        // "Quiplark Dev File (*.dev)" already names its patterns; Qt reads them from there.
        if (!name.contains('(')) name += " (" + patterns + ")";
        else if (patterns == "*") name = name.left(name.indexOf('(')).trimmed() + " (*)";
        out << name;
    }
    return out.join(";;");
}

namespace {

std::optional<std::string> RunFileDialog(QWidget* parent, bool save, const std::string& defaultExt,
                                          const std::string& filter) {
    QFileDialog dialog(parent ? parent : QApplication::activeWindow());
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QtFilterFromPipes(filter));
    dialog.setDefaultSuffix(QString::fromStdString(defaultExt));
    dialog.setObjectName(save ? "IDD_SAVE_FILE" : "IDD_OPEN_FILE");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

}  // namespace

std::optional<std::string> QtFileDialogs::OpenFile(const std::string& defaultExt, const std::string& filter) {
    return RunFileDialog(parent, false, defaultExt, filter);
}

std::optional<std::string> QtFileDialogs::SaveFile(const std::string& defaultExt, const std::string& filter) {
    return RunFileDialog(parent, true, defaultExt, filter);
}

bool QtTimers::Start(int id, unsigned periodMs, std::function<void()> action) {
    Entry& e = timers_[id];
    e.action = std::move(action);
    e.timer.start(static_cast<int>(periodMs), this);
    if (e.timer.isActive()) return true;
    timers_.erase(id);
    return false;
}

void QtTimers::Stop(int id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second.timer.stop();
    timers_.erase(it);
}

bool QtTimers::Running(int id) const {
    auto it = timers_.find(id);
    return it != timers_.end() && it->second.timer.isActive();
}

void QtTimers::timerEvent(QTimerEvent* event) {
    for (auto& [id, e] : timers_) {
        if (e.timer.timerId() != event->timerId()) continue;
        // A copy: the action may stop or restart its own timer.
        const std::function<void()> action = e.action;
        if (action) action();
        return;
    }
    QObject::timerEvent(event);
}

void QtProcess::Exit(int status) {
    if (beforeExit) beforeExit();
    std::fflush(nullptr);
    std::exit(status);
}

}  // namespace qp
