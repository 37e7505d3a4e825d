// SPDX-License-Identifier: MIT
#include "core/platform/ConsoleSeam.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <unistd.h>

#include "core/platform/TempRegistry.h"
#include "core/platform/Translate.h"

namespace qp {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int) { g_interrupted = 1; }

const char* IconWord(MsgIcon icon) {
    switch (icon) {
        // TRANSLATORS: put before an error message on the terminal; keep the space after it.
        case MsgIcon::Stop: return Tr("error: ");
        // TRANSLATORS: put before a warning on the terminal; keep the space after it.
        case MsgIcon::Exclamation: return Tr("warning: ");
        default: return "";
    }
}

}  // namespace

std::string ToUnixLines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

MsgResult ConsoleMessages::Show(const std::string& text, const std::string&, MsgButtons buttons,
                                MsgIcon icon, bool) {
    const bool question = buttons != MsgButtons::Ok;
    if (!question && quiet && icon == MsgIcon::Information) return MsgResult::Ok;
    std::fprintf(stderr, "%s%s\n", IconWord(icon), ToUnixLines(text).c_str());
    if (!question) return MsgResult::Ok;
    const MsgResult yes = buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
    const MsgResult no = buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Cancel;
    // The answers stay English: they are what the user types, and their first letters are what
    // the answer is compared with below.
    const char* yesWord = buttons == MsgButtons::YesNo ? "yes" : "ok";
    const char* noWord = buttons == MsgButtons::YesNo ? "no" : "cancel";
    AnswerPolicy policy = policy_;
    if (policy == AnswerPolicy::Ask && !::isatty(STDIN_FILENO)) policy = AnswerPolicy::No;
    switch (policy) {
        case AnswerPolicy::Yes:
            // TRANSLATORS: %s is the answer given, "yes" or "ok", which stays English (it is
            // what the user types at the prompt); --yes is an option's name.
            std::fprintf(stderr, TrF("[answered %s: --yes]\n"), yesWord);
            return yes;
        case AnswerPolicy::No:
            // TRANSLATORS: %s is the answer given, "no" or "cancel", which stays English (it is
            // what the user types at the prompt); --no is an option's name.
            std::fprintf(stderr, TrF("[answered %s: --no, or no terminal to ask]\n"), noWord);
            return no;
        case AnswerPolicy::Ask: break;
    }
    for (;;) {
        std::fprintf(stderr, "[%s/%s] ", yesWord, noWord);
        std::string answer;
        if (!std::getline(std::cin, answer)) return no;
        if (!answer.empty() && (answer[0] == 'y' || answer[0] == 'Y' || answer[0] == 'o' || answer[0] == 'O'))
            return yes;
        if (!answer.empty() && (answer[0] == 'n' || answer[0] == 'N' || answer[0] == 'c' || answer[0] == 'C'))
            return no;
    }
}

void ConsoleProgress::Open(const std::string& title) {
    title_ = title;
    shown_ = -1;
    g_interrupted = 0;
    terminal_ = ::isatty(STDERR_FILENO);
    if (open_) return;
    open_ = true;
    // Ctrl-C presses Stop while the progress is open; the action before (for instance the
    // temporary-file cleanup) comes back at Close.
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    hadInterruptAction_ = ::sigaction(SIGINT, &sa, &savedInterrupt_) == 0;
}

void ConsoleProgress::SetPos(int pos) {
    if (!terminal_ || hi_ <= lo_) return;
    int pct = (pos - lo_) * 100 / (hi_ - lo_);
    if (pct != 100) pct %= 100;
    if (pct == shown_) return;
    shown_ = pct;
    std::fprintf(stderr, "\r%s %3d %%", title_.c_str(), pct);
    std::fflush(stderr);
}

bool ConsoleProgress::Stopped() const { return g_interrupted != 0; }

void ConsoleProgress::Close() {
    if (!open_) return;
    open_ = false;
    if (hadInterruptAction_)
        ::sigaction(SIGINT, &savedInterrupt_, nullptr);
    else
        std::signal(SIGINT, SIG_DFL);
    if (terminal_ && shown_ >= 0) std::fprintf(stderr, "\r\033[K");
}

std::optional<std::string> PresetFileDialogs::OpenFile(const std::string&, const std::string&) {
    if (opens.empty()) return std::nullopt;
    std::string p = opens.front();
    opens.pop_front();
    return p;
}

std::optional<std::string> PresetFileDialogs::SaveFile(const std::string&, const std::string&) {
    if (saves.empty()) return std::nullopt;
    std::string p = saves.front();
    saves.pop_front();
    return p;
}

void PlainProcess::Exit(int status) {
    fs::RemoveLiveTemporaries();  // std::exit runs no destructors of the callers
    std::fflush(nullptr);
    std::exit(status);
}

}  // namespace qp
