#pragma once

// The pieces of main() for test binaries whose code runs ssh with askpass. ssh
// starts the askpass wrapper, which starts OstrelPaths::executable(): in a test
// that is the test binary itself. Use CoreTestMain.cpp from this folder as the
// test's main (rerazidevara_test(... OWN_MAIN)).

// When argv holds "--askpass", replaces this process with binary (the built
// rerazidevara, which answers the request for real) with the same arguments and
// environment; when that exec fails, exits with 1 like a refused askpass request.
// Returns only when argv holds no "--askpass".
void forwardAskpass(int argc, char** argv, const char* binary);

// Initialises GoogleTest with argc/argv and runs every test.
int runTests(int argc, char** argv);
