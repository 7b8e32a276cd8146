/*
 * Holds one process-wide callback, asked afresh for each message's prefix; a null answer becomes
 * an empty string.
 */
#include "message_place.h"

namespace curves {

namespace {
const char* (*placeOfMessages)() = nullptr;
}  // namespace

void SetMessagePlace(const char* (*place)()) { placeOfMessages = place; }

const char* MessagePlace() {
  const char* place = placeOfMessages ? placeOfMessages() : nullptr;
  return place ? place : "";
}

}  // namespace curves
