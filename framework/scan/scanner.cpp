/*
 * Keeps at most one pending capture and hands each answer to its callbacks. capture() opens it and
 * tells the presenter; answerText, answerError and cancel close it through take(); answerImage
 * decodes a file first and then answers through one of those two. Every callback and the
 * presenter's hook run through contained().
 */
#include "framework/scan/scanner.h"

#include "framework/core/contain.h"
#include "framework/scan/barcode_decoder.h"

namespace fw {

namespace {
const char* const kBusy = "device busy";
const char* const kNoCode = "No barcode could be read from the image.";
}  // namespace

void Scanner::capture(Success onSuccess, Failure onError) {
    // A busy answer leaves the capture already open untouched.
    if (pending_) {
        contained([&] {
            if (onError) onError(kBusy);
        });
        return;
    }
    pending_ = Capture{std::move(onSuccess), std::move(onError)};
    contained(onCapture_);
}

// Closes the capture before its callback runs, so the callback may open the next one.
std::optional<Scanner::Capture> Scanner::take() {
    std::optional<Capture> capture = std::move(pending_);
    // Moving out of an optional leaves it engaged, so it is reset explicitly.
    pending_.reset();
    return capture;
}

bool Scanner::answerText(const std::string& text) {
    auto capture = take();
    if (!capture) return false;
    contained([&] {
        if (capture->onSuccess) capture->onSuccess(text);
    });
    return true;
}

bool Scanner::answerError(const std::string& message) {
    auto capture = take();
    if (!capture) return false;
    contained([&] {
        if (capture->onError) capture->onError(message);
    });
    return true;
}

bool Scanner::answerImage(const std::string& path) {
    // Checked before decoding, so no file is read when nothing waits for an answer.
    if (!pending_) return false;
    const auto text = decodeBarcodeFile(path);
    return text ? answerText(*text) : answerError(kNoCode);
}

bool Scanner::cancel() {
    return take().has_value();
}

}  // namespace fw
