// message_place.h - where the curve texts' messages say their text came from.
//
// The readers write one line to standard error for each key they leave out. Run by the engine,
// the text is an element's property in a document, and the line should name that element and
// its document line; the library does not know them, so the host tells it how to ask.
#ifndef LIBS_CURVES_MESSAGE_PLACE_H
#define LIBS_CURVES_MESSAGE_PLACE_H

namespace curves {

// Sets the function that gives the prefix of every message ("demo.qap:12: spline 'wobble': ",
// or "" when there is no document); null (the start) for no prefix.
void SetMessagePlace(const char* (*place)());

// The prefix for a message now; never null.
const char* MessagePlace();

}  // namespace curves
#endif  // LIBS_CURVES_MESSAGE_PLACE_H
