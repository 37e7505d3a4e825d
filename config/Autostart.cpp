// SPDX-License-Identifier: MIT
#include "config/Autostart.h"

#include <cstdlib>

#include <sys/stat.h>

#include "platform/FileSystem.h"

namespace qp {

namespace {

// Exec= takes its argument with the desktop-entry quoting rules: in double quotes, with
// backslash, double quote, backtick and dollar escaped, and a literal % doubled.
std::string QuoteExec(const std::string& path) {
    std::string out = "\"";
    for (char c : path) {
        // Two backslashes go in because the file's own string escaping is undone before the
        // quoting is read: a dollar is written as \\$, becomes \$ after the first pass and $ after
        // the second.
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += "\\\\";
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string ProgramFilePath(const std::string& installFolder) { return fs::Join(installFolder, kProgramFileName); }

std::string AutostartEntryPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // An XDG_CONFIG_HOME that is set but empty counts as unset. Without HOME the path falls back
    // to ./.config under the working directory.
    std::string base = (xdg && *xdg) ? xdg : std::string(std::getenv("HOME") ? std::getenv("HOME") : ".") + "/.config";
    return base + "/autostart/Quiplark.desktop";
}

void ApplyLaunchFlag(bool launch, const std::string& installFolder, IMessageBox& messages) {
    const std::string program = ProgramFilePath(installFolder);
    const bool exists = fs::Exists(program);
    const std::string entry = AutostartEntryPath();
    // mkdir makes one level at a time, so the configuration folder comes before its autostart
    // child. The results are ignored, as a folder that already exists also makes the call fail.
    if (exists && launch) {
        ::mkdir(fs::DirName(fs::DirName(entry)).c_str(), 0700);
        ::mkdir(fs::DirName(entry).c_str(), 0700);
        fs::WriteFileAtomic(entry,
                            "[Desktop Entry]\nType=Application\nName=Quiplark\n"
                            "Comment=A fresh fortune cookie at every log-on\nExec=" +
                                QuoteExec(program) + "\nPath=" + installFolder +
                                "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    } else {
        // Also reached when `launch` is set but the program file is missing, so no entry is left
        // pointing at it.
        fs::Remove(entry);
    }
    if (!exists)
        messages.Show("For the autorun to work, there should be a file named\r\n" + program +
                          "\r\n\r\nPerhaps Quiplark is renamed to something else?",
                      "Quiplark", MsgButtons::Ok, MsgIcon::Information, true);
}

}  // namespace qp
