// The cObject command handler: the script's changes to one object, matched by
// substring in a fixed word order.
#pragma once

#include "script/command.h"

struct Engine;
struct cObject;

// The dispatcher has already found the object in slot a0. Every command yields 0;
// a name containing none of the words is not recognised.
CommandResult objectCommand(Engine& e, cObject& obj, const CommandRecord& rec);

// The "shader"/"vprog"/"fprog"/"glsl" assignment of a program to an object, shared by
// the object command and the scene command of the same names.
void assignObjectProgram(Engine& e, cObject& obj, const char* name, int program);
