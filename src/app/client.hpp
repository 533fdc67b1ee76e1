#pragma once
// Opening connections from a ConnectionConfig.
#include <string>

#include "app/app_error.hpp"
#include "app/catalog.hpp"
#include "app/session_use.hpp"
#include "platform/pg/connection.hpp"

namespace fw {

// "host=... port=... dbname=... user=..." and "password=..." when one is set; values
// are quoted the libpq way where they need it. Connecting does not use it: the values go
// to the client library as keyword/value pairs (open_connection), which no value can
// break out of.
std::string connection_string(const ConnectionConfig& config);

// The server settings given at the start of a connection for `use`.
pg::Settings session_settings(SessionUse use);

// Connects with the configuration's values passed literally to the client library and
// the settings of `use`; text comes in UTF-8 (a SQL_ASCII database's as stored). A
// connection that breaks later writes "connection error: {}" to standard error. Client
// failures become AppError.
pg::Connection open_connection(const ConnectionConfig& config, SessionUse use = SessionUse::Reads);

// A client failure as an AppError with the client's display text and description.
AppError to_app_error(const pg::Error& error);

}  // namespace fw
