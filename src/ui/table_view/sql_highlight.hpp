#pragma once
// Token colouring of the SQL editor, one line at a time, and the keyword table that
// the colouring and the completion share.
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/widgets/text.hpp"

namespace fw::ui {

// Upper-case keywords; completion lists its keyword suggestions in this order.
inline constexpr std::array<std::string_view, 100> SQL_KEYWORDS = {
    "SELECT",   "FROM",      "WHERE",      "INSERT",     "INTO",        "VALUES",   "UPDATE",
    "SET",      "DELETE",    "CREATE",     "TABLE",      "DROP",        "ALTER",    "ADD",
    "COLUMN",   "INDEX",     "VIEW",       "TRIGGER",    "JOIN",        "LEFT",     "RIGHT",
    "INNER",    "OUTER",     "CROSS",      "ON",         "AS",          "AND",      "OR",
    "NOT",      "NULL",      "IS",         "IN",         "BETWEEN",     "LIKE",     "ORDER",
    "BY",       "GROUP",     "HAVING",     "LIMIT",      "OFFSET",      "UNION",    "ALL",
    "DISTINCT", "CASE",      "WHEN",       "THEN",       "ELSE",        "END",      "EXISTS",
    "PRIMARY",  "KEY",       "FOREIGN",    "REFERENCES", "DEFAULT",     "CHECK",    "UNIQUE",
    "IF",       "BEGIN",     "COMMIT",     "ROLLBACK",   "TRANSACTION", "WITH",     "RECURSIVE",
    "OVER",     "PARTITION", "ROW_NUMBER", "RANK",       "DENSE_RANK",  "COUNT",    "SUM",
    "AVG",      "MIN",       "MAX",        "COALESCE",   "CAST",        "EXPLAIN",  "ANALYZE",
    "VACUUM",   "REINDEX",   "RETURNING",  "CONFLICT",   "NOTHING",     "UPSERT",   "BOOLEAN",
    "INTEGER",  "BIGINT",    "SERIAL",     "BIGSERIAL",  "TIMESTAMP",   "INTERVAL", "JSONB",
    "ARRAY",    "UUID",      "TRUE",       "FALSE",      "TYPE",        "ENUM",     "SEQUENCE",
    "SCHEMA",   "DATABASE",
};

// The editor's end-of-text marker.
inline constexpr std::string_view CURSOR_BLOCK = "\u2588";

// True when `word` (compared after ASCII upper-casing) is one of SQL_KEYWORDS.
bool is_sql_keyword(std::string_view word);

// One line (no line feeds) as coloured spans; the span texts joined give the line back.
widgets::Line highlight_sql(std::string_view line);
// The spans of the line's first `limit` bytes (a character boundary), coloured as in the
// whole line; the cost does not grow with what follows.
widgets::Line highlight_sql(std::string_view line, std::size_t limit);

// The editor text split at every line feed, each line coloured, the cursor block
// appended to the last line.
std::vector<widgets::Line> editor_lines(const std::string& query);
// The same for what an editor area can show: the first `max_lines` lines, each coloured
// as far as `reach` of it says and cut there; the cursor block only when the text's last
// line is among them.
std::vector<widgets::Line> editor_lines(const std::string& query, std::size_t max_lines,
                                        const std::function<std::size_t(std::string_view)>& reach);

}  // namespace fw::ui
