#pragma once

#include <deque>
#include <functional>
#include <string>

namespace fw {

// Hands the driver its commands strictly one after another: a command is started only once the
// one before it has been answered, however long that takes (a settle waits for requests), and the
// end of input is acted on only once every command read before it has been answered. Lives on
// the event thread; each command starts in an event of its own, so a quit ends the app before
// the next command.
class CommandSequence {
  public:
    using Reply = std::function<void(const std::string& line)>;
    // Answers one command line, now or later, exactly once.
    using Handle = std::function<void(const std::string& line, const Reply& reply)>;
    // Runs the work in a later event of the event loop.
    using Post = std::function<void(std::function<void()>)>;

    CommandSequence(Handle handle, Reply reply, Post post, std::function<void()> onEnd);

    // A command line read; it waits its turn.
    void add(std::string line);
    // The end of input.
    void end();

  private:
    void startNextLater();
    void startNext();

    Handle handle_;
    Reply reply_;
    Post post_;
    std::function<void()> onEnd_;
    std::deque<std::string> waiting_;
    bool answering_ = false;  // a command has started and is not answered yet
    bool scheduled_ = false;  // the next start is posted
    bool ended_ = false;
};

}  // namespace fw
