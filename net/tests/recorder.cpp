/*
 * Records what the library sends to a NetTarget. The constructor points the target's send callback
 * at the static Send, with this object as context. Send runs on the library's thread: it copies
 * each notification into a Note under the mutex, may park that thread until Release, and then
 * calls onNote outside the lock. Test threads read the notes and wait on the same condition
 * variable.
 */
#include "recorder.h"

#include <chrono>

namespace znet::test {

Recorder::Recorder() {
    target_.context = this;
    target_.send = &Recorder::Send;
}

void Recorder::Send(NetTarget* target, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
    auto* self = static_cast<Recorder*>(target->context);
    Note note;
    note.message = message;
    note.request = wparam;
    note.lparam = lparam;
    if (message == WM_NET_PROGRESS) note.percent = lparam;
    if ((message == WM_NET_REPLY || message == WM_NET_FAILED) && lparam) {
        const auto* reply = reinterpret_cast<const NetPacket*>(lparam);
        note.replyType = reply->type;
        note.replyStatus = reply->flag;
        // A reply with null data leaves text empty, and length is then not read.
        if (reply->data) note.text.assign(reply->data, static_cast<std::size_t>(reply->length));
    }
    if (message == WM_NET_MESSAGE && lparam) note.text = reinterpret_cast<const char*>(lparam);
    {
        std::unique_lock lock(self->mutex_);
        self->notes_.push_back(note);
        self->changed_.notify_all();
        // held_ makes the hold fire once, so later notifications of the same kind pass straight
        // through. The wait gives up the mutex, which lets Release take it and set released_.
        if (self->holdOn_ == message && !self->held_) {
            self->held_ = true;
            self->changed_.notify_all();
            self->changed_.wait(lock, [self] { return self->released_; });
        }
    }
    // Called after the lock is dropped, so onNote may call Notes or WaitFor on the non-recursive
    // mutex without deadlocking.
    if (self->onNote) self->onNote(note);
}

std::vector<Recorder::Note> Recorder::Notes() const {
    std::lock_guard lock(mutex_);
    return notes_;
}

std::vector<std::uint32_t> Recorder::Messages() const {
    std::vector<std::uint32_t> out;
    for (const auto& n : Notes()) out.push_back(n.message);
    return out;
}

bool Recorder::WaitFor(std::uint32_t message, std::size_t count) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
        std::size_t seen = 0;
        // Counts every matching note recorded so far, including ones from before the call: a count
        // of 2 is already met if two replies came earlier.
        for (const auto& n : notes_) seen += n.message == message;
        return seen >= count;
    });
}

void Recorder::HoldOn(std::uint32_t message) {
    std::lock_guard lock(mutex_);
    holdOn_ = message;
}

bool Recorder::WaitHeld() const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return held_; });
}

void Recorder::Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
}

}  // namespace znet::test
