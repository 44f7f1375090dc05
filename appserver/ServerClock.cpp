/*
 * Holds a frozen moment or follows the system time, with a mutex over the flag, the moment and the
 * listeners. Set, Advance and Release each change the state under the lock and then call Changed,
 * which notifies every listener.
 */
#include "appserver/ServerClock.h"

#include "platform/rtl/SysUtils.h"

#include <algorithm>

TDateTime TServerClock::Now() const {
  {
    std::lock_guard guard(FLock);
    if (FSet) return FMoment;
  }
  return ::Now();
}

void TServerClock::Set(TDateTime moment) {
  {
    std::lock_guard guard(FLock);
    FSet = true;
    FMoment = moment;
  }
  Changed();
}

void TServerClock::Advance(TDateTime days) {
  {
    std::lock_guard guard(FLock);
    // An unset clock is first pinned to the system time and then moved. For example, 1.0 / 24 days
    // advances it one hour.
    if (!FSet) {
      FMoment = ::Now();
      FSet = true;
    }
    FMoment = FMoment + days;
  }
  Changed();
}

void TServerClock::Release() {
  {
    std::lock_guard guard(FLock);
    FSet = false;
  }
  Changed();
}

bool TServerClock::IsSet() const {
  std::lock_guard guard(FLock);
  return FSet;
}

int TServerClock::AddListener(TListener listener) {
  std::lock_guard guard(FLock);
  const int id = FNextId++;
  FListeners.emplace_back(id, std::move(listener));
  return id;
}

void TServerClock::RemoveListener(int id) {
  std::lock_guard guard(FLock);
  std::erase_if(FListeners, [id](const auto& entry) { return entry.first == id; });
}

void TServerClock::Changed() {
  // The listeners are copied under the lock and called outside it, so a listener may call Now,
  // AddListener or RemoveListener without deadlock. A listener removed during the notification may
  // still be called once.
  std::vector<TListener> listeners;
  {
    std::lock_guard guard(FLock);
    for (const auto& entry : FListeners) listeners.push_back(entry.second);
  }
  for (const auto& listener : listeners) listener();
}
