// The command tables of the manual (docs/scripting.md), made from the vocabulary
// (script/vocabulary.h) so the two cannot drift: between
// "<!-- command table: KEYWORD -->" and "<!-- end of command table -->" the manual
// holds exactly what commandTable gives for that class. `update_manual` (a build
// target) writes them; a test checks the manual against them.
#pragma once

#include <string>
#include <vector>

#include "script/vocabulary.h"

// The table of a class's words in matching order: the word, the values it reads
// (optional ones in brackets) and what it does. Neighbouring words that read the
// same values and do the same share a row.
std::string commandTable(const CommandClassInfo& c);

// The manual with every marked table made again. `unmarked` receives the keywords
// of classes with words whose table the manual does not mark; `unknown` those of
// marks that name no class.
std::string withCommandTables(const std::string& manual, std::vector<std::string>& unmarked,
                              std::vector<std::string>& unknown);
