#pragma once

#include <functional>
#include <optional>
#include <string>

namespace fw {

// The barcode scanner: one capture at a time. Success gives the decoded text, error a message,
// cancel nothing at all. Whoever presents the capture (the desktop scanner window, the automation
// driver, a test) answers the pending capture through this object.
class Scanner {
public:
    using Success = std::function<void(const std::string& text)>;
    using Failure = std::function<void(const std::string& message)>;

    // A second capture while one is open fails at once with "device busy".
    void capture(Success onSuccess, Failure onError);

    bool pending() const { return pending_.has_value(); }
    // Answers the pending capture; false when none is pending.
    bool answerText(const std::string& text);
    bool answerError(const std::string& message);
    // Decodes the image file; a file without a readable code answers an error.
    bool answerImage(const std::string& path);
    bool cancel();

    // Lets a presenter know when a capture opens.
    void setOnCapture(std::function<void()> cb) { onCapture_ = std::move(cb); }

private:
    struct Capture {
        Success onSuccess;
        Failure onError;
    };
    std::optional<Capture> take();

    std::optional<Capture> pending_;
    std::function<void()> onCapture_;
};

}  // namespace fw
