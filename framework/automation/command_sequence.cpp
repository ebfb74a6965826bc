/*
 * Runs queued command lines one at a time, each started from a posted event once the previous
 * reply has come back, and calls onEnd when input has ended and nothing is left waiting.
 */
#include "framework/automation/command_sequence.h"

#include <utility>

namespace fw {

CommandSequence::CommandSequence(Handle handle, Reply reply, Post post, std::function<void()> onEnd)
    : handle_(std::move(handle)),
      reply_(std::move(reply)),
      post_(std::move(post)),
      onEnd_(std::move(onEnd)) {}

void CommandSequence::add(std::string line) {
    waiting_.push_back(std::move(line));
    startNextLater();
}

void CommandSequence::end() {
    ended_ = true;
    startNextLater();
}

void CommandSequence::startNextLater() {
    // At most one start is posted at a time, and none while a command is being answered, because
    // that command's reply posts the next start.
    if (answering_ || scheduled_) return;
    scheduled_ = true;
    post_([this] {
        scheduled_ = false;
        startNext();
    });
}

void CommandSequence::startNext() {
    if (answering_) return;
    if (waiting_.empty()) {
        if (ended_) onEnd_();
        return;
    }
    answering_ = true;
    const std::string line = std::move(waiting_.front());
    waiting_.pop_front();
    handle_(line, [this](const std::string& answer) {
        reply_(answer);
        answering_ = false;
        startNextLater();
    });
}

}  // namespace fw
