// SPDX-License-Identifier: MIT
#include "gui/platform/QtSeam.h"

#include <cstdlib>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <QTimerEvent>

namespace qp {

namespace {

// Windows-1252 bytes 0x80..0x9F; the rest of the upper half equals Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// True when `bytes` is valid UTF-8 and holds at least one multi-byte sequence.
bool IsMultiByteUtf8(const std::string& bytes) {
    bool multi = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || (extra == 1 && c < 0xC2)) return false;
        if (i + static_cast<std::size_t>(extra) >= bytes.size() + (extra ? 0 : 1)) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80) return false;
        multi = multi || extra > 0;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return multi;
}

}  // namespace

QString FromCookieBytes(const std::string& bytes) {
    if (IsMultiByteUtf8(bytes)) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        out += (c >= 0x80 && c < 0xA0) ? QChar(kCp1252High[c - 0x80]) : QChar(c);
    }
    return out;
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
        for (int i = 0; i < 32; ++i)
            if (kCp1252High[i] == u) mapped = static_cast<char>(0x80 + i);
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

QString QtFilterFromPipes(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        if (patterns == "*.*") patterns = "*";
        QString name = parts[i];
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
