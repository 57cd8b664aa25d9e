/*
 * Fetches one URL over HTTPS into memory with libcurl and reports either the body with its status
 * code or a readable failure. http_get sets up curl's process-wide state once, then builds an easy
 * handle and a header list that their deleters free on every return. write_body fills the response
 * through a Sink, which also enforces the byte limit. is_https is a separate check that does not
 * touch the network.
 */
#include "updates/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace dp::updates {

namespace {

// Applies only to setting up the connection; the whole request is limited only when
// total_timeout_seconds is set.
constexpr long connect_timeout_seconds = 20;
// A transfer slower than this many bytes per second for the time below is dropped.
constexpr long low_speed_bytes = 64;
constexpr long low_speed_seconds = 30;

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// body points at the response being built; a limit of 0 means no cap. too_large tells a deliberate
// stop apart from curl's other errors.
struct Sink {
  std::string* body;
  std::size_t limit;
  bool too_large = false;
};

// curl calls this once per chunk with size * count bytes. Returning fewer bytes than it was given
// makes curl fail the transfer, so with a limit of 100, a body of 90 and a chunk of 20, 110 > 100
// stops it.
std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::size_t bytes = size * count;
  if (sink->limit && sink->body->size() + bytes > sink->limit) {
    sink->too_large = true;
    return 0;  // makes curl end the transfer
  }
  sink->body->append(data, bytes);
  return bytes;
}

}  // namespace

bool is_https(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  return url.size() > scheme.size() &&
         std::equal(scheme.begin(), scheme.end(), url.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

Result<HttpResponse> http_get(const std::string& url, std::string_view accept, const HttpOptions& options) {
  // curl_global_init must not run on two threads at once; call_once makes concurrent first calls
  // wait for the single initialisation.
  static std::once_flag global_init;
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return fail("the HTTP client could not be started");
  std::unique_ptr<curl_slist, HeaderListDeleter> headers(
      curl_slist_append(nullptr, ("Accept: " + std::string(accept)).c_str()));

  HttpResponse response;
  Sink sink{&response.body, options.max_bytes};
  // Starts empty so that the failure path can tell whether curl wrote a detailed message.
  char error_text[CURL_ERROR_SIZE] = "";
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_USERAGENT, options.user_agent.c_str());
  // The empty string asks curl to offer every encoding it supports and to decode the body before
  // write_body sees it.
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, connect_timeout_seconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, low_speed_bytes);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, low_speed_seconds);
  if (options.total_timeout_seconds) curl_easy_setopt(c, CURLOPT_TIMEOUT, options.total_timeout_seconds);
  // This rejects an answer early when the server announces its size; write_body catches bodies
  // whose size was not announced.
  if (options.max_bytes)
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM-based DNS timeouts
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);

  CURLcode code = curl_easy_perform(c);
  // A stop by write_body and a size announced over the cap give the same message.
  if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED)
    return fail("the server's answer is larger than " + std::to_string(options.max_bytes) + " bytes");
  if (code != CURLE_OK) {
    // The error buffer holds the detailed text (host, port, TLS reason) when curl has one.
    return fail(*error_text ? std::string(error_text) : std::string(curl_easy_strerror(code)));
  }
  // Read only after a successful transfer; an error status such as 404 still comes back as a
  // response, so callers must check status.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace dp::updates
