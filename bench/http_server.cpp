// The HTTP server with one trivial route, for load tests (bench/wrk/run): GET /ping answers "ok";
// GET /threads answers how many connection threads the server has created.
// Usage: http_bench_server [port]   (127.0.0.1 only; SIGINT or SIGTERM ends it)

#include "api/web/HTTPApplication.h"
#include "platform/sys/Signals.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv) {
  platform::BlockStopSignals();
  mardo::THTTPRouter router;
  router.AddRoute("/ping", [](mardo::TRequest&, mardo::TResponse& response) { response.AddBodyLine("ok"); });
  mardo::THTTPApplication app(router);
  router.AddRoute("/threads", [&app](mardo::TRequest&, mardo::TResponse& response) {
    response.AddBodyLine(std::to_string(app.Server().ThreadCount()));
  });
  app.Server().Settings().BindAddress = "127.0.0.1";
  app.SetPort(argc > 1 ? std::atoi(argv[1]) : 18089);
  try {
    app.Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
