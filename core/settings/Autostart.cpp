// SPDX-License-Identifier: MIT
#include "core/settings/Autostart.h"

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

#include "core/platform/FileSystem.h"
#include "core/platform/Format.h"
#include "core/platform/Layout.h"
#include "core/platform/Translate.h"

namespace qp {

namespace {

constexpr char kExecKey[] = "Exec=";

// A desktop entry's string value: backslash, newline, tab and carriage return escaped, so a
// path holding them cannot end the line or start another key.
std::string EscapeValue(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Exec= takes its argument quoted: in double quotes, with double quote, backtick, dollar and
// backslash escaped by a backslash, a literal % doubled; then the whole value is escaped as
// any string value is (which doubles those backslashes).
std::string QuoteExec(const std::string& path) {
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    return EscapeValue(quoted + "\"");
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string ProgramFilePath(const std::string& installFolder) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(installFolder, error);
    const std::string base = error ? installFolder : folder.lexically_normal().string();
    return fs::Join(base.size() > 1 && base.back() == '/' ? base.substr(0, base.size() - 1) : base,
                    kProgramFileName);
}

std::string AutostartEntryPath() {
    // The config folder of the layout's one XDG rule; without any home there is no entry.
    const std::string base = layout::UserConfigBase();
    return base.empty() ? std::string() : base + "/autostart/Quiplark.desktop";
}

std::string LaunchCommand(const std::string& installFolder) {
    return layout::IsSystemInstall(installFolder) ? kInstalledProgramName
                                                  : ProgramFilePath(installFolder);
}

namespace {

// The Exec value: an installed program by its plain name, found on PATH; a program file by
// its quoted path.
std::string ExecValue(const std::string& command) {
    return command == kInstalledProgramName ? command : QuoteExec(command);
}

}  // namespace

std::string AutostartEntryText(const std::string& programFile) {
    const bool byName = programFile == kInstalledProgramName;
    // TryExec (a path or a name on PATH, not quoted): a desktop skips the entry once the
    // program is removed, instead of failing to start it at every log-on.
    return "[Desktop Entry]\nType=Application\nName=Quiplark\n"
           "Comment=A fresh fortune cookie at every log-on\n"
           "TryExec=" + EscapeValue(programFile) + "\n" +
           std::string(kExecKey) + ExecValue(programFile) +
           (byName ? std::string() : "\nPath=" + EscapeValue(fs::DirName(programFile))) +
           "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
}

bool LaunchEntryPresent(const std::string& installFolder) {
    const auto text = fs::ReadFile(AutostartEntryPath());
    if (!text) return false;
    const std::string wanted = std::string(kExecKey) + ExecValue(LaunchCommand(installFolder));
    std::size_t start = 0;
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        std::string line = text->substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == wanted) return true;
        start = end + 1;
    }
    return false;
}

void ApplyLaunchFlag(bool launch, const std::string& installFolder, IMessageBox& messages) {
    const std::string program = LaunchCommand(installFolder);
    const bool exists = program == kInstalledProgramName || IsRegularFile(program);
    const std::string entry = AutostartEntryPath();
    if (entry.empty()) {
        // No home to keep an entry in: nothing is written anywhere else.
    } else if (exists && launch) {
        fs::MakeFolders(fs::DirName(entry));
        fs::WriteFileAtomic(entry, AutostartEntryText(program));
    } else {
        fs::Remove(entry);
    }
    if (!exists)
        // TRANSLATORS: %s is the program file's path.
        messages.Show(Format(TrF("For the autorun to work, there should be a file named\r\n%s"
                                 "\r\n\r\nPerhaps Quiplark is renamed to something else?"),
                             program),
                      "Quiplark", MsgButtons::Ok, MsgIcon::Information, true);
}

}  // namespace qp
