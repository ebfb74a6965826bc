/*
 * Checks fw::CommandSequence, which starts command lines one at a time, each in an event of its
 * own, and starts the next only once the current one is answered. The fixture records the lines
 * started, the answers written and whether the end hook ran. Lines beginning with wait are
 * answered only when the test calls answerHeld; all other lines are answered at once. Posted
 * events sit in a queue that the tests run by hand with runEvents.
 */
#include "framework/automation/command_sequence.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

// A driver stand-in: "wait ..." is answered when the test says so (as a settle is), anything
// else at once. The event loop is a queue the test runs.
class CommandSequenceTest : public ::testing::Test {
  protected:
    // The four callbacks are, in order, the command runner, the answer sink, the event poster and
    // the end hook. The runner records each start before it replies.
    CommandSequenceTest()
        : sequence(
              [this](const std::string& line, const fw::CommandSequence::Reply& reply) {
                  started.push_back(line);
                  // rfind at position 0 is a prefix test, so only lines that begin with wait are
                  // held.
                  if (line.rfind("wait", 0) == 0)
                      held.push_back([reply, line] { reply(line + " done"); });
                  else
                      reply(line + " done");
              },
              [this](const std::string& line) { answers.push_back(line); },
              [this](std::function<void()> f) { events.push_back(std::move(f)); },
              [this] { ended = true; }) {}

    // Keeps running until the queue is empty, including events posted by the events it runs, so
    // one call takes the sequence as far as it can get without a held answer.
    void runEvents() {
        while (!events.empty()) {
            auto next = std::move(events.front());
            events.pop_front();
            next();
        }
    }
    // Held waits are answered oldest first.
    void answerHeld() {
        auto reply = std::move(held.front());
        held.erase(held.begin());
        reply();
    }

    std::vector<std::string> started, answers;
    std::vector<std::function<void()>> held;
    std::deque<std::function<void()>> events;
    bool ended = false;
    // Declared last, so the containers its callbacks reach are built before it and destroyed after
    // it.
    fw::CommandSequence sequence;
};

TEST_F(CommandSequenceTest, CommandsWrittenAheadWaitUntilTheOneBeforeIsAnswered) {
    for (const char* line : {"type", "tap", "wait settle", "indicator", "quit"}) sequence.add(line);
    sequence.end();
    runEvents();
    EXPECT_EQ(started, (std::vector<std::string>{"type", "tap", "wait settle"}));
    EXPECT_EQ(answers, (std::vector<std::string>{"type done", "tap done"}));
    // end() arrives while the settle is open. The indicator and quit read after the settle have
    // not run yet, so the end hook must still wait.
    EXPECT_FALSE(ended) << "the end of input came before the settle was answered";

    // Answering the settle lets the two queued lines run and answer, and only then does the end
    // hook run.
    answerHeld();
    runEvents();
    EXPECT_EQ(started,
              (std::vector<std::string>{"type", "tap", "wait settle", "indicator", "quit"}));
    EXPECT_EQ(answers, (std::vector<std::string>{"type done", "tap done", "wait settle done",
                                                 "indicator done", "quit done"}));
    EXPECT_TRUE(ended);
}

TEST_F(CommandSequenceTest, TheEndOfInputWaitsForTheLastCommandReadToBeAnswered) {
    // Nothing is left waiting behind the settle: only its own answer holds the end back.
    sequence.add("type");
    sequence.add("wait settle");
    runEvents();
    // end() comes after the settle has started, so the settle is the last line read and its answer
    // alone holds the end back.
    sequence.end();
    runEvents();
    EXPECT_FALSE(ended) << "the app ended with the settle unanswered";
    EXPECT_EQ(answers, std::vector<std::string>{"type done"});

    answerHeld();
    runEvents();
    EXPECT_EQ(answers, (std::vector<std::string>{"type done", "wait settle done"}));
    EXPECT_TRUE(ended);
}

TEST_F(CommandSequenceTest, EachCommandStartsInAnEventOfItsOwn) {
    // So that a quit ends the event loop before the command after it starts.
    sequence.add("quit");
    sequence.add("tap");
    // Two lines were added but only one event is posted: the tap is posted only once the quit has
    // been answered.
    ASSERT_EQ(events.size(), 1u);
    events.front()();
    events.pop_front();
    EXPECT_EQ(started, std::vector<std::string>{"quit"});
    // The quit is answered inside its own event, and that answer posts the tap's event without
    // running it.
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(CommandSequenceTest, EndOfInputWithNothingPendingEndsAtOnce) {
    // With nothing started or queued, end() alone is enough for the end hook to run.
    sequence.end();
    runEvents();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(started.empty());
}

TEST_F(CommandSequenceTest, ALineReadWhileWaitingIsStartedAfterTheAnswer) {
    sequence.add("wait settle");
    runEvents();
    // The indicator is read while the settle waits; it neither starts nor is answered until the
    // settle's answer arrives.
    sequence.add("indicator");
    runEvents();
    EXPECT_EQ(started, std::vector<std::string>{"wait settle"});
    answerHeld();
    runEvents();
    EXPECT_EQ(answers, (std::vector<std::string>{"wait settle done", "indicator done"}));
}

}  // namespace
