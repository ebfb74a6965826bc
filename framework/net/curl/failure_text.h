#pragma once

#include <curl/curl.h>

#include <string>

namespace fw {

// What went wrong with a request, in the words its failure alert shows: printable text of our
// own (and OpenSSL's fixed reason for a certificate), never a library's message buffer. `easy` is
// the request's handle, still holding what libcurl noted of the failure; `host` the host its
// address names.
std::string failureText(CURLcode code, CURL* easy, const std::string& host);

}  // namespace fw
