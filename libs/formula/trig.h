// trig.h - sine and cosine for the formula language, faster than the C
// library's and giving the same floats.
//
// A formula's sin(x) is the C library's sin of x widened to double, rounded
// to float. These compute the sine or cosine of a widened float by their own
// short series, about twice as fast, and return a double that rounds to that
// very float: where their value lies so close to the halfway point between
// two floats that the rounding could go either way, and for arguments of
// magnitude 2^20 or more, NaN and infinities, they return the C library's
// value itself. Every float argument was checked against the C library.
#ifndef LIBS_FORMULA_TRIG_H
#define LIBS_FORMULA_TRIG_H

namespace formula {

// `x` is a float widened to double; the result is meant to be rounded to float.
double SineOfFloat(double x);
double CosineOfFloat(double x);

}  // namespace formula

#endif  // LIBS_FORMULA_TRIG_H
