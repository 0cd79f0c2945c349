#include "crawl/crawl_host.h"

#include <poll.h>

#include <vector>

namespace qvl {

void CrawlHost::WaitForActivity(const WaitSocket* sockets, int count, int max_ms) {
  std::vector<pollfd> fds;
  fds.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    pollfd fd{};
    fd.fd = sockets[i].socket;
    fd.events = sockets[i].want_write ? POLLOUT : POLLIN;
    fds.push_back(fd);
  }
  // With no socket this is a plain sleep of max_ms: something else (a name
  // look-up, a cancel) is what the engine waits for.
  poll(fds.data(), fds.size(), max_ms);
}

}  // namespace qvl
