// The one clock of the application server: what "now" is for request numbers, run times
// and the periodic schedule. It follows the system's local time unless it is set, in which
// case time stands still where it was put until it is moved again; so a schedule can be
// run through months of days in a few milliseconds.
#pragma once

#include "platform/rtl/System.h"

#include <functional>
#include <mutex>
#include <vector>

class TServerClock {
public:
  TDateTime Now() const;
  // From now on the clock reads moment, until moved again or released.
  void Set(TDateTime moment);
  void Advance(TDateTime days);
  // Back to the system's time.
  void Release();
  bool IsSet() const;

  // Called after every change, so a scheduler waiting for a moment looks again.
  using TListener = std::function<void()>;
  int AddListener(TListener listener);
  void RemoveListener(int id);

private:
  void Changed();

  mutable std::mutex FLock;
  bool FSet = false;
  TDateTime FMoment = 0;
  int FNextId = 1;
  std::vector<std::pair<int, TListener>> FListeners;
};
