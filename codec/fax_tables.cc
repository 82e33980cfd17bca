#include "codec/fax_tables.h"

const FaxRunCode& FaxTerminatingCode(bool black, int32_t run) {
  return (black ? kFaxBlackCodes : kFaxWhiteCodes)[run];
}

const FaxRunCode& FaxMakeUpCode(bool black, int32_t run) {
  return (black ? kFaxBlackCodes : kFaxWhiteCodes)[63 + run / 64];
}
