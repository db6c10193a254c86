#pragma once

// The program's entry: chooses the askpass, snapshot or normal launch mode.
struct ReraziDevaraEntry {
    static int main(int argc, char** argv);
};
