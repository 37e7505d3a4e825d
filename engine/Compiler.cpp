// SPDX-License-Identifier: MIT
// Compiling a Dev file (cookies separated by "%%" lines) into a cookie file.
#include "engine/CookieEngine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/FileSystem.h"

namespace qp {

namespace {

constexpr std::size_t kLinePiece = 1999;          // longer lines are split into pieces
constexpr std::uint32_t kProgressFullAt = 100000;  // cookies at which the bar is full
constexpr int kEndOfFile = 0x1A;                   // Ctrl-Z ends a text file

// Reads a Dev file as text: CR LF becomes LF, Ctrl-Z ends the file, and an LF that follows a
// CR is dropped (so CR CR LF leaves one CR and does not end the line).
class DevReader {
public:
    explicit DevReader(std::FILE* f) : f_(f) {}

    // The next line or piece of at most kLinePiece bytes, always ending with LF and cut at
    // its first zero byte; false at the end of the file.
    bool NextLine(std::string& line) {
        line.clear();
        while (line.size() < kLinePiece) {
            int c = Get();
            if (c < 0) break;
            line += static_cast<char>(c);
            if (c == '\n') break;
        }
        if (line.empty()) return false;
        if (auto zero = line.find('\0'); zero != std::string::npos) line.resize(zero);
        if (line.empty() || line.back() != '\n') line += '\n';
        return true;
    }

private:
    // Text-mode reading: CR LF as LF, Ctrl-Z as the end.
    int GetText() {
        if (ended_) return -1;
        int c = std::getc(f_);
        if (c == EOF || c == kEndOfFile) {
            ended_ = true;
            return -1;
        }
        if (c == '\r') {
            int d = std::getc(f_);
            if (d == '\n') return '\n';
            if (d != EOF) std::ungetc(d, f_);
        }
        return c;
    }
    int Get() {
        for (;;) {
            int c = GetText();
            if (c == '\n' && lastWasCr_) {
                lastWasCr_ = false;
                continue;
            }
            lastWasCr_ = c == '\r';
            return c;
        }
    }

    std::FILE* f_;
    bool ended_ = false;
    bool lastWasCr_ = false;
};

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool WriteAll(std::FILE* f, const void* data, std::size_t n) {
    return std::fwrite(data, 1, n, f) == n;
}

}  // namespace

CCookieEngine::CompileResult CCookieEngine::CompileDevFile(const std::string& devPath,
                                                           const std::string& datPath) {
    CompileResult result;
    IProgress& progress = *seam_.progress;
    runningChecksum = 0;
    File dev(fs::OpenRegularFile(devPath));
    if (!dev) FatalError(kFatalParse);
    // Writing the cookie file would replace the very text being read.
    if (fs::SameFile(devPath, datPath)) {
        result.status = CompileStatus::SameFile;
        return result;
    }

    // The block data collects in a scratch file without a name until the header can be
    // written, so nothing of it can outlive the run.
    auto data = fs::TempFile::Create(fs::TempFolder(), "quiplark-data", &result.error);
    if (!data) {
        result.status = CompileStatus::TempFolder;
        return result;
    }
    data->Unlink();
    std::FILE* dataFile = data->stream();

    progress.Open(kProgressTitle);
    progress.SetRange(0, 100);
    progress.SetStep(1);

    std::vector<std::uint32_t> index;
    std::uint32_t dataOffset = 0;
    std::string blockText;
    std::uint32_t cookies = 0;
    bool failed = false;

    auto compressBlock = [&]() {
        if (blockText.size() > format::kMaxPlainBlock) {
            result.status = CompileStatus::TooLarge;
            result.failedBlock = static_cast<std::uint32_t>(index.size());
            return false;
        }
        auto c = model_->CompressBlock(reinterpret_cast<const std::uint8_t*>(blockText.data()),
                                       blockText.size(), compressed_.data(), compressed_.size());
        if (!c.fits) {
            result.status = CompileStatus::TooLarge;
            result.failedBlock = static_cast<std::uint32_t>(index.size());
            return false;
        }
        if (!WriteAll(dataFile, compressed_.data(), c.length)) {
            result.status = CompileStatus::TempFolder;
            result.error = errno;
            return false;
        }
        runningChecksum = format::ByteSum(
            {reinterpret_cast<const char*>(compressed_.data()), c.length}, runningChecksum);
        index.push_back(dataOffset);
        dataOffset += static_cast<std::uint32_t>(c.length);
        blockText.clear();
        return true;
    };

    DevReader reader(dev.get());
    std::string line;
    while (reader.NextLine(line)) {
        progress.SetPos(static_cast<int>(static_cast<std::uint64_t>(cookies) * 100 / kProgressFullAt));
        if (progress.Stopped()) break;
        blockText += line;
        if (line == format::kDelimiter) {
            ++cookies;
            if (cookies % format::kCookiesPerBlock == 0 && !compressBlock()) {
                failed = true;
                break;
            }
        } else if (blockText.size() > format::kMaxPlainBlock) {
            // Caught early, so a runaway cookie never grows the buffer without bound.
            result.status = CompileStatus::TooLarge;
            result.failedBlock = static_cast<std::uint32_t>(index.size());
            failed = true;
            break;
        }
    }
    result.cookies = cookies;
    const bool stopped = progress.Stopped();
    // Text after the last delimiter line goes into the last block, unless that block is full.
    if (!failed && !stopped && cookies % format::kCookiesPerBlock != 0 && !compressBlock())
        failed = true;
    if (!failed && !stopped && cookies == 0) {
        result.status = CompileStatus::NoCookies;
        failed = true;
    }
    // Block data the temporary folder could not take shows at the latest when it is flushed.
    if (!failed && !stopped && std::fflush(dataFile) != 0) {
        result.status = CompileStatus::TempFolder;
        result.error = errno;
        failed = true;
    }
    if (stopped && !failed) result.status = CompileStatus::Stopped;
    if (failed || stopped) {
        progress.Close();
        return result;
    }
    index.push_back(dataOffset);  // the total length of the block data

    // Assemble beside the target and move it into place only when complete.
    progress.SetPos(90);
    auto out = fs::TempFile::Beside(datPath, &result.error);
    if (!out) {
        progress.Close();
        result.status = CompileStatus::CannotCreate;
        return result;
    }

    std::string header(format::kIdentification, format::kIdentificationSize);
    format::PutBE32(header, format::kFormat);
    format::PutBE32(header, format::kRevision);
    format::PutBE32(header, cookies);
    header += format::NewFileTagInfo(Now()).Bytes();
    format::PutBE32(header, static_cast<std::uint32_t>(4 * index.size()));
    std::string indexBytes;
    for (std::uint32_t entry : index) format::PutBE32(indexBytes, entry);
    runningChecksum = format::ByteSum(header, format::ByteSum(indexBytes, runningChecksum));

    bool ok = WriteAll(out->stream(), header.data(), header.size()) &&
              WriteAll(out->stream(), indexBytes.data(), indexBytes.size());
    std::rewind(dataFile);
    std::vector<char> buf(1 << 16);
    while (ok && !progress.Stopped()) {
        std::size_t n = std::fread(buf.data(), 1, buf.size(), dataFile);
        if (n == 0) break;
        ok = WriteAll(out->stream(), buf.data(), n);
    }
    if (ok && std::ferror(dataFile)) {
        progress.Close();
        result.status = CompileStatus::TempFolder;
        result.error = EIO;
        return result;
    }
    if (progress.Stopped()) {
        progress.Close();
        result.status = CompileStatus::Stopped;
        return result;
    }
    progress.SetPos(95);
    std::string checksum;
    format::PutBE32(checksum, runningChecksum);
    if (!ok) result.error = errno;
    ok = ok && WriteAll(out->stream(), checksum.data(), checksum.size());
    if (!ok && !result.error) result.error = errno;
    ok = ok && out->CommitAs(datPath, &result.error);
    progress.SetPos(100);
    progress.Close();
    if (!ok) result.status = CompileStatus::CannotWrite;
    return result;
}

namespace {

// What an errno says about a folder (or a file in it), for the messages below.
std::string Reason(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return "the folder is missing";
        case EACCES:
        case EPERM:
        case EROFS:
            return "the folder is not writable";
        case ENOSPC:
        case EDQUOT:
            return "the disk is full";
        case ENAMETOOLONG:
            return "the name is too long";
        case 0:
            return "";
        default:
            return std::strerror(error);
    }
}

std::string WithReason(int error) {
    const std::string r = Reason(error);
    return r.empty() ? "" : " (" + r + ")";
}

}  // namespace

std::string CCookieEngine::CompileProblem(const CompileResult& r, const std::string& devPath,
                                          const std::string& datPath) {
    char number[32];
    switch (r.status) {
        case CompileStatus::Ok:
            return "";
        case CompileStatus::Stopped:
            return "Aborted cookie composing...";
        case CompileStatus::NoCookies:
            return "No cookies found in\r\n" + devPath +
                   "\r\n\r\nEnd every cookie with a line that holds only %%.";
        case CompileStatus::TooLarge:
            std::snprintf(number, sizeof number, "%lu",
                          static_cast<unsigned long>(r.failedBlock) * format::kCookiesPerBlock + 1);
            return std::string("Cookie boundary exhausted.\r\nThe 100 cookies from cookie ") +
                   number +
                   " on hold more than 65,533 bytes of text, or do not compress.\r\n"
                   "No cookie file was written.";
        case CompileStatus::CannotCreate:
        case CompileStatus::CannotWrite:
            return "Couldn't write the cookie file\r\n" + datPath + WithReason(r.error) +
                   ".\r\nNo cookie file was written.";
        case CompileStatus::SameFile:
            return "The Dev file\r\n" + devPath + "\r\nand the cookie file\r\n" + datPath +
                   "\r\nare the same file.\r\nNo cookie file was written.";
        case CompileStatus::TempFolder:
            return "Couldn't write to the temporary folder\r\n" + fs::TempFolder() +
                   WithReason(r.error) + ".\r\nNo cookie file was written.";
    }
    return "";
}

void CCookieEngine::Compose() {
    auto dev = seam_.files->OpenFile("dev", kDevFilter);
    if (!dev) return;
    auto dat = seam_.files->SaveFile("dat", kDatFilter);
    if (!dat) return;
    outputPath = *dat;
    const CompileResult r = CompileDevFile(*dev, *dat);
    // The Dev file is no cookie file to list.
    if (r.status == CompileStatus::SameFile) outputPath.clear();
    if (r.status == CompileStatus::Ok) {
        char number[32];
        std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(r.cookies));
        Tell(std::string("Ascii file compressed.\r\n") + number +
                 " cookies found.\r\nData file saved as\r\n" + *dat,
             MsgIcon::Information);
    } else {
        Tell(CompileProblem(r, *dev, *dat),
             r.status == CompileStatus::Stopped ? MsgIcon::None : MsgIcon::Exclamation);
    }
}

}  // namespace qp
