// The price of the web face's passwords: one bcrypt check at htpasswd -B's default cost
// (5) and at cost 10, and a request let through by the gate from its success cache.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "service/BasicAuthGate.h"
#include "service/BcryptCheck.h"

namespace {

// Made by `htpasswd -nbB bench benchpass` and `htpasswd -nbB -C 10 bench benchpass`.
const std::string Cost5 = "$2y$05$An53ZZWactBMnZYZY79TxuXYaCWO1i1dZ1CrbDGAhWRIUOgdp8oeG";
const std::string Cost10 = "$2y$10$p2ArIMtQoNPljO5z6m82uOJ6lZpEjFx84pVo.xwaQ.Gh1DfSKsr/i";

void BcryptCheck(benchmark::State& State, const std::string& Hash) {
  for (auto _ : State) benchmark::DoNotOptimize(dravel::PasswordMatches("benchpass", Hash));
}
BENCHMARK_CAPTURE(BcryptCheck, Cost5, Cost5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BcryptCheck, Cost10, Cost10)->Unit(benchmark::kMillisecond);

void GateRequest(benchmark::State& State) {
  const auto Users = std::filesystem::temp_directory_path() / ("webauth_bench_" + std::to_string(::getpid()));
  std::ofstream(Users) << "bench:" << Cost5 << "\n";
  dravel::TBasicAuthGate Gate({Users, true, static_cast<std::size_t>(State.range(0))}, {});
  dravel::THttpRequest Request;
  Request.PeerAddress = "127.0.0.1";
  Request.Authorization = "Basic YmVuY2g6YmVuY2hwYXNz";  // bench:benchpass
  for (auto _ : State) benchmark::DoNotOptimize(Gate.Refusal(Request));
  std::filesystem::remove(Users);
}
// Arg: the success cache's size (0: a bcrypt check on every request).
BENCHMARK(GateRequest)->Arg(0)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
