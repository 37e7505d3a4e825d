// SPDX-License-Identifier: MIT
#pragma once

#include <csignal>
#include <ctime>
#include <deque>
#include <optional>
#include <string>

#include "core/platform/Seam.h"

// The seam for the command line: messages on standard error, questions answered by a
// policy (--yes / --no) or at the terminal, progress on standard error when it is a terminal.

namespace qp {

enum class AnswerPolicy { Ask, Yes, No };

class ConsoleMessages : public IMessageBox {
public:
    explicit ConsoleMessages(AnswerPolicy policy) : policy_(policy) {}
    MsgResult Show(const std::string& text, const std::string& caption, MsgButtons buttons,
                   MsgIcon icon, bool systemModal) override;
    bool quiet = false;  // leave out information messages

private:
    AnswerPolicy policy_;
};

// Ctrl-C while a progress is open presses its Stop button.
class ConsoleProgress : public IProgress {
public:
    void Open(const std::string& title) override;
    void SetTitle(const std::string& title) override { title_ = title; }
    void SetRange(int lower, int upper) override { lo_ = lower, hi_ = upper; }
    void SetStep(int) override {}
    void StepIt() override {}
    void SetPos(int pos) override;
    bool Stopped() const override;
    void Close() override;

private:
    std::string title_;
    int lo_ = 0, hi_ = 100, shown_ = -1;
    bool open_ = false, terminal_ = false;
    struct sigaction savedInterrupt_ {};
    bool hadInterruptAction_ = false;
};

// Hands out the file names given on the command line, in order.
class PresetFileDialogs : public IFileDialogs {
public:
    std::optional<std::string> OpenFile(const std::string&, const std::string&) override;
    std::optional<std::string> SaveFile(const std::string&, const std::string&) override;
    std::deque<std::string> opens, saves;
};

class PlainProcess : public IProcess {
public:
    [[noreturn]] void Exit(int status) override;
};

class SystemClock : public IClock {
public:
    std::time_t Now() const override { return std::time(nullptr); }
};

// Converts the CR LF line ends of program texts for a terminal.
std::string ToUnixLines(const std::string& text);

}  // namespace qp
