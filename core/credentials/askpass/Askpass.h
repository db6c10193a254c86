#pragma once

// Answers one askpass request for ssh in the main program (answerAskpassRequest):
// from the running program's channel, else by consuming the one-shot item in the
// store. Returns the process exit status, 0 or 1. Never writes to standard error.
int answerAskpass();
