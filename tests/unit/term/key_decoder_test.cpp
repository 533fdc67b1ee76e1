/*
 * Checks how terminal input bytes become key, mouse, resize and paste events. The table test feeds
 * each case's reads through one KeyDecoder. While more input may follow, it drains with
 * next(true); once the terminal is quiet, it drains with next(false). The result is compared with
 * events built by small helpers, and describe renders both lists when they differ. Other tests
 * call decode_event directly to check incomplete prefixes and byte counts. The rest drive feed,
 * next, in_paste and has_pending on an unended paste, an endless sequence and a long run of Esc
 * bytes.
 */
#include "platform/term/key_decoder.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace fw::term {
namespace {

// Prints every field as a number, so a failure shows which field differs. Alternatives not listed
// here print as an empty string.
std::string describe(const Event& e) {
  std::ostringstream os;
  if (const auto* k = std::get_if<KeyEvent>(&e)) {
    os << "key(" << int(k->code.key) << " ch=" << std::uint32_t(k->code.ch)
       << " f=" << int(k->code.number) << " mods=" << int(k->modifiers.bits)
       << " kind=" << int(k->kind) << ")";
  } else if (const auto* m = std::get_if<MouseEvent>(&e)) {
    os << "mouse(kind=" << int(m->kind) << " button=" << int(m->button) << " at " << m->column
       << "," << m->row << " mods=" << int(m->modifiers.bits) << ")";
  } else if (const auto* r = std::get_if<ResizeEvent>(&e)) {
    os << "resize(" << r->columns << "x" << r->rows << ")";
  } else if (const auto* p = std::get_if<PasteEvent>(&e)) {
    os << "paste(";
    // Using unsigned char keeps bytes of 0x80 and above out of the control test. They are printed
    // raw.
    for (unsigned char c : p->text) {
      if (c < 0x20 || c == 0x7f) {
        // Control bytes are written as \x plus hex with no padding, so CR (0x0d) shows as \xd.
        // This makes CR and LF differences visible in paste text.
        os << "\\x" << std::hex << int(c) << std::dec;
      } else {
        os << c;
      }
    }
    os << ")";
  }
  return os.str();
}

// Joins the descriptions, each followed by a space. An empty list gives an empty string.
std::string describe(const std::vector<Event>& es) {
  std::string out;
  for (const auto& e : es) out += describe(e) + " ";
  return out;
}

// Builds the expected KeyEvent, defaulting to no modifiers and a press. Tests that expect Shift or
// a release or repeat kind pass them explicitly.
Event k(KeyCode code, KeyModifiers mods = KeyModifiers::NONE,
        KeyEventKind kind = KeyEventKind::Press) {
  KeyEvent e;
  e.code = code;
  e.modifiers = mods;
  e.kind = kind;
  return e;
}
Event ch(char32_t c, KeyModifiers mods = KeyModifiers::NONE) {
  return k(KeyCode::character(c), mods);
}
Event paste(std::string text) { return PasteEvent{std::move(text)}; }
// Expected columns and rows are zero-based. For example, the "sgr mouse press" case reports 10;5
// and expects column 9, row 4.
Event mouse(MouseEventKind kind, MouseButton b, std::uint16_t col, std::uint16_t row,
            KeyModifiers mods = KeyModifiers::NONE) {
  MouseEvent m;
  m.kind = kind;
  m.button = b;
  m.column = col;
  m.row = row;
  m.modifiers = mods;
  return m;
}

// Short names, combined with | where a case expects several modifiers.
const KeyModifiers CTRL = KeyModifiers::CONTROL;
const KeyModifiers ALT = KeyModifiers::ALT;
const KeyModifiers SHIFT = KeyModifiers::SHIFT;

// Feeds the chunks one by one as separate reads; the terminal goes quiet
// only after the last one.
std::vector<Event> decode_reads(const std::vector<std::string>& chunks) {
  // One decoder lasts across all chunks, so a sequence cut between reads is carried over and
  // decodes once.
  KeyDecoder d;
  std::vector<Event> out;
  for (const auto& c : chunks) {
    // Draining with next(true) holds back a sequence that may still grow. Draining with
    // next(false) after the last chunk resolves what remains: a lone Esc becomes Esc, an
    // unfinished sequence is dropped, and an open paste is emitted.
    d.feed(c);
    while (auto e = d.next(true)) out.push_back(*e);
  }
  while (auto e = d.next(false)) out.push_back(*e);
  return out;
}

// One table row: a label for failure messages, the reads as they arrive, and the events expected.
struct Case {
  const char* name;
  std::vector<std::string> reads;
  std::vector<Event> expected;
};

// Every row runs on a fresh decoder. EXPECT_EQ lets the remaining rows still run after a mismatch.
TEST(KeyDecoder, BytesToEvents) {
  const std::vector<Case> cases = {
      {"ascii letter", {"a"}, {ch(U'a')}},
      {"upper case carries shift", {"Q"}, {ch(U'Q', SHIFT)}},
      {"two-byte utf-8", {"\xc3\xa9"}, {ch(U'é')}},
      {"three-byte utf-8", {"\xe4\xb8\xad"}, {ch(U'中')}},
      {"four-byte utf-8", {"\xf0\x9f\x98\x80"}, {ch(U'\U0001F600')}},
      {"invalid byte dropped",
       {"\xff"
        "a"},
       {ch(U'a')}},
      {"overlong encoding dropped",
       {"\xc0\xaf"
        "b"},
       {ch(U'b')}},
      {"enter", {"\r"}, {k(Key::Enter)}},
      {"line feed is enter", {"\n"}, {k(Key::Enter)}},
      {"tab", {"\t"}, {k(Key::Tab)}},
      {"backspace as DEL", {"\x7f"}, {k(Key::Backspace)}},
      {"backspace as BS", {"\x08"}, {k(Key::Backspace)}},
      {"ctrl+c", {"\x03"}, {ch(U'c', CTRL)}},
      {"ctrl+q", {"\x11"}, {ch(U'q', CTRL)}},
      {"ctrl+s", {"\x13"}, {ch(U's', CTRL)}},
      {"ctrl+z", {"\x1a"}, {ch(U'z', CTRL)}},
      {"ctrl+backslash", {"\x1c"}, {ch(U'\\', CTRL)}},
      {"ctrl+space", {std::string(1, '\0')}, {ch(U' ', CTRL)}},
      {"lone esc", {"\x1b"}, {k(Key::Esc)}},
      {"alt+letter", {"\x1bq"}, {ch(U'q', ALT)}},
      {"ctrl+alt+q", {"\x1b\x11"}, {ch(U'q', CTRL | ALT)}},
      {"alt+utf-8", {"\x1b\xc3\xa9"}, {ch(U'é', ALT)}},
      {"esc esc", {"\x1b\x1b"}, {k(Key::Esc, ALT)}},
      {"alt+up (esc prefix)", {"\x1b\x1b[A"}, {k(Key::Up, ALT)}},
      {"esc then [ alone is alt+[", {"\x1b["}, {ch(U'[', ALT)}},
      {"arrows",
       {"\x1b[A\x1b[B\x1b[C\x1b[D"},
       {k(Key::Up), k(Key::Down), k(Key::Right), k(Key::Left)}},
      {"ss3 arrows", {"\x1bOA\x1bOD"}, {k(Key::Up), k(Key::Left)}},
      {"ctrl+up", {"\x1b[1;5A"}, {k(Key::Up, CTRL)}},
      {"shift+left", {"\x1b[1;2D"}, {k(Key::Left, SHIFT)}},
      {"ctrl+alt+shift+right", {"\x1b[1;8C"}, {k(Key::Right, SHIFT | ALT | CTRL)}},
      {"home and end",
       {"\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~\x1bOH\x1bOF"},
       {k(Key::Home), k(Key::End), k(Key::Home), k(Key::End), k(Key::Home), k(Key::End),
        k(Key::Home), k(Key::End)}},
      {"insert delete pages",
       {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"},
       {k(Key::Insert), k(Key::Delete), k(Key::PageUp), k(Key::PageDown)}},
      {"ctrl+delete", {"\x1b[3;5~"}, {k(Key::Delete, CTRL)}},
      {"f1-f4 ss3",
       {"\x1bOP\x1bOQ\x1bOR\x1bOS"},
       {k(KeyCode::function(1)), k(KeyCode::function(2)), k(KeyCode::function(3)),
        k(KeyCode::function(4))}},
      {"shift+f1 csi", {"\x1b[1;2P"}, {k(KeyCode::function(1), SHIFT)}},
      {"f5-f12",
       {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"},
       {k(KeyCode::function(5)), k(KeyCode::function(6)), k(KeyCode::function(7)),
        k(KeyCode::function(8)), k(KeyCode::function(9)), k(KeyCode::function(10)),
        k(KeyCode::function(11)), k(KeyCode::function(12))}},
      {"ctrl+f12", {"\x1b[24;5~"}, {k(KeyCode::function(12), CTRL)}},
      {"backtab", {"\x1b[Z"}, {k(Key::BackTab, SHIFT)}},
      {"keypad enter", {"\x1bOM"}, {k(Key::Enter)}},
      {"release kind", {"\x1b[1;1:3A"}, {k(Key::Up, KeyModifiers::NONE, KeyEventKind::Release)}},
      {"repeat kind", {"\x1b[1;5:2B"}, {k(Key::Down, CTRL, KeyEventKind::Repeat)}},
      {"u protocol ctrl+q", {"\x1b[113;5u"}, {ch(U'q', CTRL)}},
      {"u protocol release",
       {"\x1b[97;1:3u"},
       {k(KeyCode::character(U'a'), KeyModifiers::NONE, KeyEventKind::Release)}},
      {"u protocol esc", {"\x1b[27u"}, {k(Key::Esc)}},
      {"u protocol surrogate dropped",
       {"\x1b[55296u"
        "\x1b[57343u"
        "z"},
       {ch(U'z')}},
      // xterm with modifyOtherKeys: CSI 27 ; mods ; code ~
      {"modifyOtherKeys ctrl keys",
       {"\x1b[27;5;113~\x1b[27;5;115~\x1b[27;5;119~"},
       {ch(U'q', CTRL), ch(U's', CTRL), ch(U'w', CTRL)}},
      {"modifyOtherKeys ctrl+alt and shifted character",
       {"\x1b[27;7;113~\x1b[27;6;81~"},
       {ch(U'q', CTRL | ALT), ch(U'Q', CTRL | SHIFT)}},
      {"modifyOtherKeys named keys",
       {"\x1b[27;5;13~\x1b[27;2;9~"},
       {k(Key::Enter, CTRL), k(Key::Tab, SHIFT)}},
      {"modifyOtherKeys split", {"\x1b[27;5", ";11", "3~"}, {ch(U'q', CTRL)}},
      {"modifyOtherKeys surrogate dropped",
       {"\x1b[27;5;55296~"
        "z"},
       {ch(U'z')}},
      // urxvt: a numbered key ending in $ (shift), ^ (ctrl) or @ (ctrl+shift)
      {"urxvt shift+home between keys",
       {"ab\x1b[7$cd"},
       {ch(U'a'), ch(U'b'), k(Key::Home, SHIFT), ch(U'c'), ch(U'd')}},
      {"urxvt shifted keys",
       {"\x1b[8$\x1b[3$\x1b[2$\x1b[5$\x1b[6$\x1b[23$"},
       {k(Key::End, SHIFT), k(Key::Delete, SHIFT), k(Key::Insert, SHIFT), k(Key::PageUp, SHIFT),
        k(Key::PageDown, SHIFT), k(KeyCode::function(11), SHIFT)}},
      {"urxvt ctrl keys",
       {"\x1b[7^\x1b[8^\x1b[3^\x1b[6^\x1b[11^"},
       {k(Key::Home, CTRL), k(Key::End, CTRL), k(Key::Delete, CTRL), k(Key::PageDown, CTRL),
        k(KeyCode::function(1), CTRL)}},
      {"urxvt ctrl+shift keys",
       {"\x1b[7@\x1b[3@x"},
       {k(Key::Home, CTRL | SHIFT), k(Key::Delete, CTRL | SHIFT), ch(U'x')}},
      {"urxvt split before the ending", {"\x1b[7", "$", "c"}, {k(Key::Home, SHIFT), ch(U'c')}},
      {"urxvt ending on an unknown number dropped",
       {"\x1b[99$"
        "z"},
       {ch(U'z')}},
      {"a $ after parameters stays an intermediate",
       {"\x1b[4;2$y"
        "z"},
       {ch(U'z')}},
      {"unknown csi dropped",
       {"\x1b[99X"
        "z"},
       {ch(U'z')}},
      {"focus report dropped",
       {"\x1b[I\x1b[O"
        "z"},
       {ch(U'z')}},
      {"device reply dropped",
       {"\x1b[?62;c"
        "z"},
       {ch(U'z')}},
      {"a paste's end marker alone is dropped",
       {"\x1b[201~"
        "z"},
       {ch(U'z')}},
      {"broken csi does not swallow the next key", {"\x1b[1;\x03"}, {ch(U'c', CTRL)}},

      {"sgr mouse press",
       {"\x1b[<0;10;5M"},
       {mouse(MouseEventKind::Down, MouseButton::Left, 9, 4)}},
      {"sgr mouse release",
       {"\x1b[<2;10;5m"},
       {mouse(MouseEventKind::Up, MouseButton::Right, 9, 4)}},
      {"sgr mouse middle with ctrl",
       {"\x1b[<17;1;1M"},
       {mouse(MouseEventKind::Down, MouseButton::Middle, 0, 0, CTRL)}},
      {"sgr mouse drag", {"\x1b[<32;3;4M"}, {mouse(MouseEventKind::Drag, MouseButton::Left, 2, 3)}},
      {"sgr mouse move",
       {"\x1b[<35;3;4M"},
       {mouse(MouseEventKind::Moved, MouseButton::None, 2, 3)}},
      {"sgr wheel",
       {"\x1b[<64;1;1M\x1b[<65;1;1M"},
       {mouse(MouseEventKind::ScrollUp, MouseButton::None, 0, 0),
        mouse(MouseEventKind::ScrollDown, MouseButton::None, 0, 0)}},
      {"sgr large coordinates",
       {"\x1b[<0;300;200M"},
       {mouse(MouseEventKind::Down, MouseButton::Left, 299, 199)}},
      {"x10 mouse press", {"\x1b[M !!"}, {mouse(MouseEventKind::Down, MouseButton::Left, 0, 0)}},
      {"x10 mouse release", {"\x1b[M#*+"}, {mouse(MouseEventKind::Up, MouseButton::None, 9, 10)}},
      {"x10 wheel with shift",
       {"\x1b[Md!!"},
       {mouse(MouseEventKind::ScrollUp, MouseButton::None, 0, 0, SHIFT)}},
      {"urxvt mouse", {"\x1b[32;5;6M"}, {mouse(MouseEventKind::Down, MouseButton::Left, 4, 5)}},
      {"mouse between keys never leaks",
       {"a\x1b[<0;12;3Mb\x1b[M !!c"},
       {ch(U'a'), mouse(MouseEventKind::Down, MouseButton::Left, 11, 2), ch(U'b'),
        mouse(MouseEventKind::Down, MouseButton::Left, 0, 0), ch(U'c')}},

      // Split reads: a sequence cut anywhere still decodes once.
      {"split csi after esc", {"\x1b", "[A"}, {k(Key::Up)}},
      {"split csi inside params", {"\x1b[1;", "5A"}, {k(Key::Up, CTRL)}},
      {"split ss3", {"\x1bO", "P"}, {k(KeyCode::function(1))}},
      {"split utf-8", {"\xe4", "\xb8", "\xad"}, {ch(U'中')}},
      {"split sgr mouse",
       {"\x1b[<0;1", "0;5", "M"},
       {mouse(MouseEventKind::Down, MouseButton::Left, 9, 4)}},
      {"split x10 mouse",
       {"\x1b[M", " !", "!"},
       {mouse(MouseEventKind::Down, MouseButton::Left, 0, 0)}},
      {"split alt prefix", {"\x1b", "x"}, {ch(U'x', ALT)}},
      {"keys then esc at end of read", {"ab\x1b"}, {ch(U'a'), ch(U'b'), k(Key::Esc)}},
      {"many keys in one read", {"jjk\r"}, {ch(U'j'), ch(U'j'), ch(U'k'), k(Key::Enter)}},
      {"unfinished sequence at quiet is dropped", {"\x1b[1;5"}, {}},

      // Bracketed pastes: the text between the markers, one event.
      {"paste with keys around it",
       {"a\x1b[200~select i\rfrom alpha\rlimit 3;\x1b[201~b"},
       {ch(U'a'), paste("select i\nfrom alpha\nlimit 3;"), ch(U'b')}},
      {"CR, LF and CR LF are one line break each",
       {"\x1b[200~a\rb\nc\r\nd\n\re\r\r\x1b[201~"},
       {paste("a\nb\nc\nd\n\ne\n\n")}},
      {"CR LF split between reads", {"\x1b[200~a\r", "\nb\x1b[201~"}, {paste("a\nb")}},
      {"start marker split", {"\x1b[2", "00~x\x1b[201~"}, {paste("x")}},
      {"end marker split anywhere", {"\x1b[200~ab\x1b", "[20", "1", "~c"}, {paste("ab"), ch(U'c')}},
      {"what only looks like the end marker's start is text",
       {"\x1b[200~a\x1b[20", "0~b\x1b[201~"},
       {paste("a\x1b[200~b")}},
      {"keys, escape sequences and controls inside are text",
       {"\x1b[200~\t?[]\x1b[A\x03\x11\x1b[201~"},
       {paste("\t?[]\x1b[A\x03\x11")}},
      {"bytes that are not UTF-8 are left out",
       {"\x1b[200~\xff\xc3\xa9\xe4\xb8", "\xad\xe4\x1b[201~"},
       {paste("\xc3\xa9\xe4\xb8\xad")}},
      {"empty paste", {"\x1b[200~\x1b[201~"}, {paste("")}},
      {"two pastes", {"\x1b[200~1\x1b[201~\x1b[200~2\x1b[201~"}, {paste("1"), paste("2")}},
      {"a paste without its end is what came once the terminal is quiet",
       {"\x1b[200~abc\r", "def"},
       {paste("abc\ndef")}},
  };
  for (const auto& c : cases) {
    // A case with an empty expected list, such as the unfinished sequence, passes only if nothing
    // at all is emitted.
    const auto got = decode_reads(c.reads);
    EXPECT_EQ(got, c.expected) << c.name << ": got " << describe(got) << " want "
                               << describe(c.expected);
  }
}

// With more input possible, each prefix must report Incomplete and consume nothing, so the caller
// keeps all its bytes and waits. This covers Esc, CSI, SS3, mouse and UTF-8 prefixes.
TEST(KeyDecoder, WaitsWhileMoreMayFollow) {
  const std::vector<std::string> prefixes = {"\x1b",      "\x1b[",   "\x1b[1;5", "\x1bO",
                                             "\x1b[<0;1", "\x1b[M ", "\xe4\xb8"};
  for (const auto& p : prefixes) {
    const Decoded d = decode_event(p, true);
    EXPECT_EQ(d.status, DecodeStatus::Incomplete)
        << describe(std::vector<Event>{}) << "prefix of " << p.size();
    EXPECT_EQ(d.consumed, 0u);
  }
}

// The sequence Esc [ 3 ; 5 ~ is 6 bytes, so decoding stops there and leaves "rest" for the next
// call.
TEST(KeyDecoder, ReportsConsumedBytes) {
  const Decoded d = decode_event("\x1b[3;5~rest", true);
  ASSERT_EQ(d.status, DecodeStatus::Event);
  EXPECT_EQ(d.consumed, 6u);
  // Empty input is Incomplete even once the terminal is quiet, not an event or an error.
  EXPECT_EQ(decode_event("", false).status, DecodeStatus::Incomplete);
}

// A paste whose end marker never comes holds input only until the terminal goes quiet;
// after that, bytes are keys again. Before that, it holds all that comes, however long.
TEST(KeyDecoder, UnendedPasteEndsWhenTheInputGoesQuiet) {
  // Opens a paste and sends no end marker.
  KeyDecoder d;
  d.feed("\x1b[200~");
  const std::string chunk(1000, 'x');
  // 100 chunks of 1000 bytes each.
  for (int i = 0; i < 100; ++i) {
    d.feed(chunk);
    // While more may follow, the open paste keeps all 100,000 bytes pending and emits nothing.
    EXPECT_FALSE(d.next(true).has_value());
    EXPECT_TRUE(d.in_paste());
    EXPECT_TRUE(d.has_pending());
  }
  // Quiet ends the paste. All bytes come out as one event and paste mode is left.
  EXPECT_EQ(d.next(false), std::optional<Event>(paste(std::string(100'000, 'x'))));
  EXPECT_FALSE(d.in_paste());
  EXPECT_FALSE(d.has_pending());
  // With no paste open, the end marker is dropped like the lone marker in the table, so only q and
  // w remain.
  d.feed("q\x1b[201~w");
  EXPECT_EQ(d.next(true), std::optional<Event>(ch(U'q')));
  EXPECT_EQ(d.next(true), std::optional<Event>(ch(U'w')));
}

// Eighty digits after CSI.
TEST(KeyDecoder, EndlessSequenceIsDroppedNotHeld) {
  // A "sequence" that never ends must not make the decoder wait forever.
  KeyDecoder d;
  d.feed("\x1b[" + std::string(80, '1'));
  // Nothing is emitted, and nothing stays pending even though more input may follow, so the bytes
  // were discarded rather than held.
  EXPECT_FALSE(d.next(true).has_value());
  EXPECT_FALSE(d.has_pending());
  // The next byte decodes normally, which shows no leftover state swallowed it.
  d.feed("x");
  EXPECT_EQ(d.next(true), std::optional<Event>(ch(U'x')));
}

TEST(KeyDecoder, LongRunOfEscapesDecodesInBoundedDepth) {
  // Each Esc used to wait for the key after the next one, so a long run nested one
  // call per byte and overflowed the stack; only the last two can make an Alt key.
  const std::string run = std::string(100000, '\x1b') + "a";
  std::vector<std::string> reads;
  for (std::size_t at = 0; at < run.size(); at += 1024) reads.push_back(run.substr(at, 1024));
  const auto got = decode_reads(reads);
  // 99,999 events come from 100,001 bytes, two fewer than the byte count. The first is a plain Esc
  // and the last is Alt+a.
  ASSERT_EQ(got.size(), 99999u);
  EXPECT_EQ(got.front(), k(Key::Esc));
  EXPECT_EQ(got.back(), ch(U'a', ALT));
}

}  // namespace
}  // namespace fw::term
