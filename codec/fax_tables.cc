#include "codec/fax_tables.h"

namespace {

// Through a pointer: GCC 12 with -fsanitize=undefined at -O0 miscompiles an
// index into a conditional of two arrays.
const FaxRunCode* CodesOf(bool black) { return black ? kFaxBlackCodes : kFaxWhiteCodes; }

}  // namespace

const FaxRunCode& FaxTerminatingCode(bool black, int32_t run) { return CodesOf(black)[run]; }

const FaxRunCode& FaxMakeUpCode(bool black, int32_t run) { return CodesOf(black)[63 + run / 64]; }
