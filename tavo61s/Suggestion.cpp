#include "tavo61s/Suggestion.h"

#include <algorithm>

double OutstandingQuantity(double required, double issued) { return std::max(0.0, required - issued); }

double& TSuggestionRule::Pool(std::map<std::pair<AnsiString, AnsiString>, double>& pools, const AnsiString& item,
                              const AnsiString& warehouse, double stock) {
  // Negative stock covers nothing and holds nothing to transfer.
  return pools.try_emplace({item, warehouse}, std::max(0.0, stock)).first->second;
}

double TSuggestionRule::Suggest(const AnsiString& item, const AnsiString& warehouse, double warehouseStock,
                                const AnsiString& source, double sourceStock, double outstanding) {
  const double need = std::max(0.0, outstanding);
  double& left = Pool(FLeft, item, warehouse, warehouseStock);
  const double covered = std::min(need, left);
  left -= covered;
  double suggested = need - covered;
  if (FMethod == TQuantityMethod::CappedBySource) {
    // One pool per item and warehouse: a warehouse that is both a requisition's and a
    // source has one stock, whichever use comes first takes it.
    double& sourceLeft = Pool(FLeft, item, source, sourceStock);
    suggested = std::min(suggested, sourceLeft);
    sourceLeft -= suggested;
  }
  return suggested;
}
