// A program server library for the job runner's tests, built three times: one records
// each run it is given (one line a run in runs.log of the prefix: the parameter array in
// its literal form) and fails when the first condition value is "FAIL"; one crashes; one
// never returns.
#include "module/entry/SvrController.h"
#include "platform/ole/Variants.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

class TTestSvrController : public TSvrController {
public:
  WideString GetVersion() override { return u"1.0"; }
  WideString GetProgramId() override { return u"TAVOTEST"; }
  WideString GetMessageText() override { return FMessage; }

  void Run(const Variant& params) override {
#if TEST_SVR_BEHAVIOUR == 1
    std::raise(SIGSEGV);
#elif TEST_SVR_BEHAVIOUR == 2
    for (int i = 0; i < 3600; ++i) sleep(1);
#endif
    const char* prefix = std::getenv("TAVO_PREFIX");
    std::ofstream log(std::string(prefix ? prefix : ".") + "/runs.log", std::ios::app);
    log << VarToLiteral(params) << "\n";
    const Variant conditions = params.GetElement({SvrParam::Conditions});
    const std::string number = VarToStr(params.GetElement({SvrParam::RequestNumber}));
    const Variant first = conditions.GetElement({1});
    if (VarIsStr(first) && VarToStr(first) == "FAIL") {
      FMessage = u"the run was told to fail";
      throw Exception("report " + number + " failed: the conditions ask for it");
    }
    FMessage.clear();
    for (const char c : "report " + number + " done") FMessage.push_back(char16_t(c));
  }

private:
  WideString FMessage;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) TSvrController* GetSvrController() {
  return new TTestSvrController();
}
