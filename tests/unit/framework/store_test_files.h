#pragma once

// What the store's tests share: a file's bytes, and the message of a StoreError.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "framework/store/property_store.h"

namespace fw::testing {

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The message of the StoreError `action` throws; "no error" when it throws none.
inline std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const StoreError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace fw::testing
