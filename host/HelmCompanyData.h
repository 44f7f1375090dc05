// The host's answers from the company databases: each database is opened by its name when
// a call first names it and stays open for the session; settings, messages and the
// package folder's file list belong to the database the host signed in with.
#pragma once

#include "host/HelmManager.h"

#include <memory>

// A database that cannot be opened (no server folder, a damaged file) makes the call that
// needed it raise EOleException.
std::shared_ptr<THelmData> CompanyHelmData(const AnsiString& sessionDatabase);
