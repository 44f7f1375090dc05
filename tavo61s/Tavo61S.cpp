// TAVO61S.dll: the report program's server library. GetSvrController answers the controller
// the option form and the job runner call; the class "TAVO61S.Class1" is the same controller
// for callers that reach the library through its ProgID.
#include "tavo61s/Tavo61SvrCtrl.h"

#include "platform/ole/ComObj.h"
#include "platform/rtl/SysUtils.h"

namespace {

class TTavo61Class : public TAutoObject {
public:
  TTavo61Class() {
    RegisterMethod("GetVersion", [this](std::span<Variant>) { return Variant(FController.GetVersion()); }, 0);
    RegisterMethod("GetProgramId", [this](std::span<Variant>) { return Variant(FController.GetProgramId()); }, 0);
    RegisterMethod("GetMessageText", [this](std::span<Variant>) { return Variant(FController.GetMessageText()); }, 0);
    RegisterMethod("Run", [this](std::span<Variant> args) {
      FController.Run(args[0]);
      return Variant();
    }, 1);
  }

private:
  TTavo61SvrController FController;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) TSvrController* GetSvrController() {
  try {
    return new TTavo61SvrController();
  } catch (...) {
    return nullptr;
  }
}

extern "C" __attribute__((visibility("default"))) bool DllCreateObject(const char* progId,
                                                               std::shared_ptr<IAutomationObject>* out) {
  try {
    if (!progId || !out || !SameText(progId, "TAVO61S.Class1")) return false;
    *out = std::make_shared<TTavo61Class>();
    return true;
  } catch (...) {
    return false;
  }
}
