#pragma once

#include <httplib.h>

namespace localcloud {

// The request header under which a client's Range header reaches the handlers.
inline constexpr const char *kClientRangeHeader = "X-Client-Range";

// The HTTP library's server, except that a request's Range header is handed to the handlers
// untouched (as kClientRangeHeader) instead of being applied by the library, whose handling
// departs from HTTP's rules: it announces a range past the end at its asked length, adds a second
// Content-Range to error replies and refuses units it does not know. The download handler applies
// the rules itself (ByteRange).
class HttpServer : public httplib::Server
{
protected:
    bool process_and_close_socket(socket_t sock) override;
};

} // namespace localcloud
