/*
 * Downloads one listed file into a sibling ".tmp" file through an HttpSession, checks its SHA-256
 * when the list gives one, and renames it over the target. DownloadEntry builds a TempFileSink and
 * rejects an unsafe name before any request is made. Otherwise it hands the sink to session.Get,
 * which calls OnHeaders once and then OnData for each piece; Finish or Abort then turns the sink's
 * state into an EntryResult. The sink keeps only the first failure's log line and status text, so
 * a later failure cannot hide the cause. The updater's own file is renamed aside to ".bak" rather
 * than overwritten.
 */
#include "entrydownload.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "processcontrol.h"
#include "safepath.h"
#include "text.h"

namespace updater {
namespace {

// Text after the last "/", or the whole path when there is none; "bin/app" gives "app".
std::string FilePart(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Two lowercase digits per byte, high nibble first, so 0x3f gives "3f"; lowercase matches how the
// list parser stores hashes.
std::string Hex(const unsigned char* bytes, unsigned int n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Receives the body straight into the temporary file, one piece at a time.
class TempFileSink final : public HttpResponseHandler {
  public:
    // Keeps references to place, entry and progress, so all three must outlive the sink;
    // DownloadEntry holds them for the whole call.
    TempFileSink(const EntryPlace& place, const UpdateFileInfo& entry, std::string target,
                 const std::function<void(std::int64_t)>& progress)
        : place_(place),
          entry_(entry),
          target_(std::move(target)),
          temp_(target_ + ".tmp"),
          progress_(progress) {}

    // An open descriptor here means Finish never closed it, so the partial temporary file is
    // removed; after Finish has run, fd_ is -1 and nothing is touched.
    ~TempFileSink() override {
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(temp_.c_str());
        }
    }

    // Runs once the final header block has ended; returning false makes the session stop the
    // transfer. Missing folders of the entry's subpath are created inside the program folder, and
    // an EXDEV from that call is reported as an unsafe name, not as a create failure.
    bool OnHeaders(int status, bool hasContentLength) override {
        if (status != 200) {
            auto text = Format("상태 코드 이상: %s. 에러코드: %d", entry_.name.c_str(), status);
            return Fail(text, text);
        }
        if (!hasContentLength)
            return Fail(Format("HttpQueryInfo - 파일 길이 이상 : %d", kNoLengthError),
                        Format("파일 길이 이상: %s. 에러코드: %d", entry_.name.c_str(), kNoLengthError));
        int error = 0;
        auto slash = entry_.name.rfind('/');
        if (slash != std::string::npos &&
            !MakeDirectoriesInside(place_.programFolder, std::string_view(entry_.name).substr(0, slash),
                                   error)) {
            if (error == EXDEV) return FailUnsafe();
            return FailCreate(error);
        }
        ::unlink(temp_.c_str());
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) return FailCreate(errno);
        ::fchmod(fd_, FileMode());
        if (!entry_.sha256.empty()) {
            digest_.reset(EVP_MD_CTX_new());
            // If the digest cannot be set up, digest_ stays empty and Finish then fails the hash
            // check, so a listed hash is never skipped.
            if (!digest_ || EVP_DigestInit_ex(digest_.get(), EVP_sha256(), nullptr) != 1) digest_.reset();
        }
        return true;
    }

    // Writes the whole piece, retrying on EINTR and on short writes. The digest and the counter
    // move only after every byte is written, and progress gets the running total: pieces of 100
    // and 50 bytes report 100, then 150.
    bool OnData(const char* data, std::size_t size) override {
        if (fd_ < 0) return false;
        const char* p = data;
        std::size_t left = size;
        while (left > 0) {
            ssize_t n = ::write(fd_, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0)
                return Fail(Format("CFile Write - 파일 쓰기 실패 : %s, %d", target_.c_str(), errno),
                            Format("파일 쓰기 실패: %s. 에러코드: %d", entry_.name.c_str(), errno));
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        if (digest_) EVP_DigestUpdate(digest_.get(), data, size);
        received_ += static_cast<std::int64_t>(size);
        progress_(received_);
        return true;
    }

    // After the transfer ended well: verify, close and move into place.
    EntryResult Finish() {
        // fd_ is still -1 when OnHeaders refused or never ran; the failure recorded there, if any,
        // becomes the result.
        if (fd_ < 0) return Result(false);  // headers never accepted
        if (!entry_.sha256.empty()) {
            unsigned char md[EVP_MAX_MD_SIZE];
            unsigned int len = 0;
            // Hex yields lowercase and the list parser stores hashes in lowercase, so a plain
            // string compare is enough.
            if (!digest_ || EVP_DigestFinal_ex(digest_.get(), md, &len) != 1 ||
                Hex(md, len) != entry_.sha256) {
                Fail(Format("파일 검증 실패 : %s", target_.c_str()),
                     Format("파일 검증 실패: %s", entry_.name.c_str()));
                return Result(false);
            }
        }
        // fd_ is cleared before close so that the destructor neither closes it a second time nor
        // unlinks the file again.
        int fd = fd_;
        fd_ = -1;
        // close can report a delayed write error, so its result decides whether the file is kept.
        if (::close(fd) != 0) {
            int error = errno;
            ::unlink(temp_.c_str());
            Fail(Format("CFile Write - 파일 쓰기 실패 : %s, %d", target_.c_str(), error),
                 Format("파일 쓰기 실패: %s. 에러코드: %d", entry_.name.c_str(), error));
            return Result(false);
        }
        // The compare ignores ASCII case, so a listed name that differs from the updater's own
        // only in case still takes this path.
        if (EqualsIgnoringAsciiCase(FilePart(target_), place_.ownFileName)) {
            // The running program keeps its open file; only its name moves aside.
            ::rename(target_.c_str(), (target_ + ".bak").c_str());
            if (!RenameNoReplace(temp_, target_)) {
                Fail(Format("MoveFile - 파일 저장 실패 : %s, %d", target_.c_str(), errno),
                     Format("파일 저장 실패: %s. 에러코드: %d", entry_.name.c_str(), errno));
                return Result(false);
            }
        } else if (::rename(temp_.c_str(), target_.c_str()) != 0) {
            Fail(Format("MoveFileEx - 파일 저장 실패 : %s, %d", target_.c_str(), errno),
                 Format("파일 저장 실패: %s. 에러코드: %d", entry_.name.c_str(), errno));
            return Result(false);
        }
        logLine_ = Format("업데이트 파일 : %s", target_.c_str());
        // Lists of other servers may carry other data in the hash field; the file is taken as listed,
        // but the log must not let it pass for a checked one.
        if (entry_.unreadableHash) logLine_ += " (검증 안 됨: 해시 형식 이상)";
        return Result(true);
    }

    // After the transfer broke off or was stopped.
    EntryResult Abort(const HttpOutcome& outcome) {
        // A failure that a callback already recorded wins over the outcome, since a stopped
        // transfer's outcome does not carry the reason. Otherwise the stage picks which request
        // step the message names.
        if (statusText_.empty()) {
            const char* name = entry_.name.c_str();
            switch (outcome.stage) {
                case HttpOutcome::Stage::Open:
                    Fail(Format("HttpOpenRequest - 요청 열기 실패 : %d", outcome.error),
                         Format("요청 열기 실패: %s. 에러코드: %d", name, outcome.error));
                    break;
                case HttpOutcome::Stage::Send:
                    Fail(Format("HttpSendRequest - 요청 보내기 실패 : %d", outcome.error),
                         Format("요청 보내기 실패: %s. 에러코드: %d", name, outcome.error));
                    break;
                case HttpOutcome::Stage::Status:
                    Fail(Format("HttpQueryInfo - 상태 코드 얻기 실패 : %d", outcome.error),
                         Format("상태 코드 얻기 실패: %s. 에러코드: %d", name, outcome.error));
                    break;
                // Any other stage, Body or Stopped included, is reported as a failed receive.
                default:
                    Fail(Format("InternetReadFile - 파일 받기 실패 : %s, %d", target_.c_str(), outcome.error),
                         Format("파일 받기 실패: %s. 에러코드: %d", name, outcome.error));
                    break;
            }
        }
        return Result(false);
    }

    // Public so that DownloadEntry can record a rejected name before any request is sent.
    bool FailUnsafe() {
        return Fail(Format("파일 이름 이상 : %s", entry_.name.c_str()),
                    Format("잘못된 파일 이름: %s", entry_.name.c_str()));
    }

  private:
    // A status other than 200 has its own number; a missing length has none, so it borrows
    // ERROR_HTTP_HEADER_NOT_FOUND.
    static constexpr int kNoLengthError = 12150;

    bool FailCreate(int error) {
        return Fail(Format("CFile Open - 파일 열기 실패 : %s, %d", target_.c_str(), error),
                    Format("파일 열기 실패: %s. 에러코드: %d", entry_.name.c_str(), error));
    }

    // Only the first failure is kept; later calls still return false, so a callback can pass the
    // result on to stop the transfer.
    bool Fail(std::string logLine, std::string statusText) {
        if (statusText_.empty()) {
            logLine_ = std::move(logLine);
            statusText_ = std::move(statusText);
        }
        return false;
    }

    // A successful result always carries an empty status text.
    EntryResult Result(bool ok) { return {ok, logLine_, ok ? std::string() : statusText_}; }

    // Mode bits of the existing target, including the setuid, setgid and sticky bits (07777). A
    // new file gets 0755 when it is the updater or the client program, and 0644 otherwise.
    mode_t FileMode() const {
        struct stat st {};
        if (::stat(target_.c_str(), &st) == 0) return st.st_mode & 07777;
        std::string file = FilePart(target_);
        bool program = EqualsIgnoringAsciiCase(file, place_.ownFileName) ||
                       EqualsIgnoringAsciiCase(file, kClientProgramName);
        return program ? 0755 : 0644;
    }

    const EntryPlace& place_;
    const UpdateFileInfo& entry_;
    std::string target_;
    std::string temp_;
    const std::function<void(std::int64_t)>& progress_;
    int fd_ = -1;
    std::int64_t received_ = 0;
    // Owned digest context, freed with EVP_MD_CTX_free; it stays null when the entry lists no
    // hash.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest_{nullptr, &EVP_MD_CTX_free};
    std::string logLine_;
    std::string statusText_;
};

}  // namespace

// RENAME_NOREPLACE makes renameat2 fail when `to` exists. On EINVAL or ENOSYS, meaning the flag or
// the call is not supported, link and then unlink give the same result without overwriting.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the flag: a hard link cannot replace either.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

// The target is the program folder plus the listed relative name. An unsafe name yields a Stopped
// abort whose recorded message is the unsafe-name text.
EntryResult DownloadEntry(HttpSession& session, const EntryPlace& place, const UpdateFileInfo& entry,
                          const std::function<void(std::int64_t)>& progress) {
    TempFileSink sink(place, entry, place.programFolder + entry.name, progress);
    if (!IsSafeRelativeName(entry.name)) {
        sink.FailUnsafe();
        return sink.Abort({HttpOutcome::Stage::Stopped, 0});
    }
    HttpOutcome outcome = session.Get(place.basePath + entry.name, sink);
    // Only a Done outcome reaches Finish; every other stage, including Stopped from a callback,
    // goes to Abort.
    if (outcome.stage == HttpOutcome::Stage::Done) return sink.Finish();
    return sink.Abort(outcome);
}

}  // namespace updater
