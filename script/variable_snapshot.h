// A copy of the script's variables for a reader on the render thread (the
// inspector). The script thread owns the variables, so the copy is made where no
// write can overlap it:
// - by the script thread itself, when asked (requestSnapshot sets the queue's
//   attention flag; the machine sees it at its next loop step, post or sleep, and
//   the sleep looks every slice), and once more when the script ends;
// - by the render thread, while the script thread waits on a slot of the queue the
//   render thread holds (parkedSlot): it cannot write until that slot is freed.
// Copies made by the script thread pass through the exchange under its lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "script/command_queue.h"
#include "script/syntax_tree.h"

// Elements of an array that a copy keeps (the size is always given).
constexpr int kSnapshotElements = 64;

struct VariableValue {
    std::string name;            // "f.x" for a name inside function f
    bool array = false;
    float value = 0;             // a variable's value
    int32_t size = 0;            // an array's element count
    std::vector<float> elements; // its first kSnapshotElements elements
};

struct VariableSnapshot {
    std::vector<VariableValue> variables;   // in the order the script first named them
    uint64_t serial = 0;                    // order of making among all copies; 0: none yet
    uint32_t tick = 0;                      // platform tick when it was made
    bool final = false;                     // made as the script ended
};

struct SnapshotExchange {
    std::atomic<bool> wanted{false};
    std::mutex lock;
    VariableSnapshot latest;                // under lock
    uint64_t made = 0;                      // under lock: copies made, by either thread
    // Set before the script thread starts; cleared under lock by its final copy
    // (the program lives as long as that thread).
    const ScriptProgram* program = nullptr;
    std::vector<const Symbol*> variables;   // the program's variables (findVariables)
};

// The program's variables and arrays, in the order the script first named them:
// the names its statements read or write, and its arrays. Command words and class
// names, which the parser keeps as names too, and functions are left out.
std::vector<const Symbol*> findVariables(const ScriptProgram& program);
// Copies the values of those variables.
void copyVariables(const std::vector<const Symbol*>& variables, VariableSnapshot& out);

// Render thread: asks the script thread for a fresh copy.
void requestSnapshot(SnapshotExchange& x, CommandQueue& q);
// Script thread: publishes a copy when one was asked for, or in any case with final
// set (as the script ends: the program is not read again).
void serveSnapshot(SnapshotExchange& x, bool final);
// Render thread: the freshest copy there is. Made on the spot while the script
// thread is parked; else the latest published one when it is newer than out
// (out is left alone otherwise). True when out changed.
bool readSnapshot(SnapshotExchange& x, const CommandQueue& q, VariableSnapshot& out);
