#pragma once

// The program's entry: chooses the askpass, snapshot or normal launch mode.
struct ReraziDevaraEntry {
    static int main(int argc, char** argv);
};

// The two windowed modes: runs the event loop and returns the exit status.
int runWindowed(int argc, char** argv);
