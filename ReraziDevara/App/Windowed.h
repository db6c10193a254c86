#pragma once

// The two windowed modes: runs the event loop and returns the exit status.
int runWindowed(int argc, char** argv);
