// SPDX-License-Identifier: MIT
#include "cli/SignatureCommand.h"
#include "cli/InstallFolder.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "core/engine/CookieEngine.h"
#include "core/files/CookieFileList.h"
#include "core/platform/FileSystem.h"
#include "core/platform/Format.h"
#include "core/platform/TempRegistry.h"
#include "core/platform/Translate.h"
#include "core/settings/RegistryKey.h"
#include "core/settings/Settings.h"
#include "core/signatures/SignatureMaker.h"

namespace qp::cli {

namespace {

// Makes one signature: reads the options, builds an engine on console messages, loads the stored
// settings, settles the folder and the output, fills the file table and then composes to standard
// output or writes a file. The order counts: built-in values come first, stored settings are laid
// over them, and the options override both. Wrong options return before an engine exists. An exit
// the engine asks for goes through FailingExit and ends with the same status as a signature that
// was not written.
constexpr int kWritten = 0;
constexpr int kNotWritten = 1;
constexpr int kUsage = 2;

// Returns the status as well as printing, so the option loop can leave with a single return. The
// problem is an argument of %s, so a percent sign typed by the user prints as it is.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "quiplark-cli: %s\n", problem.c_str());
    std::fprintf(stderr, TrF("usage: quiplark-cli %s\n"), Tr(kSignatureUsage));
    return kUsage;
}

// The settings key, only ever read: a command that reads the settings must not create or
// change the store of the desktop program.
class ReadOnlyStore : public ISettingsStore {
public:
    // The caller's own flag is dropped and true is passed on, so code that asks for another kind
    // of access cannot get it through this store.
    int Open(RegistryRoot root, const std::string& subkey, bool) override {
        return key_.Open(root, subkey, true);
    }
    int Close() override { return key_.Close(); }
    int ReadValue(const std::string& name, void* dest, std::size_t size) override {
        return key_.ReadValue(name, dest, size);
    }
    int ReadDword(const std::string& name, std::uint32_t& dest) override {
        return key_.ReadDword(name, dest);
    }
    // The three writers refuse without reaching key_, so a caller that tries to store a value gets
    // an error code and the settings stay as they were.
    int WriteDword(const std::string&, std::uint32_t) override { return kStoreAccessDenied; }
    int WriteString(const std::string&, const std::string&) override { return kStoreAccessDenied; }
    int WriteBinary(const std::string&, const void*, std::size_t) override {
        return kStoreAccessDenied;
    }

private:
    CRegistryKey key_;
};

class FailingExit : public IProcess {
public:
    // The engine's code is ignored, so it cannot be mistaken for success or a usage error.
    // std::exit does not unwind the stack, so temporaries are removed by hand first.
    [[noreturn]] void Exit(int) override {
        fs::RemoveLiveTemporaries();
        std::fflush(nullptr);
        std::exit(kNotWritten);
    }
};

// The error_code form keeps a deleted working folder from throwing; "." is used instead.
std::string CurrentFolder() {
    std::error_code ec;
    const auto p = std::filesystem::current_path(ec);
    return ec ? "." : p.string();
}

}  // namespace

int RunSignatureCommand(const std::vector<std::string>& args, AnswerPolicy policy, bool quiet) {
    // -1 stands for no --format, which leaves the stored format in force.
    int format = -1;
    std::string out, folder;
    bool outGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Each option tests this before it reads args[++i]; the loop's own ++i then steps past the
        // value. With {"--out", "-"}, i goes from 0 to 1 for the value and to 2 at the end. A
        // value may begin with a dash.
        const bool hasValue = i + 1 < args.size();
        if (a == "--format") {
            if (!hasValue)  // TRANSLATORS: plain, rtf, html and fancy are the values the option
                            // takes: keep them.
                return Usage(Tr("--format needs plain, rtf, html or fancy"));
            const std::string& f = args[++i];
            format = f == "plain"   ? kSignaturePlain
                     : f == "rtf"   ? kSignatureRtf
                     : f == "html"  ? kSignatureHtml
                     : f == "fancy" ? kSignatureFancy
                                    : -1;
            if (format < 0)
                return Usage(Format(TrF("unknown format %s (plain, rtf, html or fancy)"), f));
        } else if (a == "--out") {
            if (!hasValue) return Usage(Tr("--out needs a file, or - for standard output"));
            out = args[++i];
            if (out.empty()) return Usage(Tr("--out needs a file, or - for standard output"));
            outGiven = true;
        } else if (a == "--install-folder") {
            if (!hasValue || args[i + 1].empty())
                return Usage(Tr("--install-folder needs a folder"));
            folder = args[++i];
        } else {
            return Usage(Format(
                a.empty() || a[0] != '-' ? TrF("unexpected argument %s") : TrF("unknown option %s"),
                a));
        }
    }

    ConsoleMessages messages(policy);
    messages.quiet = quiet;
    ConsoleProgress progress;
    PresetFileDialogs files;
    FailingExit process;
    auto engine =
        std::make_unique<CCookieEngine>(Seam{&messages, &progress, &files, &process, nullptr});
    CCookieEngine& e = *engine;
    // Mixing in the process id lets two runs within the same second start from different seeds.
    e.random.Seed(static_cast<std::uint32_t>(std::time(nullptr)) ^
                  static_cast<std::uint32_t>(::getpid()));
    e.folders.startup = CurrentFolder();
    SetInitialValues(e.settings, e.folders.startup);
    ReadOnlyStore store;
    const bool stored = LoadSettings(e.settings, store);
    // The installed program keeps the user's files in their data folder.
    if (folder.empty()) {
        // The folder is chosen in this order: option, installed program, stored folder, current
        // folder. "." counts as no installed program, so that the stored folder still gets its
        // turn.
        const std::string installed = cli::DefaultInstallFolder();
        if (installed != ".") folder = installed;
    }
    if (folder.empty()) {
        // The buffer is zeroed and its last byte held back from the read, so even a value of 1023
        // bytes stays terminated.
        char stash[1024] = {};
        if (store.Open(RegistryRoot::CurrentUser, kSettingsSubkey, true) == kStoreOk &&
            store.ReadValue(kInstallFolderValue, stash, sizeof stash - 1) == kStoreOk && stash[0])
            folder = stash;
        store.Close();
    }
    if (folder.empty()) folder = e.folders.startup;
    e.installFolder = folder;

    if (format >= 0) e.settings.SignatureDumpFormat = static_cast<std::uint8_t>(format);
    // --out wins, then the stored file name, then standard output. An empty stored name also
    // becomes "-".
    if (!outGiven) out = stored ? e.settings.SignatureDumpFilename.str() : "-";
    if (out.empty()) out = "-";

    // A fresh account has no Cookies.ini yet: the list its first start would write.
    bool usedDefault = false;
    e.SetFileTable(InstalledCookieFiles(folder, &usedDefault));
    if (e.FileTable().empty()) {
        std::fprintf(stderr, "quiplark-cli: %s\n", NoCookieFilesText(folder, usedDefault).c_str());
        return kNotWritten;
    }

    SignatureStatus status;
    if (out == "-") {
        // Standard output goes to a Linux program (a mail program, a pipe): LF line ends. A
        // signature file keeps CR LF, as the program writes it for mail programs anywhere.
        status = ComposeSignature(e, nullptr, [](const std::string& signature) {
            // The flush is part of the test because a full disk behind a redirect may only show
            // when the buffer is written out.
            const std::string text = ToUnixLines(signature);
            return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                   std::fflush(stdout) == 0;
        });
    } else {
        status = WriteSignature(e, nullptr, out);
    }
    if (status == SignatureStatus::Written) return kWritten;
    // The message names the output, unless a missing template is the cause; then it names the
    // template's path.
    std::string where = out == "-" ? Tr("standard output") : out;
    if (status == SignatureStatus::NoTemplate)
        where = SignatureTemplatePath(folder, e.settings.SignatureDumpFormat);
    if (status == SignatureStatus::NoCookie && e.LastFetchRanOutOfDraws())
        std::fputs(Tr("quiplark-cli: every cookie drawn holds an excluded word\n"), stderr);
    std::fprintf(stderr, "quiplark-cli: %s: %s\n", where.c_str(), SignatureStatusText(status));
    return kNotWritten;
}

}  // namespace qp::cli
