// split_statements on arbitrary bytes: never crashes; every statement is a non-blank
// slice of the input, in input order, with only blanks and semicolons between them and
// at least one semicolon between two statements. For well-formed UTF-8 the result must
// also equal a plain character-by-character model of the splitting rules.
#include "app/split_statements.hpp"

#include "common/fuzz_check.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Only white space and semicolons; bytes that are not UTF-8 are neither.
bool only_blanks_and_semicolons(std::string_view gap, bool& has_semicolon) {
    auto chars = fuzz::decode_strict(gap);
    if (!chars) return false;
    for (const auto& c : *chars) {
        if (c.value == U';') has_semicolon = true;
        else if (!fuzz::is_white_space(c.value)) return false;
    }
    return true;
}

bool is_blank(std::string_view text) {
    auto chars = fuzz::decode_strict(text);
    if (!chars) return false;  // a bad byte is a character, not a blank
    for (const auto& c : *chars)
        if (!fuzz::is_white_space(c.value)) return false;
    return true;
}

// The splitting rules, one character at a time with no shortcuts.
std::vector<std::string> model(std::string_view text, const std::vector<fuzz::CodePoint>& cps) {
    const std::size_t n = cps.size();
    auto at = [&](std::size_t i) { return cps[i].value; };
    auto byte_at = [&](std::size_t i) { return i < n ? cps[i].offset : text.size(); };
    std::vector<std::string> out;
    std::size_t start = 0;
    auto finish = [&](std::size_t end) {
        std::string_view piece = text.substr(byte_at(start), byte_at(end) - byte_at(start));
        if (!is_blank(piece)) out.emplace_back(piece);
    };
    std::size_t i = 0;
    while (i < n) {
        const char32_t c = at(i);
        if (c == U'"') {
            ++i;
            while (i < n && at(i) != U'"') ++i;
            if (i < n) ++i;
        } else if (c == U'\'') {
            ++i;
            while (i < n) {
                if (at(i) == U'\'') {
                    if (i + 1 < n && at(i + 1) == U'\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        } else if (c == U'-' && i + 1 < n && at(i + 1) == U'-') {
            i += 2;
            while (i < n && at(i) != U'\n') ++i;
        } else if (c == U'/' && i + 1 < n && at(i + 1) == U'*') {
            i += 2;
            bool closed = false;
            while (i < n && !closed) {
                if (at(i) == U'*' && i + 1 < n && at(i + 1) == U'/') {
                    i += 2;
                    closed = true;
                } else {
                    ++i;
                }
            }
        } else if (c == U'$') {
            std::size_t k = i + 1;
            while (k < n && at(k) != U'$') ++k;
            if (k >= n) {
                i = n;
                continue;
            }
            const std::size_t len = k - i + 1;  // $tag$
            std::size_t p = k + 1;
            bool closed = false;
            while (p < n && !closed) {
                bool match = n - p >= len;
                for (std::size_t j = 0; match && j < len; ++j) match = at(p + j) == at(i + j);
                if (match) {
                    p += len;
                    closed = true;
                } else {
                    ++p;
                }
            }
            i = closed ? p : n;
        } else if (c == U';') {
            finish(i);
            start = ++i;
        } else {
            ++i;
        }
    }
    finish(n);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> statements = fw::split_statements(input);

    std::size_t cursor = 0;
    for (std::size_t k = 0; k < statements.size(); ++k) {
        const std::string& s = statements[k];
        FUZZ_CHECK(!s.empty());
        FUZZ_CHECK(!is_blank(s));
        // The earliest place is as good as the true one: the gap before it is a prefix of
        // the true gap, and what it shifts past is blank too.
        const std::size_t at = input.find(s, cursor);
        FUZZ_CHECK(at != std::string_view::npos);
        bool has_semicolon = false;
        FUZZ_CHECK(only_blanks_and_semicolons(input.substr(cursor, at - cursor), has_semicolon));
        FUZZ_CHECK(k == 0 || has_semicolon);
        cursor = at + s.size();
    }
    bool ignored = false;
    FUZZ_CHECK(only_blanks_and_semicolons(input.substr(cursor), ignored));

    if (auto cps = fuzz::decode_strict(input)) FUZZ_CHECK(statements == model(input, *cps));
    return 0;
}
