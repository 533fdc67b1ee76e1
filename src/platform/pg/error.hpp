#pragma once
// Errors of the PostgreSQL client: what kind of failure it was and, for errors that
// the server reported, the server's own fields.
#include <stdexcept>
#include <string>

namespace fw::pg {

enum class ErrorKind {
  Db,              // the server reported an error
  Connect,         // the connection could not be made or the login was refused
  Closed,          // the connection was lost or closed
  Communication,   // sending or receiving failed
  UnexpectedRows,  // a one-row statement returned another number of rows
  Conversion,      // a value could not be read as the asked type
  Unsupported,     // a statement this client does not carry out (COPY with the client)
};

class Error : public std::runtime_error {
 public:
  struct ServerFields {
    std::string severity;  // "ERROR", "FATAL", ...
    std::string sqlstate;
    std::string message;
    std::string detail;
    std::string hint;
  };

  Error(ErrorKind kind, std::string client_message);
  Error(ServerFields fields);

  ErrorKind kind() const noexcept { return kind_; }
  const ServerFields& server() const noexcept { return server_; }
  const std::string& client_message() const noexcept { return client_message_; }

  // "db error: ERROR: message" (with DETAIL and HINT lines), or the kind's text,
  // ": " and the client's own message.
  std::string display() const;
  // A structured rendering for developers.
  std::string debug() const;

 private:
  ErrorKind kind_;
  ServerFields server_;
  std::string client_message_;
};

const char* kind_text(ErrorKind kind);

}  // namespace fw::pg
