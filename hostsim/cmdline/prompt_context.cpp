// The note an input call leaves about the prompt it is about to print.
#include "hostsim/cmdline/prompt_context.h"

namespace qvsim {
namespace {
PromptContext g_next;
PromptContext g_waiting;
}  // namespace

void notePrompt(PromptKind kind, const EntitySet* selecting)
{
    g_next.kind = kind;
    g_next.selecting = selecting;
}

void beginPrompt()
{
    g_waiting = g_next;
    g_next = PromptContext{};
}

const PromptContext& waitingPrompt() { return g_waiting; }

}  // namespace qvsim
