// The items of a collection a form resource lists between < and >, owned in order.
#pragma once

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/FormResource.h"

#include <memory>
#include <vector>

template <class T>
class TStreamableItems : public IStreamableCollection {
public:
  T* Add() { return FItems.emplace_back(std::make_unique<T>()).get(); }
  void Clear() { FItems.clear(); }
  int GetCount() const { return static_cast<int>(FItems.size()); }
  // Raises EListError outside the list.
  T* GetItem(int index) const {
    if (index < 0 || index >= GetCount()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return FItems[size_t(index)].get();
  }
  T* operator[](int index) const { return GetItem(index); }

  void ClearItems() override { Clear(); }
  TPersistent* AddItem() override { return Add(); }

protected:
  // The first item whose Name matches, ignoring case; nullptr when none.
  T* FindNamed(const AnsiString& name) const {
    for (const auto& item : FItems)
      if (SameText(item->Name, name)) return item.get();
    return nullptr;
  }

  std::vector<std::unique_ptr<T>> FItems;
};
