// HTTPS GET with libcurl. Only https:// addresses are fetched (redirects
// included), certificates are always verified, and slow or stalled
// transfers end with an error instead of hanging the check.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace dp::updates {

struct HttpOptions {
  std::string user_agent;
  std::string ca_file;  // certificates to trust instead of the system's; empty: the system's
  std::size_t max_bytes = 0;
  long total_timeout_seconds = 0;  // 0: none (downloads), else the whole request
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

bool is_https(std::string_view url);

Result<HttpResponse> http_get(const std::string& url, std::string_view accept, const HttpOptions& options);

}  // namespace dp::updates
