/*
 * Runs the updater's startup once. It deletes old logs, fetches the list with retries and, only
 * when files need updating, takes the instance lock, stops the client and runs the history dialog.
 * Each stage returns false to end without starting the client. StartupResult records the fetch
 * attempts, whether the dialog was reached and whether the client started.
 */
#include "startup.h"

#include "instancelock.h"
#include "text.h"

namespace updater {
namespace {

constexpr int kMaxRetries = 3;

// False when the program must end without starting the client.
bool CheckWithRetries(const StartupContext& ctx, StartupResult& result) {
    for (int retries = 0;;) {
        ctx.log.Write("업데이트 버전 파일 확인 시작");
        ++result.attempts;
        if (ctx.app.CheckUpdateFiles(ctx.urls.list, "version.dat")) {
            ctx.log.Write("업데이트 버전 파일 확인 성공");
            ctx.log.Write("업데이트 버전 파일 확인 끝");
            return true;
        }
        const int e = ctx.app.LastError();
        // Only a timeout or a missing connection is retried. Any other code, such as an HTTP
        // status or 38 for an empty list, is shown and ends the run.
        if (e == kErrTimeout) {
            ctx.log.Write("업데이트 버전 파일 확인 실패 - 인터넷 로딩 시간이 초과하였습니다.");
        } else if (e == kErrCannotConnect) {
            ctx.log.Write("업데이트 버전 파일 확인 실패 - 인터넷이 연결되어 있지 않습니다.");
        } else {
            ctx.log.WriteF("업데이트 버전 파일 확인 실패 - 에러코드 %d", e);
            ctx.boxes.Show(Format("업데이트 파일 목록을 가져오는데 실패했습니다.\n에러코드 : %d", e),
                           kAppCaption, MbIcon::Stop, MbButtons::Ok);
            return false;
        }
        // retries counts repeats after the first fetch, so with kMaxRetries 3 at most four fetches
        // are made, and the fourth failure shows the final box without asking.
        if (retries == kMaxRetries) {
            ctx.boxes.Show("인터넷을 연결한 후 다시시도 하십시오.", kAppCaption, MbIcon::None, MbButtons::Ok);
            return false;
        }
        if (ctx.boxes.Show("인터넷이 연결되어 있지 않습니다.\n다시 시도 하시겠습니까?", "업데이트",
                           MbIcon::Warning, MbButtons::YesNo) != MbResult::Yes) {
            ctx.log.Write("업데이트 취소");
            return false;
        }
        ctx.sleeper.Sleep(1000);
        ++retries;
        ctx.log.WriteF("업데이트 버전 파일 확인 - 다시시도 %d", retries);
    }
}

// False when the program must end without starting the client.
bool RunUpdate(const StartupContext& ctx, StartupResult& result) {
    ctx.log.WriteF("업데이트 파일 - %d 개", ctx.app.UpdateCount());
    // The lock is taken only when there is something to update. Unavailable is treated like
    // Acquired, so the update goes ahead unguarded.
    InstanceLock lock(kInstanceLockName, ctx.lockFolder);
    if (lock.state() == InstanceLock::State::HeldElsewhere) {
        // No window of ours carries the class "TROVANEX" here, so there is nothing to bring forward.
        ctx.boxes.Show(
            "트로바넥스가 현재 실행 중 입니다.\n업데이트 하시려면 트로바넥스 프로그램을 종료 하신 후 다시 "
            "실행하세요.",
            kAppCaption, MbIcon::Warning, MbButtons::Ok);
        return false;
    }
    if (ctx.stopClient) ctx.stopClient();
    ctx.sleeper.Sleep(1000);
    result.historyShown = true;
    // A missing runHistory counts as a failed dialog, so the client is not started.
    const bool ok = ctx.runHistory && ctx.runHistory();
    // The lock is dropped here, before RunStartup starts the client.
    lock.Release();
    if (!ok) {
        ctx.log.Write("업데이트 강제취소");
        return false;
    }
    ctx.log.Write("업데이트 종료");
    return true;
}

}  // namespace

StartupResult RunStartup(const StartupContext& ctx) {
    StartupResult result;
    ctx.log.DeleteOldLogs();
    ctx.log.Write(kProgramStartLine);
    ctx.log.Write("트로바넥스대리 업데이트 실행");
    bool startClient = CheckWithRetries(ctx, result);
    if (startClient) {
        // A successful check with nothing to update still leads to starting the client.
        if (ctx.app.UpdateCount() == 0)
            ctx.log.Write("업데이트 파일 없음");
        else
            startClient = RunUpdate(ctx, result);
    }
    // clientStarted is true only for a nonzero pid, and an unset startClient leaves it false.
    if (startClient && ctx.startClient) result.clientStarted = ctx.startClient() != 0;
    ctx.log.Write(kProgramEndLine);
    return result;
}

}  // namespace updater
