// The suggested transfer quantity: the one rule of the transfer report, used for a single
// requisition line (detail report) and for a group of lines (summary report, transfer
// orders) alike.
//
// A line still needs what is to be issued: required less issued, never below zero. The
// stock of the requisition's warehouse covers that need first; what it does not cover is
// the suggestion, never below zero. Several lines of one item in one warehouse share that
// stock: it is counted once, handed to the lines in the canonical order below, so a line
// gets what the stock left for it and the lines' suggestions add up to the group's.
//
// With quantity method 2 the suggestion is also capped by the stock of the source
// warehouse (the given one, else the main warehouse of the requisition's factory), again
// counted once per item and source and shared in the same order, so the transfer orders
// never ask a source for more than it holds.
//
// Canonical order: item, source, target, requisition warehouse, then date, type, number and
// line. Feeding a group of lines as one demand gives exactly the sum its lines would get,
// because sharing a pool in order is additive.
#pragma once

#include "platform/rtl/System.h"

#include <map>
#include <utility>

enum class TQuantityMethod { Suggested = 1, CappedBySource = 2 };

double OutstandingQuantity(double required, double issued);

class TSuggestionRule {
public:
  explicit TSuggestionRule(TQuantityMethod method) : FMethod(method) {}

  // One demand (a line, or a group of lines) of an item for the requisition warehouse,
  // with that warehouse's stock and the source's; demands arrive in canonical order.
  double Suggest(const AnsiString& item, const AnsiString& warehouse, double warehouseStock,
                 const AnsiString& source, double sourceStock, double outstanding);

private:
  // What a pool still holds, keyed by item and warehouse; set on first use.
  static double& Pool(std::map<std::pair<AnsiString, AnsiString>, double>& pools, const AnsiString& item,
                      const AnsiString& warehouse, double stock);

  TQuantityMethod FMethod;
  std::map<std::pair<AnsiString, AnsiString>, double> FLeft;
};
