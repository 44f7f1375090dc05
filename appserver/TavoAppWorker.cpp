// Runs one job of the application server through a program's server library and
// answers how it went (see JobRunner.h). Started by the server, one process a run.
#include "appserver/JobRunner.h"

#include "platform/ole/VarStream.h"
#include "platform/win/Prefix.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

int Answer(const TRunOutcome& outcome) {
  const TVarBytes bytes = VarToBytes(VarArrayOf({Variant(outcome.Succeeded), Variant(outcome.Message)}));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(1, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return 2;
    done += static_cast<size_t>(n);
  }
  return outcome.Succeeded ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    for (int i = 1; i + 1 < argc; ++i)
      if (std::strcmp(argv[i], "--prefix") == 0 && argv[i + 1][0]) SetPrefix(argv[i + 1]);
    const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    const Variant request = VarFromBytes(std::span(reinterpret_cast<const uint8_t*>(input.data()), input.size()));
    return Answer(RunServerLibrary(VarToStr(request.GetElement({0})), request.GetElement({1})));
  } catch (const std::exception& e) {
    return Answer({false, "The worker cannot run the job: " + AnsiString(e.what())});
  }
}
