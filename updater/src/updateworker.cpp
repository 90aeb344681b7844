/*
 * Runs one update pass on the calling thread. It opens an HTTP session to the host and port taken
 * from the base URL, then walks the checker's entries and downloads each one marked as needing it
 * through DownloadEntry. Along the way it gathers the version lines of the entries still kept. The
 * list is written to a ".tmp" file beside the version file, synced, and renamed over it only when
 * the loop was not cancelled and the write succeeded. Worker carries the counter text, status text
 * and running byte total from entry to entry. Every way out of Run ends in End, which logs and
 * closes the view. The cancel flag is read only between entries, so a file under way is always
 * finished.
 */
#include "updateworker.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "entrydownload.h"
#include "safepath.h"
#include "text.h"
#include "urlsplit.h"

namespace updater {
namespace {

// Short pause after each status step. It goes through the Sleeper, so tests can count pauses or
// hold the worker at one.
constexpr int kStepPauseMs = 100;
// Pause after a failure message, before the worker moves on or ends.
constexpr int kErrorPauseMs = 3777;

// Gives the part after the last '/', or the whole name when there is none; "sub/b.dll" gives
// "b.dll", which becomes the status text.
std::string AfterLastSlash(const std::string& name) {
    auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Loops because write may take fewer bytes than asked. It retries on EINTR and returns false on
// any other error. An empty string returns true without writing.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

class Worker {
  public:
    explicit Worker(const UpdateJob& job) : job_(job) {}

    // The start message is the first call to the Sleeper; tests count pauses from here.
    void Run() {
        Status("업데이트를 시작합니다.");
        job_.sleeper.Sleep(kStepPauseMs);
        const UrlParts url = SplitUrl(job_.baseUrl);
        job_.log.Write("업데이트 시작");
        HttpSession session(url.host, url.port, "IntApp", job_.app.Timeouts());
        int error = 0;
        if (!session.Open(error)) {
            job_.log.WriteF("InternetOpen - 세션 열기 실패 - %d", error);
            Status(Format("세션 열기 실패. 에러코드: %d", error));
            job_.sleeper.Sleep(kErrorPauseMs);
            return End();
        }
        if (!session.Connect(error)) {
            job_.log.WriteF("InternetConnect - 서버 접속 실패 - %d", error);
            Status(Format("서버 접속 실패. 에러코드: %d", error));
            job_.sleeper.Sleep(kErrorPauseMs);
            return End();
        }
        // ProgramFolder is joined without a separator, so it must already end in one.
        const std::string versionPath = job_.app.ProgramFolder() + job_.versionFileName;
        const std::string newVersionPath = versionPath + ".tmp";
        ::unlink(newVersionPath.c_str());
        int versionFd =
            ::open(newVersionPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (versionFd < 0) {
            error = errno;
            job_.log.WriteF("CFile Open - 버전정보 파일 열기 실패 - %d", error);
            job_.boxes.Show(Format("버전정보 파일 열기 실패\n에러코드: %d", error), kAppCaption, MbIcon::Stop,
                            MbButtons::Ok);
            return End();
        }
        // SplitUrl drops the path's leading "/", so it is put back here for the entry downloads.
        const EntryPlace place{job_.app.ProgramFolder(), job_.app.OwnFileName(), "/" + url.path};
        std::string versionBytes;
        bool cancelled = false;
        // Entries are taken by reference so UpdateOne and the name check can clear
        // keepInVersionFile.
        for (UpdateFileInfo& entry : job_.app.Entries()) {
            if (job_.cancelFlag.load() == 1) {
                job_.log.Write("업데이트 강제 종료");
                cancelled = true;
                break;
            }
            if (entry.needsUpdate) UpdateOne(session, place, entry);
            // A listed name that could lead outside the folder is never remembered as installed.
            if (!IsSafeRelativeName(entry.name)) entry.keepInVersionFile = false;
            // Lines are appended in list order, one entry at a time.
            if (entry.keepInVersionFile) versionBytes += VersionFileBytes({entry});
        }
        // A cancelled run writes nothing, so the old version file, or its absence, stays as it
        // was. Success needs both the full write and fsync.
        bool written = !cancelled && WriteAll(versionFd, versionBytes) && ::fsync(versionFd) == 0;
        ::close(versionFd);
        if (written) {
            // Renamed over the old file, so that a crash leaves the old or the new list, never none.
            if (::rename(newVersionPath.c_str(), versionPath.c_str()) != 0)
                job_.log.WriteF("MoveFile - 버전정보 파일 저장 실패 - %d", errno);
        } else if (!cancelled) {
            // Reached only when writing or syncing failed on a run that was not cancelled.
            job_.log.WriteF("CFile Write - 버전정보 파일 쓰기 실패 - %d", errno);
        }
        End();
    }

  private:
    // started_ counts only entries that need an update, matching UpdateCount; with three such
    // entries the last counter is 3 / 3.
    void UpdateOne(HttpSession& session, const EntryPlace& place, UpdateFileInfo& entry) {
        ++started_;
        counter_ = Format("현재:%d / 전체:%d", started_, job_.app.UpdateCount());
        Status(AfterLastSlash(entry.name));
        job_.view.SetFilePosition(0);
        job_.view.SetFileRange(entry.size);
        job_.sleeper.Sleep(kStepPauseMs);

        // before is the listed size of every earlier fetched entry. After a.dll (3) and while
        // fetching sub/b.dll (4), the overall position runs from 3 to 7.
        const std::int64_t before = bytesDone_;
        auto progress = [this, before](std::int64_t current) {
            job_.view.SetOverallPosition(before + current);
            job_.view.SetFilePosition(current);
        };
        EntryResult result = DownloadEntry(session, place, entry, progress);
        job_.log.Write(result.logLine);
        if (!result.ok) {
            Status(result.statusText);
            entry.keepInVersionFile = false;
            job_.sleeper.Sleep(kErrorPauseMs);
        }
        // The listed size is added whether or not the download worked, so the overall total always
        // advances by the size in the list.
        bytesDone_ += entry.size;
    }

    // Both texts go to the view on each call, so a new status is shown with the counter already
    // set by UpdateOne.
    void Status(std::string text) {
        status_ = std::move(text);
        job_.view.ShowTexts(counter_, status_);
    }

    void End() {
        job_.log.Write("업데이트 종료");
        job_.view.Close();
    }

    // A reference: the UpdateJob must outlive the Worker, which UpdateThreadProc ensures by
    // running it within the call.
    const UpdateJob& job_;
    int started_ = 0;
    std::int64_t bytesDone_ = 0;
    std::string counter_;
    std::string status_;
};

}  // namespace

// Runs the whole pass synchronously on the caller's thread and always returns 0.
int UpdateThreadProc(const UpdateJob& job) {
    Worker(job).Run();
    return 0;
}

}  // namespace updater
