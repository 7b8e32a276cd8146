// The benchmark's formulas written as C++, with the formula language's
// semantics spelled out (single-precision results, the integer view, calls in
// double, every operand evaluated, the generator as "rand" draws from it).
// They are compiled at -O2 in their own file, each a function that is never
// inlined, and read their inputs from volatile variables so that nothing is
// computed ahead: the cost of the formula as compiled code an effect could
// call.
#ifndef BENCH_LIBS_FORMULA_COMPILED_FORMS_H
#define BENCH_LIBS_FORMULA_COMPILED_FORMS_H

#include <cstdint>

namespace compiled_forms {

// The inputs t, a, b, c, d (set by the benchmark to its own values).
void SetInputs(float t, float a, float b, float c, float d);
// The generator of "rand", apart from the formula library's.
void SetRandomState(uint32_t state);

float Constant();  // 1.5
float Variable();  // t
float Wobble();    // sin(t)*0.5+a
float Mixed();     // the "mixed" formula, every operator class
float Calls();     // ten calls
float Rand();      // rand(1)*a + rand(2)
float Nested();    // t<0.5 ? (a>b ? a-b : b-a) : (c<d ? (t>2 ? c*d : c+d) : d-c)
float Logic();     // (t>1 ** a<b) || (c>d ** !(b==2)) || t!=1.7
float Clamp();     // t<0 ? 0 : (t>1 ? 1 : t)
float PickCall();  // a<b ? sin(t) : cos(t)
float Tests();     // (a<b)+(c>=d)*2+(t!=a)*4+!(b==c)*8

// The bundled demo's custom grid formulas, over the grid variables.
void SetGridFrame(float t, float numcol, float numrow);
void SetGridNode(float row, float col);
float RippleU();  // col/numcol*1.5+0.12*sin(row*0.31+t*2.1)+0.05*cos(col*0.5-t*3)+t*0.05
float RippleV();  // row/numrow*1.2+0.12*cos(col*0.23-t*1.7)+0.04*sin(sqrt(col*col+row*row)*0.6-t*4)

}  // namespace compiled_forms

#endif  // BENCH_LIBS_FORMULA_COMPILED_FORMS_H
