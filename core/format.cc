/*
 * Formats printf-style text for a byte (char) or UTF-16 (char16_t) unit type by parsing the format
 * once per call. Run reads each conversion into a Field and passes text and numbers to a sink.
 * MeasureSink only counts units, while WriteSink copies them into a caller buffer.
 * ZV_FormatMeasure and ZV_FormatWrite each run the same parse on their own va_copy of the
 * arguments. Numbers go through one snprintf call per conversion, built by BuildConversion. Text
 * of the other unit kind is converted through the ANSI code page, and a sink failure is recorded
 * in SinkStatus and becomes the result.
 */
#include "core/format.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "core/memory.h"
#include "platform/codepage.h"

namespace {

// Upper bound on a measured total in units; a total that would pass it gives TooLong.
constexpr size_t kMaxResult = 0x7FFFFFFF;

// Default is no prefix, Short "h", Long "l", Int32 "I32", Int64 "I64" or "ll". Long and Int32 both
// read an int for integers; they differ only for text, where Long selects UTF-16 and Int32 is
// refused.
enum class Size { Default, Short, Long, Int32, Int64 };

// Flags, width and precision of one conversion as Run parsed them; precision stays -1 unless a '.'
// was read.
struct Field {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool zero = false;
  bool hash = false;
  int32_t width = 0;
  int32_t precision = -1;  // none
  Size size = Size::Default;
};

// The first failure a sink met.
class SinkStatus {
 public:
  // Returns false so a sink method can return Fail(...) directly; each call overwrites error_.
  bool Fail(ZV_FormatResult result) {
    error_ = result;
    return false;
  }
  ZV_FormatResult Error() const { return error_; }

 private:
  ZV_FormatResult error_ = ZV_FormatResult::Ok;
};

// Counts the units of the text without writing it.
template <typename Unit>
class MeasureSink : public SinkStatus {
 public:
  static constexpr bool kMeasuring = true;

  bool Count(size_t n) {
    // Written as n > max - total so the test itself cannot overflow; with total_ at 0x7FFFFFF0, n
    // = 0x20 fails and total_ is left unchanged.
    if (n > kMaxResult - total_) return Fail(ZV_FormatResult::TooLong);
    total_ += n;
    return true;
  }
  // The content is ignored; Units, Fill and Bytes all only add to the count.
  bool Units(const Unit*, size_t n) { return Count(n); }
  bool Fill(char, size_t n) { return Count(n); }
  bool Bytes(const char*, size_t n) { return Count(n); }
  size_t Total() const { return total_; }

 private:
  size_t total_ = 0;
};

// Writes into capacity units (plus one zero unit), never past them.
template <typename Unit>
class WriteSink : public SinkStatus {
 public:
  static constexpr bool kMeasuring = false;

  // out must hold capacity + 1 units; the extra one takes the zero ZV_FormatWrite adds after the
  // text.
  WriteSink(Unit* out, size_t capacity) : out_(out), capacity_(capacity) {}

  bool Units(const Unit* units, size_t n) {
    if (!Room(n)) return false;
    std::memcpy(out_ + pos_, units, n * sizeof(Unit));
    pos_ += n;
    return true;
  }
  bool Fill(char c, size_t n) {
    if (!Room(n)) return false;
    for (size_t i = 0; i < n; ++i) out_[pos_++] = static_cast<Unit>(c);
    return true;
  }
  // ASCII text of a number, widened unit by unit.
  bool Bytes(const char* bytes, size_t n) {
    if (!Room(n)) return false;
    // Going through unsigned char widens byte 0xE9 to unit 0x00E9 instead of sign-extending it to
    // 0xFFE9.
    for (size_t i = 0; i < n; ++i) out_[pos_++] = static_cast<Unit>(static_cast<unsigned char>(bytes[i]));
    return true;
  }
  // Where a byte formatter's snprintf may write directly: room units and a zero.
  char* Window(size_t* room) {
    if constexpr (std::is_same_v<Unit, char>) {
      *room = capacity_ - pos_;
      return out_ + pos_;
    } else {
      *room = 0;
      return nullptr;
    }
  }
  // Accounts for bytes snprintf already put in the window; when n exceeds the room the text was
  // truncated, so this fails with NoRoom and pos_ stays put.
  bool Commit(size_t n) {
    if (!Room(n)) return false;
    pos_ += n;
    return true;
  }
  size_t Total() const { return pos_; }

 private:
  bool Room(size_t n) {
    // pos_ only grows after this test passed, so capacity_ - pos_ cannot wrap below zero.
    if (n <= capacity_ - pos_) return true;
    return Fail(ZV_FormatResult::NoRoom);
  }

  Unit* out_;
  size_t capacity_;
  size_t pos_ = 0;
};

// Counts units up to the first zero or up to limit, whichever comes first; no unit at or past
// limit is read.
template <typename Unit>
size_t BoundedLength(const Unit* text, size_t limit) {
  size_t n = 0;
  while (n < limit && text[n]) ++n;
  return n;
}

// Pads the body of a conversion to the width: spaces (or zeros with the 0 flag)
// before it, or spaces after it with the - flag.
template <typename Sink, typename Body>
bool Padded(Sink& sink, const Field& field, size_t length, Body&& body) {
  // With width 6 and length 4, pad is 2: "00" or two spaces before the body, or with the - flag
  // two spaces after it (the 0 flag is not used then).
  const size_t width = static_cast<size_t>(field.width);
  const size_t pad = width > length ? width - length : 0;
  if (pad && !field.left && !sink.Fill(field.zero ? '0' : ' ', pad)) return false;
  if (!body()) return false;
  return !(pad && field.left) || sink.Fill(' ', pad);
}

// Text of either unit kind into the sink's unit, converting through the ANSI
// code page where the kinds differ.
template <typename Unit, typename Arg, typename Sink>
bool EmitText(Sink& sink, const Field& field, const Arg* text, size_t length) {
  // Padding is measured on the converted text, so the width counts units of the output rather than
  // of the argument.
  if constexpr (std::is_same_v<Unit, Arg>) {
    return Padded(sink, field, length, [&] { return sink.Units(text, length); });
  } else if constexpr (std::is_same_v<Unit, char>) {
    std::string converted;
    if (!platform::Utf16ToMultiByte(platform::kCodePageAnsi, std::u16string_view(text, length), &converted)) {
      return sink.Fail(ZV_FormatResult::BadConversion);
    }
    return Padded(sink, field, converted.size(), [&] { return sink.Units(converted.data(), converted.size()); });
  } else {
    std::u16string converted;
    if (!platform::MultiByteToUtf16(platform::kCodePageAnsi, std::string_view(text, length), &converted)) {
      return sink.Fail(ZV_FormatResult::BadConversion);
    }
    return Padded(sink, field, converted.size(), [&] { return sink.Units(converted.data(), converted.size()); });
  }
}

template <typename Unit, typename Arg, typename Sink>
bool EmitString(Sink& sink, const Field& field, const Arg* text) {
  // A null argument prints "(null)", still cut by the precision: "%.3s" gives "(nu".
  static constexpr Arg kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
  if (!text) text = kNull;
  // With a precision the text need not be terminated within it.
  const size_t length = BoundedLength(text, field.precision >= 0 ? static_cast<size_t>(field.precision) : SIZE_MAX);
  return EmitText<Unit>(sink, field, text, length);
}

// One number through one snprintf call of a single conversion whose width and
// precision are passed as "*" arguments.
template <typename Sink, typename T>
bool EmitNumber(Sink& sink, const char* conversion, const Field& field, T value) {
  // snprintf with a null buffer and size 0 returns the length it would write, which is all the
  // measuring pass needs.
  if constexpr (Sink::kMeasuring) {
    const int n = std::snprintf(nullptr, 0, conversion, field.width, field.precision, value);
    if (n < 0) return sink.Fail(ZV_FormatResult::BadConversion);
    return sink.Count(static_cast<size_t>(n));
  } else {
    size_t room = 0;
    if (char* window = sink.Window(&room)) {
      // The window has room units plus one spare for the zero, so room + 1 is passed and
      // snprintf's terminator stays inside the buffer.
      const int n = std::snprintf(window, room + 1, conversion, field.width, field.precision, value);
      if (n < 0) return sink.Fail(ZV_FormatResult::BadConversion);
      return sink.Commit(static_cast<size_t>(n));
    }
    // Most numbers fit here; a width near ZV_FORMAT_MAX_WIDTH does not, so the exact length n from
    // this call sizes a heap block for a second call.
    char small[512];
    const int n = std::snprintf(small, sizeof small, conversion, field.width, field.precision, value);
    if (n < 0) return sink.Fail(ZV_FormatResult::BadConversion);
    if (static_cast<size_t>(n) < sizeof small) return sink.Bytes(small, static_cast<size_t>(n));
    char* big = static_cast<char*>(ZV_Allocate(static_cast<size_t>(n) + 1, 1, 0));
    if (!big) return sink.Fail(ZV_FormatResult::NoMemory);
    std::snprintf(big, static_cast<size_t>(n) + 1, conversion, field.width, field.precision, value);
    const bool ok = sink.Bytes(big, static_cast<size_t>(n));
    ZV_Release(big, 0);
    return ok;
  }
}

// "%<flags>*.*<length><conversion>" for snprintf.
void BuildConversion(char* out, const Field& field, const char* length, char conversion) {
  *out++ = '%';
  // Flags are emitted in a fixed order whatever order they were parsed in; "-0", width and "ll"
  // with 'd' gives "%-0*.*lld", 11 characters including the zero, well inside 16.
  if (field.left) *out++ = '-';
  if (field.plus) *out++ = '+';
  if (field.space) *out++ = ' ';
  if (field.zero) *out++ = '0';
  if (field.hash) *out++ = '#';
  *out++ = '*';
  *out++ = '.';
  *out++ = '*';
  while (*length) *out++ = *length++;
  *out++ = conversion;
  *out = 0;
}

template <typename Sink>
bool EmitInteger(Sink& sink, const Field& field, char conversion, va_list* args) {
  // d and i read a signed argument; o, u, x and X read the same size unsigned.
  const bool is_signed = conversion == 'd' || conversion == 'i';
  char format[16];
  // Only Int64 reads a 64-bit argument; Default, Long and Int32 all read an int.
  if (field.size == Size::Int64) {
    BuildConversion(format, field, "ll", conversion);
    if (is_signed) return EmitNumber(sink, format, field, va_arg(*args, long long));
    return EmitNumber(sink, format, field, va_arg(*args, unsigned long long));
  }
  // A short is promoted to int on the way in; "h" narrows it back.
  BuildConversion(format, field, field.size == Size::Short ? "h" : "", conversion);
  if (is_signed) return EmitNumber(sink, format, field, va_arg(*args, int));
  return EmitNumber(sink, format, field, va_arg(*args, unsigned int));
}

template <typename Sink>
bool EmitPointer(Sink& sink, const Field& field, va_list* args) {
  // Always 2*sizeof(void*) zero-filled digits, so 16 for 8-byte pointers; the buffer holds those
  // and snprintf's zero.
  const auto value = reinterpret_cast<uintptr_t>(va_arg(*args, void*));
  char digits[2 * sizeof(void*) + 1];
  const int n = std::snprintf(digits, sizeof digits, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                              static_cast<unsigned long long>(value));
  const size_t length = static_cast<size_t>(n);
  Field padding = field;
  // The digits already carry their leading zeros, so a width pads the pointer with spaces only.
  padding.zero = false;
  return Padded(sink, padding, length, [&] { return sink.Bytes(digits, length); });
}

// Reads a decimal width or precision; saturates, so any value past the limit is
// seen as too large rather than wrapped.
template <typename Unit>
int32_t ReadDecimal(const Unit*& p) {
  // Digits stop being added once the value passes the limit but are still consumed; "9999999"
  // stops at 999999, which stays within int32 and is rejected by the caller.
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value <= ZV_FORMAT_MAX_WIDTH) value = value * 10 + (*p - '0');
  }
  return static_cast<int32_t>(value);
}

template <typename Unit, typename Sink>
ZV_FormatResult Run(const Unit* format, va_list* args, Sink& sink) {
  const Unit* p = format;
  // Uses the sink's recorded error, or BadConversion when a step returned false without one.
  auto failed = [&sink] { return sink.Error() == ZV_FormatResult::Ok ? ZV_FormatResult::BadConversion : sink.Error(); };
  while (*p) {
    const Unit* run = p;
    while (*p && *p != '%') ++p;
    // A run of literal units up to the next '%' is passed in one call.
    if (p > run && !sink.Units(run, static_cast<size_t>(p - run))) return failed();
    if (!*p) break;
    ++p;
    Field field;
    // Flags may repeat and come in any order.
    for (;; ++p) {
      if (*p == '-') {
        field.left = true;
      } else if (*p == '+') {
        field.plus = true;
      } else if (*p == ' ') {
        field.space = true;
      } else if (*p == '0') {
        field.zero = true;
      } else if (*p == '#') {
        field.hash = true;
      } else {
        break;
      }
    }
    if (*p == '*') {
      ++p;
      // A negative "*" width is not taken as the - flag; the check below turns it into BadWidth.
      field.width = va_arg(*args, int);
    } else {
      field.width = ReadDecimal(p);
    }
    // Width is checked before the precision is parsed, so a format bad in both gives BadWidth;
    // text already written stays in the sink.
    if (field.width < 0 || field.width > ZV_FORMAT_MAX_WIDTH) return ZV_FormatResult::BadWidth;
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        ++p;
        field.precision = va_arg(*args, int);
      } else {
        field.precision = ReadDecimal(p);
      }
      if (field.precision < 0 || field.precision > ZV_FORMAT_MAX_WIDTH) return ZV_FormatResult::BadPrecision;
    }
    // Several prefixes may follow one another and the last sets the size; "%hI64d" reads a 64-bit
    // integer.
    for (;;) {
      // && stops at the first mismatch, so p[1] and p[2] are read only when the units before them
      // matched, never past the terminator.
      if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
        field.size = Size::Int64;
        p += 3;
      } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
        field.size = Size::Int32;
        p += 3;
      } else if (p[0] == 'l' && p[1] == 'l') {
        field.size = Size::Int64;
        p += 2;
      } else if (*p == 'l') {
        field.size = Size::Long;
        ++p;
      } else if (*p == 'h') {
        field.size = Size::Short;
        ++p;
      } else if (*p == 'F' || *p == 'N' || *p == 'L') {
        ++p;
      } else {
        break;
      }
    }
    if (!*p) break;  // the format ends inside a conversion, which is dropped
    const Unit conversion = *p++;
    bool ok = true;
    switch (conversion) {
      case '%': {
        // Flags and width are ignored; exactly one '%' is written and no argument is taken.
        const Unit percent = '%';
        ok = sink.Units(&percent, 1);
        break;
      }
      case 'c':
      case 'C':
      case 's':
      case 'S': {
        // Refused before any argument is read.
        if (field.size == Size::Int64 || field.size == Size::Int32) return ZV_FormatResult::BadConversion;
        const bool lower = conversion == 'c' || conversion == 's';
        // The lower-case letter takes the formatter's own unit, the upper-case one
        // the other kind, unless "h" (bytes) or "l" (UTF-16) says which.
        bool wide = lower == std::is_same_v<Unit, char16_t>;
        if (field.size == Size::Short) wide = false;
        if (field.size == Size::Long) wide = true;
        if (conversion == 'c' || conversion == 'C') {
          // A character argument arrives promoted to int, so it is read as int and narrowed to one
          // unit.
          const int value = va_arg(*args, int);
          Field character = field;
          character.precision = -1;
          if (wide) {
            const char16_t unit = static_cast<char16_t>(value);
            ok = EmitText<Unit>(sink, character, &unit, 1);
          } else {
            const char byte = static_cast<char>(value);
            ok = EmitText<Unit>(sink, character, &byte, 1);
          }
        } else if (wide) {
          ok = EmitString<Unit>(sink, field, va_arg(*args, const char16_t*));
        } else {
          ok = EmitString<Unit>(sink, field, va_arg(*args, const char*));
        }
        break;
      }
      case 'd':
      case 'i':
      case 'o':
      case 'u':
      case 'x':
      case 'X':
        ok = EmitInteger(sink, field, static_cast<char>(conversion), args);
        break;
      case 'p':
        ok = EmitPointer(sink, field, args);
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
      case 'a':
      case 'A': {
        if (field.size == Size::Int64 || field.size == Size::Int32) return ZV_FormatResult::BadConversion;
        char conversion_text[16];
        BuildConversion(conversion_text, field, "", static_cast<char>(conversion));
        // A float argument arrives as double, so every floating conversion reads a double.
        ok = EmitNumber(sink, conversion_text, field, va_arg(*args, double));
        break;
      }
      default:
        // %n would write through an argument; anything else is unknown. Either
        // way no argument is taken for it.
        return ZV_FormatResult::BadConversion;
    }
    if (!ok) return failed();
  }
  // Reached at the end of the format or when it ends inside a conversion.
  return ZV_FormatResult::Ok;
}

}  // namespace

// *length stays 0 on any failure; the measuring pass works on a copy so the caller can pass the
// same list on to ZV_FormatWrite.
template <typename Unit>
ZV_FormatResult ZV_FormatMeasure(const Unit* format, va_list args, size_t* length) {
  *length = 0;
  if (!format) return ZV_FormatResult::BadConversion;
  MeasureSink<Unit> sink;
  va_list copy;
  va_copy(copy, args);
  const ZV_FormatResult result = Run(format, &copy, sink);
  va_end(copy);
  if (result == ZV_FormatResult::Ok) *length = sink.Total();
  return result;
}

// On failure *written still gives the units produced so far and they are terminated; pos_ never
// exceeds capacity, so output[*written] lies within the capacity + 1 units.
template <typename Unit>
ZV_FormatResult ZV_FormatWrite(const Unit* format, va_list args, Unit* output, size_t capacity, size_t* written) {
  *written = 0;
  if (!format) return ZV_FormatResult::BadConversion;
  WriteSink<Unit> sink(output, capacity);
  va_list copy;
  va_copy(copy, args);
  const ZV_FormatResult result = Run(format, &copy, sink);
  va_end(copy);
  *written = sink.Total();
  output[*written] = 0;
  return result;
}

// Only BadWidth and BadPrecision have a text; the arrays are static, so the pointer stays valid.
template <typename Unit>
const Unit* ZV_FormatMessage(ZV_FormatResult result) {
  static constexpr Unit kBadWidth[] = {'B', 'a', 'd', ' ', 'w', 'i', 'd', 't', 'h', 0};
  static constexpr Unit kBadPrecision[] = {'B', 'a', 'd', ' ', 'p', 'r', 'e', 'c', 'i', 's', 'i', 'o', 'n', 0};
  if (result == ZV_FormatResult::BadWidth) return kBadWidth;
  if (result == ZV_FormatResult::BadPrecision) return kBadPrecision;
  return nullptr;
}

// Explicit instantiations for the two unit types, matching the extern declarations of the header.
template ZV_FormatResult ZV_FormatMeasure<char>(const char*, va_list, size_t*);
template ZV_FormatResult ZV_FormatMeasure<char16_t>(const char16_t*, va_list, size_t*);
template ZV_FormatResult ZV_FormatWrite<char>(const char*, va_list, char*, size_t, size_t*);
template ZV_FormatResult ZV_FormatWrite<char16_t>(const char16_t*, va_list, char16_t*, size_t, size_t*);
template const char* ZV_FormatMessage<char>(ZV_FormatResult);
template const char16_t* ZV_FormatMessage<char16_t>(ZV_FormatResult);
