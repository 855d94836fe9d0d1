// What the waiting prompt asks for, so that a front end can offer the right answers
// (keyword buttons, a click as a point or a pick, a drag as a window).
//
// An input call names its kind just before it reads; readInput takes that note for the
// prompt it prints and clears it, so a prompt nobody described is plain text. The
// keywords a prompt accepts are the arming's (promptKeywords in arming.h).
// Error contract: none of these fail.
#pragma once

namespace qvsim {

class EntitySet;

enum class PromptKind {
    Text,     // free text: a command name, a file name, a value of a host command
    Keyword,  // one of the keywords only
    Value,    // a number (or two points), or a keyword
    Point,    // a point
    Pick,     // a point on an object, or a keyword
    Select,   // "Select objects:": a point, a window, a crossing, ALL, ...
};

struct PromptContext {
    PromptKind kind = PromptKind::Text;
    const EntitySet* selecting = nullptr;  // Select: the members gathered so far
};

// Describes the next prompt read.
void notePrompt(PromptKind kind, const EntitySet* selecting = nullptr);
// Called by readInput: the note becomes the waiting prompt's context and is cleared.
void beginPrompt();
// The context of the prompt now waiting (valid while it waits).
const PromptContext& waitingPrompt();

}  // namespace qvsim
