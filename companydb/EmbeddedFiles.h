// The data files compiled into the library, as UTF-8 text.
#pragma once

#include <string_view>

std::string_view CompanySchemaText();  // Schema.sql
std::string_view QueryCatalogText();   // QueryCatalog.txt
