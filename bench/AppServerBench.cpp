// The application server's wire: the cost of encoding and decoding a job's parameters,
// and "Request" from 8 concurrent clients over loopback beside a raw loopback round trip
// of the same bytes, measured in the same run.
//
// The raw baseline: a plain TCP server that reads each request frame and writes back the
// very bytes our server answers, with no decoding, no call and no encoding, and clients
// that write the request frame and read the answer. The ratio of our latency to the raw
// one is what the transport costs (goal: at most 2, and at least 5,000 requests/s).
#include "appserver/Listener.h"

#include "platform/ole/ComObj.h"
#include "platform/ole/VarStream.h"
#include "platform/vcl/SConnect.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int RequestsPerClient = 1500;
constexpr const char* ServerName = "Bench.ReportCounter";

// A job as the option form submits it: environment, condition values, condition texts,
// dynamic dates and the schedule, all wide texts in nested arrays.
Variant JobParameters() {
  auto texts = [](int n, const char16_t* stem) {
    std::vector<Variant> v;
    for (int i = 0; i < n; ++i) v.push_back(WideString(stem) + char16_t(u'0' + i % 10));
    return VarArrayOf(v);
  };
  std::vector<Variant> conditions;
  for (int i = 0; i < 14; ++i) conditions.push_back(VarArrayOf({WideString(u"仓库代号"), texts(2, u"W")}));
  return VarArrayOf({texts(9, u"ADMIN-KV01-"), VarArrayOf(conditions), texts(14, u"条件说明文字"),
                     VarArrayOf({texts(3, u"edDate"), texts(3, u"上月")}),
                     VarArrayOf({u"r", u"08:30", u"1", u"20240101"})});
}

void BM_EncodeJobParameters(benchmark::State& state) {
  const Variant job = JobParameters();
  size_t bytes = 0;
  for (auto _ : state) {
    TVarBytes out = VarToBytes(job);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * bytes));
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_EncodeJobParameters)->Unit(benchmark::kMicrosecond);

void BM_DecodeJobParameters(benchmark::State& state) {
  const TVarBytes bytes = VarToBytes(JobParameters());
  for (auto _ : state) {
    Variant v = VarFromBytes(bytes);
    benchmark::DoNotOptimize(&v);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeJobParameters)->Unit(benchmark::kMicrosecond);

// ---- Loopback -------------------------------------------------------------------------

// What the server does with a submission at the transport's level: checks its shape and
// answers the next job number.
class TBenchServer : public TAutoObject {
public:
  TBenchServer() {
    RegisterMethod("Request", [this](std::span<Variant> args) -> Variant {
      if (VarArrayDimCount(args[0]) != 1 || VarArrayHighBound(args[0], 1) != 4) return "ERROR";
      return Variant(AnsiString(std::to_string(++Jobs)));
    }, 1);
  }
  int Jobs = 0;
};

using TClock = std::chrono::steady_clock;

struct TRun {
  std::vector<double> Micros;  // one per request
  double Seconds = 0;
};

// Runs body(client, samples) in as many threads at once and gathers the latencies.
template <class F>
TRun LoadRun(int clients, F&& body) {
  std::vector<std::vector<double>> samples(static_cast<size_t>(clients));
  std::vector<std::thread> threads;
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&, c] {
      samples[size_t(c)].reserve(RequestsPerClient);
      body(c, samples[size_t(c)], ready, go);
    });
  while (ready.load() < clients) std::this_thread::yield();
  const auto begin = TClock::now();
  go = true;
  for (std::thread& t : threads) t.join();
  TRun run;
  run.Seconds = std::chrono::duration<double>(TClock::now() - begin).count();
  for (auto& s : samples) run.Micros.insert(run.Micros.end(), s.begin(), s.end());
  std::sort(run.Micros.begin(), run.Micros.end());
  return run;
}

double Percentile(const TRun& run, double p) {
  if (run.Micros.empty()) return 0;
  return run.Micros[std::min(run.Micros.size() - 1, size_t(p * double(run.Micros.size())))];
}

int RawSocket() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

bool ReadAll(int fd, uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t got = read(fd, p, n);
    if (got <= 0) return false;
    p += got;
    n -= size_t(got);
  }
  return true;
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t put = send(fd, p, n, MSG_NOSIGNAL);
    if (put <= 0) return false;
    p += put;
    n -= size_t(put);
  }
  return true;
}

// The raw server: one thread per connection, frames read whole and answered with the
// given bytes.
class TRawServer {
public:
  explicit TRawServer(TVarBytes answer) : Answer(std::move(answer)) {
    Listen = RawSocket();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(Listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(Listen, reinterpret_cast<sockaddr*>(&addr), &len);
    Port = ntohs(addr.sin_port);
    listen(Listen, 64);
    Acceptor = std::thread([this] {
      for (;;) {
        const int fd = accept(Listen, nullptr, nullptr);
        if (fd < 0) return;
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Workers.emplace_back([this, fd] {
          uint8_t header[4];
          TVarBytes body;
          while (ReadAll(fd, header, 4)) {
            body.resize(RemoteFrameLength(header));
            if (!ReadAll(fd, body.data(), body.size()) || !WriteAll(fd, Answer.data(), Answer.size())) break;
          }
          close(fd);
        });
      }
    });
  }
  ~TRawServer() {
    shutdown(Listen, SHUT_RDWR);
    close(Listen);
    Acceptor.join();
    for (std::thread& t : Workers) t.join();
  }
  int Port = 0;

private:
  TVarBytes Answer;
  int Listen = -1;
  std::thread Acceptor;
  std::vector<std::thread> Workers;
};

TRun RawRun(int clients, int port, const TVarBytes& request, size_t answerSize) {
  return LoadRun(clients, [&](int, std::vector<double>& samples, std::atomic<int>& ready, std::atomic<bool>& go) {
    const int fd = RawSocket();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    TVarBytes answer(answerSize);
    ++ready;
    while (!go) std::this_thread::yield();
    for (int i = 0; i < RequestsPerClient; ++i) {
      const auto t0 = TClock::now();
      if (!WriteAll(fd, request.data(), request.size()) || !ReadAll(fd, answer.data(), answer.size())) break;
      samples.push_back(std::chrono::duration<double, std::micro>(TClock::now() - t0).count());
    }
    close(fd);
  });
}

TRun RequestRun(int clients, int port, const Variant& job) {
  return LoadRun(clients, [&](int, std::vector<double>& samples, std::atomic<int>& ready, std::atomic<bool>& go) {
    TSocketConnection conn(nullptr);
    conn.SetAddress("127.0.0.1");
    conn.SetPort(port);
    conn.SetServerName(ServerName);
    conn.Open();
    const Variant server = conn.GetAppServer();
    std::vector<Variant> args = {job};
    ++ready;
    while (!go) std::this_thread::yield();
    for (int i = 0; i < RequestsPerClient; ++i) {
      const auto t0 = TClock::now();
      const Variant number = Call(server, "Request", args);  // by reference, as the form passes it
      samples.push_back(std::chrono::duration<double, std::micro>(TClock::now() - t0).count());
      benchmark::DoNotOptimize(&number);
    }
  });
}

// One run of each, alternating, several times; the counters give the median run of each.
void BM_LoopbackRequest(benchmark::State& state) {
  const int clients = int(state.range(0));
  const Variant job = JobParameters();
  TListenerOptions options;
  options.Threads = clients;  // as many as the raw server has, one per connection
  TAppServerListener listener(options);
  listener.RegisterServer(ServerName, [] { return std::make_shared<TBenchServer>(); });
  const int port = listener.Start();
  const Variant jobArgs[] = {job};
  const TVarBytes request = EncodeRemoteRequest(roMethod, "Request", jobArgs);
  // What our server answers: the job number, and no argument back since the call changed none.
  const TRemoteRequest decoded = DecodeRemoteRequest(TByteSpan(request).subspan(RemoteFrameHeaderSize));
  TVarBytes answer;
  EncodeRemoteAnswer(answer, Variant(AnsiString("1000")), decoded.Args, decoded.ArgBytes);
  TRawServer raw(answer);

  std::vector<TRun> ours, base;
  for (auto _ : state) {
    base.push_back(RawRun(clients, raw.Port, request, answer.size()));
    ours.push_back(RequestRun(clients, port, job));
  }
  auto median = [](std::vector<TRun>& runs, auto key) {
    std::vector<double> v;
    for (const TRun& r : runs) v.push_back(key(r));
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const auto rate = [](const TRun& r) { return double(r.Micros.size()) / r.Seconds; };
  const auto p50 = [](const TRun& r) { return Percentile(r, 0.50); };
  const auto p99 = [](const TRun& r) { return Percentile(r, 0.99); };
  state.counters["req_per_s"] = median(ours, rate);
  state.counters["p50_us"] = median(ours, p50);
  state.counters["p99_us"] = median(ours, p99);
  state.counters["raw_req_per_s"] = median(base, rate);
  state.counters["raw_p50_us"] = median(base, p50);
  state.counters["raw_p99_us"] = median(base, p99);
  state.counters["p50_ratio"] = median(ours, p50) / median(base, p50);
  state.counters["p99_ratio"] = median(ours, p99) / median(base, p99);
  state.counters["request_bytes"] = double(request.size());
  state.counters["answer_bytes"] = double(answer.size());
}
// 8 concurrent clients is the measure; one client shows the latency without contention.
BENCHMARK(BM_LoopbackRequest)->ArgName("clients")->Arg(8)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
