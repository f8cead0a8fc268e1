// libFuzzer target: the script scanner, parser and interpreter over arbitrary bytes.
// Records go to a counting sink, sleeps are skipped, exit only ends the evaluation
// and a step budget ends endless loops. Trees with errors run too: the runner never
// starts them, but nothing in them may be unsafe to evaluate.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "script/interpreter.h"
#include "script/syntax_tree.h"

namespace {

struct Sink {
    size_t records = 0;
    int next = 0;
};

int post(void* context, const CommandRecord& rec, bool wait) {
    auto* sink = static_cast<Sink*>(context);
    ++sink->records;
    // A record's name is always terminated inside its field, and its class is known.
    if (!memchr(rec.name, 0, sizeof rec.name)) __builtin_trap();
    if (rec.state > kClassGlow && (rec.state < kClassLoad || rec.state > kClassPrint)) __builtin_trap();
    return wait ? sink->next++ % 5 - 1 : 0;   // results -1 to 3, as slots and flags would be
}

void skipSleep(void*, int) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScriptProgram program;
    parseScript(program, std::string_view(reinterpret_cast<const char*>(data), size));
    if (!program.root) return 0;
    Sink sink;
    ScriptRunOptions options;
    options.sink = CommandSink{post, &sink};
    options.sleep = skipSleep;
    options.exitEndsProcess = false;
    options.stepBudget = 20000;
    runScript(program, options);
    return 0;
}
