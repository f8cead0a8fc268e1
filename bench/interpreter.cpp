// Interpreter speed on two loops. Prints the processor seconds one run of the
// named loop takes (compiling the tree included, parsing not) on standard output,
// and the loop's result on standard error. Processor time, as Lua's os.clock
// measures, so that a busy machine does not favour one side.
// run-interpreter-bench.sh runs it beside lua5.4 on the same loops (loops.lua).
#include <cstdio>
#include <cstring>
#include <ctime>

#include "script/interpreter.h"
#include "script/syntax_tree.h"

namespace {

const char* const kFloatLoop =
    "x = 0; for (i = 0; i < 10000000; i = i + 1) { x = x + i * 0.5; if (x > 1000) x = x - 1000; }";
const char* const kArrayLoop =
    "array v[1000]; for (i = 0; i < 10000000; i++) { v[i % 1000] = v[i % 1000] + 1; }";

}  // namespace

int main(int argc, char** argv) {
    const char* which = argc > 1 ? argv[1] : "float";
    const char* text = strcmp(which, "float") == 0 ? kFloatLoop : strcmp(which, "array") == 0 ? kArrayLoop : nullptr;
    if (!text) {
        fprintf(stderr, "usage: %s float|array\n", argv[0]);
        return 2;
    }
    ScriptProgram program;
    if (parseScript(program, text) != 0 || program.errorCount != 0) return 1;
    ScriptRunOptions options;
    options.exitEndsProcess = false;

    std::clock_t start = std::clock();
    runScript(program, options);
    double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;

    printf("%.4f\n", seconds);
    if (text == kFloatLoop)
        fprintf(stderr, "x = %g\n", double(findSymbol(program, "x")->value));
    else
        fprintf(stderr, "v[0] = %g\n", double(findSymbol(program, "v")->storage[0]));
    return 0;
}
