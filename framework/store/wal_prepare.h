#pragma once

#include <string>
#include <thread>

namespace fw {

// Starts the write-ahead log of the store at `path` on a thread of its own, with a connection of
// its own: the log is made, its folder synced and its header written and synced there, so the
// store's first commit of a run (a request's nonce, as a rule) pays one sync instead of three.
// What it writes is the store's own schema version, unchanged. A failure is left to the store's
// own first commit to meet and report.
std::thread prepareWriteAheadLog(const std::string& path);

}  // namespace fw
