// The storage of a variant, for the units of platform/ole that read and build variants
// without copying them (the conversions, the binary encoding). Not for use elsewhere.
#pragma once

#include "platform/ole/Variants.h"

#include <utility>

// Keeps a mistyped bound (or a damaged frame) from asking for gigabytes.
inline constexpr int64_t VarArrayMaxElements = int64_t(1) << 24;

struct TVariantAccess {
  template <class T>
  static Variant Make(TVarType type, T value) {
    Variant v;
    v.FVType = type;
    v.FValue.emplace<T>(std::move(value));
    return v;
  }
  // Gives v the type and the value, in place.
  template <class T, class... Args>
  static T& Set(Variant& v, TVarType type, Args&&... args) {
    v.FVType = type;
    return v.FValue.emplace<T>(std::forward<Args>(args)...);
  }
  static int64_t Int(const Variant& v) { return std::get<int64_t>(v.FValue); }
  static double Real(const Variant& v) { return std::get<double>(v.FValue); }
  static bool Bool(const Variant& v) { return std::get<bool>(v.FValue); }
  static const AnsiString& Ansi(const Variant& v) { return std::get<AnsiString>(v.FValue); }
  static const WideString& Wide(const Variant& v) { return std::get<WideString>(v.FValue); }
  static const std::shared_ptr<IAutomationObject>& Dispatch(const Variant& v) {
    return std::get<std::shared_ptr<IAutomationObject>>(v.FValue);
  }
  static TVarArrayData* Array(const Variant& v) {
    const auto* box = std::get_if<Variant::TArrayBox>(&v.FValue);
    return box ? box->Get() : nullptr;
  }
};

