// Executes command records on the render thread: routes them by class to the scene
// commands, the element rows (app/element_kinds.h) and the load, delete, new and
// status commands.
#pragma once

#include "script/command.h"

struct Engine;

CommandResult executeCommand(Engine& e, const CommandRecord& rec);
CommandResult sceneCommand(Engine& e, const CommandRecord& rec);
CommandResult loadCommand(Engine& e, const CommandRecord& rec);
CommandResult deleteCommand(Engine& e, const CommandRecord& rec);
CommandResult newCommand(Engine& e, const CommandRecord& rec);
CommandResult statusCommand(Engine& e, const CommandRecord& rec);
// Writes the line of a print statement to standard output and hands it to the
// engine's print hook.
CommandResult printCommand(Engine& e, const CommandRecord& rec);
