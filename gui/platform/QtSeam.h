// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <map>

#include <QBasicTimer>
#include <QObject>
#include <QWidget>

#include "core/platform/Seam.h"

// The seam on Qt: real message boxes and file dialogs, and an exit that first runs the
// program's clean-up (removing the tray icon).

namespace qp {

class QtMessageBox : public IMessageBox {
public:
    MsgResult Show(const std::string& text, const std::string& caption, MsgButtons buttons,
                   MsgIcon icon, bool systemModal) override;
    // The window boxes are centred over (none: the active window).
    QWidget* parent = nullptr;
};

// Turns a "Name|*.ext|Other|*.*||" filter into Qt's "Name (*.ext);;Other (*)".
QString QtFilterFromPipes(const std::string& filter);

class QtFileDialogs : public IFileDialogs {
public:
    std::optional<std::string> OpenFile(const std::string& defaultExt, const std::string& filter) override;
    std::optional<std::string> SaveFile(const std::string& defaultExt, const std::string& filter) override;
    QWidget* parent = nullptr;
};

class QtProcess : public IProcess {
public:
    [[noreturn]] void Exit(int status) override;
    std::function<void()> beforeExit;  // e.g. remove the tray icon
};

class QtClock : public IClock {
public:
    std::time_t Now() const override { return std::time(nullptr); }
};

// Window timers on Qt's timer events.
class QtTimers : public QObject, public ITimers {
public:
    explicit QtTimers(QObject* parent = nullptr) : QObject(parent) {}
    bool Start(int id, unsigned periodMs, std::function<void()> action) override;
    void Stop(int id) override;
    bool Running(int id) const override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Entry {
        QBasicTimer timer;
        std::function<void()> action;
    };
    std::map<int, Entry> timers_;
};

// Text of cookie files and settings is Windows-1252, or UTF-8 when it holds valid multi-byte
// UTF-8 sequences.
QString FromCookieBytes(const std::string& bytes);
std::string ToCookieBytes(const QString& text);

}  // namespace qp
